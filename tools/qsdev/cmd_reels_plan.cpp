/*
 * Shows what the video edit would consist of, without rendering a movie. Two commands load a
 * lecture folder and print the result of its material: the full render plan as JSON, or the
 * subtitle text on the edited timeline. They share the option readers, which report a bad value
 * themselves and return false, so the callers just exit with 2. A third command needs no lecture
 * and draws sample overlay pictures from fixed texts, to check the drawing and the fonts.
 */
#include "command.h"
#include "plan_args.h"

#include "library/lecture_folders.h"
#include "platform/json.h"
#include "reels/class_material.h"
#include "reels/overlays.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

using namespace qs;
using qsdev::finiteNumber;
using qsdev::sourceRange;

QJsonObject viewJson(const CameraPath::View &v)
{
    return {{"x", json::number(v.x)},
            {"y", json::number(v.y)},
            {"width", json::number(v.width)},
            {"height", json::number(v.height)}};
}

// Size, pointer and captions are left out of the object when the plan has none, so a reader must
// test for the key rather than expect a null or an empty list. An empty list of caption lines
// therefore differs from no captions.
QJsonObject planJson(const RenderPlan &plan)
{
    QJsonObject o;
    QJsonArray segments;
    for (const EditSegment &s : plan.timeline.segments()) {
        segments.append(QJsonObject{{"start", json::number(s.start)},
                                    {"end", json::number(s.end)},
                                    {"speed", json::number(s.speed)},
                                    {"duration", json::number(s.duration())}});
    }
    o.insert("segments", segments);
    o.insert("duration", json::number(plan.timeline.duration()));
    if (plan.size)
        o.insert("size", QJsonObject{{"width", plan.size->width()}, {"height", plan.size->height()}});

    QJsonArray moves;
    for (const CameraPath::Move &m : plan.camera.moves)
        moves.append(QJsonObject{{"time", json::number(m.time)}, {"view", viewJson(m.view)}});
    o.insert("camera", QJsonObject{{"start", viewJson(plan.camera.start)},
                                   {"ease", json::number(plan.camera.ease)},
                                   {"moves", moves}});

    if (plan.pointer) {
        QJsonArray strokes;
        for (const Stroke &s : plan.pointer->strokes())
            strokes.append(QJsonObject{{"start", json::number(s.start)}, {"end", json::number(s.end)}});
        o.insert("pointer", QJsonObject{{"samples", plan.pointer->sampleCount()}, {"strokes", strokes}});
    }
    if (plan.captions) {
        QJsonArray lines;
        for (const CaptionTrack::Line &line : plan.captions->lines()) {
            // The words are joined into one text with single spaces. Their own timing is dropped,
            // and the line's start and end remain.
            QStringList words;
            for (const TranscriptWord &w : line.words)
                words.append(w.text);
            lines.append(QJsonObject{{"start", json::number(line.start)},
                                     {"end", json::number(line.end)},
                                     {"text", words.join(QLatin1Char(' '))}});
        }
        o.insert("captions", lines);
    }
    o.insert("captionScale", json::number(plan.captionScale));
    json::putOptional(o, "title", plan.title);
    return o;
}

// Fills the full-video options from the command line; false on a bad value.
bool fullOptions(const QString &command, qsdev::Args &args, ClassMaterial::FullOptions &options)
{
    // The flags switch things off while the options say what is on, hence the negation: with
    // neither flag given, fillers are cut and captions are burned in.
    options.cutFillers = !args.flag(QStringLiteral("keep-fillers"));
    options.burnInCaptions = !args.flag(QStringLiteral("no-captions"));
    // Without --speed the default of FullOptions stays in place. The check here is that the value
    // is a finite number; its range isn't tested at this point.
    if (const auto speed = args.option(QStringLiteral("speed"))) {
        const auto value = finiteNumber(*speed);
        if (!value) {
            qsdev::err() << "qsdev " << command << ": the speed must be a number\n";
            return false;
        }
        options.speed = *value;
    }
    return true;
}

// The "--script" option; the lecture's own script when it is not given.
bool scriptOption(const QString &command, qsdev::Args &args, std::optional<CaptionScript> &script)
{
    // When the option is absent script is left untouched, so the caller's empty optional survives
    // and value_or can fall back to the script in the lecture's metadata.
    if (const auto raw = args.option(QStringLiteral("script"))) {
        const auto chosen = fromRaw<CaptionScript>(*raw);
        if (!chosen) {
            qsdev::err() << "qsdev " << command << ": unknown caption script “" << *raw
                         << "” (hinglish, hindi or english)\n";
            return false;
        }
        script = *chosen;
    }
    return true;
}

int plan(const QStringList &arguments)
{
    const QString name = QStringLiteral("plan");
    qsdev::Args args(arguments);
    const bool full = args.flag(QStringLiteral("full"));
    const auto reel = args.option(QStringLiteral("reel"));
    const auto title = args.option(QStringLiteral("title"));
    const auto scale = args.option(QStringLiteral("caption-scale"));
    ClassMaterial::FullOptions options;
    const bool optionsRead = fullOptions(name, args, options);
    std::optional<CaptionScript> script;
    // The problem has already been printed, so no usage text follows. If the first reader failed,
    // the script isn't read at all, which keeps it to one message.
    if (!optionsRead || !scriptOption(name, args, script))
        return 2;
    // Exactly one of --full and --reel must be given. The two sides are equal when both are
    // present (true and true) and when neither is (false and false), and both cases are refused.
    if (args.malformed || args.positional.size() != 1 || full == reel.has_value())
        return qsdev::usageError(name);

    const auto loaded = qsdev::loadLecture(name, args.positional[0]);
    if (!loaded)
        return 1;
    const CaptionScript captionScript = script.value_or(loaded->meta.script);
    double captionScale = 1;
    if (scale) {
        // Zero is refused along with negative and non-finite values; without the option the scale
        // stays 1.
        const auto value = finiteNumber(*scale);
        if (!value || *value <= 0) {
            qsdev::err() << "qsdev plan: the caption scale must be a positive number\n";
            return 2;
        }
        captionScale = *value;
    }

    RenderPlan result;
    // The full video takes its script and scale through the options, the reel takes them as
    // arguments. The filler, speed and caption flags don't reach a reel, and the title doesn't
    // reach the full video.
    if (full) {
        options.script = captionScript;
        options.captionScale = captionScale;
        result = loaded->material.full(options);
    } else {
        const auto stretch = sourceRange(*reel);
        if (!stretch) {
            qsdev::err() << "qsdev plan: the reel must be START:END in seconds, START at most END\n";
            return 2;
        }
        result = loaded->material.reel(*stretch, title, captionScript, captionScale);
    }
    qsdev::out() << QString::fromUtf8(json::encode(planJson(result), json::Style::Pretty));
    return 0;
}

int subtitles(const QStringList &arguments)
{
    const QString name = QStringLiteral("subtitles");
    qsdev::Args args(arguments);
    ClassMaterial::FullOptions options;
    const bool optionsRead = fullOptions(name, args, options);
    std::optional<CaptionScript> script;
    if (!optionsRead || !scriptOption(name, args, script))
        return 2;
    if (args.malformed || args.positional.size() != 1)
        return qsdev::usageError(name);
    const auto loaded = qsdev::loadLecture(name, args.positional[0]);
    if (!loaded)
        return 1;
    // Subtitle times must match the edited video, not the recording, so the timeline is built with
    // the same filler and speed choices an export would use. The choice about burned-in captions
    // plays no part here.
    const EditTimeline timeline = loaded->material.fullTimeline(options.cutFillers, options.speed);
    qsdev::out() << loaded->material.subtitles(script.value_or(loaded->meta.script), timeline);
    return 0;
}

// The pictures of a 1080 × 1920 reel frame, written as PNG files into a folder.
int overlays(const QStringList &args)
{
    if (args.size() != 1)
        return qsdev::usageError(QStringLiteral("overlays"));
    const QString folder = args[0];
    if (!QDir().mkpath(folder)) {
        qsdev::err() << "qsdev overlays: the folder “" << folder << "” couldn't be created\n";
        return 1;
    }
    // The picture sizes derive from the reel frame. At 1080 × 1920 a caption may be 972 wide and
    // the title card 907.2, and the pointer size is 1920 × 0.025 = 48, well above its floor of 8.
    const double width = RenderPlan::reelSize.width();
    const double height = RenderPlan::reelSize.height();
    const QStringList latin{QStringLiteral("Recursion"), QStringLiteral("ka"), QStringLiteral("base"),
                            QStringLiteral("case")};
    const QStringList devanagari{QStringLiteral("यह"), QStringLiteral("रिकर्शन"), QStringLiteral("का"),
                                 QStringLiteral("नियम।")};
    const QString title = QStringLiteral("Recursion: the base case that stops it");
    const QString badge = QStringLiteral("2x");

    Overlays pictures;
    // Keeps the drawn text beside its image, so the loop below can check the text for glyphs the
    // fonts lack. The two pointer pictures carry no text.
    struct Picture {
        QString name;
        QImage image;
        QString text;
    };
    const QList<Picture> list{
        {QStringLiteral("caption-latin.png"), pictures.caption(latin, 1, 78, 0.9 * width), latin.join(' ')},
        {QStringLiteral("caption-devanagari.png"), pictures.caption(devanagari, 2, 78, 0.9 * width),
         devanagari.join(' ')},
        {QStringLiteral("card.png"), pictures.card(title, 76, ColorToken::highlight, 0.84 * width), title},
        {QStringLiteral("badge.png"), pictures.card(badge, 44, ColorToken::highlight, width), badge},
        {QStringLiteral("pointer.png"), pictures.pointer(std::max(std::round(height * 0.025), 8.0), false), {}},
        {QStringLiteral("pointer-down.png"), pictures.pointer(std::max(std::round(height * 0.025), 8.0), true), {}},
    };
    int status = 0;
    // A failed write doesn't end the loop, so the other pictures are still tried. The status stays
    // at 1 once set, and missing glyphs set it too even though the file was written.
    for (const Picture &p : list) {
        const QString path = QDir(folder).filePath(p.name);
        const int missing = Overlays::missingGlyphs(p.text);
        if (!p.image.save(path, "PNG")) {
            qsdev::err() << "qsdev overlays: couldn't write “" << path << "”\n";
            status = 1;
            continue;
        }
        qsdev::out() << p.name << '\t' << p.image.width() << 'x' << p.image.height() << "\tmissing glyphs: " << missing
                     << '\n';
        if (missing > 0)
            status = 1;
    }
    return status;
}

// Drawing text with Qt needs a GUI application object, so this command asks for Gui, while the two
// below print text and get by with Core.
const qsdev::Registration overlaysCommand{
    {QStringLiteral("overlays"), QStringLiteral("OUT"),
     QStringLiteral("write the caption, card, badge and pointer pictures of a reel frame as PNG files"),
     qsdev::AppKind::Gui, overlays}};

const qsdev::Registration planCommand{
    {QStringLiteral("plan"),
     QStringLiteral("FOLDER (--full [--keep-fillers] [--speed X] [--no-captions] | --reel START:END [--title TEXT]) "
                    "[--script SCRIPT] [--caption-scale K]"),
     QStringLiteral("print the render plan of a lecture folder's edited video or of one reel as JSON"),
     qsdev::AppKind::Core, plan}};

const qsdev::Registration subtitlesCommand{
    {QStringLiteral("subtitles"), QStringLiteral("FOLDER [--script SCRIPT] [--keep-fillers] [--speed X]"),
     QStringLiteral("print the SubRip text of a lecture folder's edited video"), qsdev::AppKind::Core, subtitles}};

} // namespace
