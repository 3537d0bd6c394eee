/*
 * Runs the steps of note making one at a time, so their results can be looked at in a terminal.
 * Two commands start from a transcript file: readTalk checks the arguments and loads the words,
 * the splitter cuts them into sections, and these are either listed or passed to the basic notes
 * provider. The third takes a movie, with an optional event log, and extracts board pictures into
 * a folder. Problems with the command line are printed and returned as a code, while unreadable
 * transcript files raise exceptions that aren't caught here.
 */
#include "command.h"

#include "capture/event_log_document.h"
#include "library/transcript.h"
#include "notes/basic_notes_provider.h"
#include "notes/board_snapshots.h"
#include "notes/section_splitter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

// The words of one script of a transcript file, and the class duration
// (the words' span when none is given).
struct Talk {
    QList<qs::TranscriptWord> words;
    // NaN stands for "not given". It can't be confused with a real value, because readTalk accepts
    // only finite durations.
    double duration = std::nan("");
};

// An empty result means the command line was wrong and the message has already been printed, so
// callers just return 2. A file that can't be opened or decoded throws instead.
std::optional<Talk> readTalk(qsdev::Args &args, const QString &command)
{
    const std::optional<QString> duration = args.option(QStringLiteral("duration"));
    const QString scriptName = args.option(QStringLiteral("script")).value_or(QStringLiteral("hinglish"));
    if (args.malformed || args.positional.size() != 1) {
        qsdev::usageError(command);
        return std::nullopt;
    }
    const auto script = qs::fromRaw<qs::CaptionScript>(scriptName);
    if (!script) {
        qsdev::err() << "qsdev " << command << ": unknown script " << scriptName << '\n';
        return std::nullopt;
    }
    Talk talk;
    if (duration) {
        bool ok = false;
        talk.duration = duration->toDouble(&ok);
        if (!ok || !std::isfinite(talk.duration)) {
            qsdev::err() << "qsdev " << command << ": --duration needs a number of seconds\n";
            return std::nullopt;
        }
    }
    QFile file(args.positional.first());
    if (!file.open(QIODevice::ReadOnly))
        throw qs::FileError(QStringLiteral("Couldn't open %1: %2").arg(file.fileName(), file.errorString()));
    const auto transcript = qs::Transcript::decode(file.readAll());
    if (!transcript)
        throw qs::JsonError(QStringLiteral("%1 is not a transcript").arg(file.fileName()));
    // A transcript without the chosen script isn't an error: the command goes on with an empty
    // word list.
    talk.words = transcript->wordsFor(*script).value_or(QList<qs::TranscriptWord>{});
    return talk;
}

// One decimal, so 12 becomes "12.0".
QString seconds(double value) { return QString::number(value, 'f', 1); }

int sections(const QStringList &arguments)
{
    qsdev::Args args(arguments);
    const auto talk = readTalk(args, QStringLiteral("sections"));
    if (!talk)
        return 2;
    const auto ranges = qs::SectionSplitter::split(talk->words, talk->duration, {});
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const auto &r = ranges[i];
        QStringList opening;
        // Shows at most the first eight words as a hint of where the section begins; a shorter
        // section shows all it has.
        for (qsizetype w = 0; w < r.words.size() && w < 8; ++w)
            opening << r.words[w].text;
        qsdev::out() << (i + 1) << '\t' << seconds(r.start) << '\t' << seconds(r.end) << '\t' << r.words.size()
                     << " words\t" << opening.join(QLatin1Char(' ')) << '\n';
    }
    return 0;
}

int basicNotes(const QStringList &arguments)
{
    qsdev::Args args(arguments);
    const auto talk = readTalk(args, QStringLiteral("basic-notes"));
    if (!talk)
        return 2;
    // Kept in a variable because it's needed twice: as the provider's input and for the section
    // times in the headings.
    std::vector<qs::SectionText> texts;
    for (const auto &r : qs::SectionSplitter::split(talk->words, talk->duration, {}))
        texts.push_back({r.start, r.end, r.words});
    qs::BasicNotesProvider provider;
    const auto written = provider.write(texts, {}, qs::CaptionScript::hinglish);
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (i > 0)
            qsdev::out() << '\n';
        // Pairs results and sections by index, so the provider must return no more entries than it
        // was given, and in the same order. Otherwise headings get the wrong times or texts is
        // read past its end.
        qsdev::out() << "## " << written[i].heading << " (" << seconds(texts[i].start) << "–" << seconds(texts[i].end)
                     << ")\n";
        for (const QString &point : written[i].keyPoints)
            qsdev::out() << "- " << point << '\n';
    }
    return 0;
}

int snapshots(const QStringList &arguments)
{
    qsdev::Args args(arguments);
    // The event log is the optional middle argument: the movie is always first and OUT always
    // last, so with two arguments there's no log.
    if (args.malformed || args.positional.size() < 2 || args.positional.size() > 3)
        return qsdev::usageError(QStringLiteral("snapshots"));
    const QString movie = args.positional.first();
    const QString out = args.positional.last();
    // Stays empty without an event log; the extraction runs all the same.
    std::vector<qs::Stroke> strokes;
    if (args.positional.size() == 3)
        strokes = qs::BoardSnapshots::strokes(qs::EventLogDocument::read(args.positional.at(1)));
    if (!QDir().mkpath(out)) {
        qsdev::err() << "qsdev snapshots: couldn't create " << out << '\n';
        return 1;
    }
    // The strokes are moved into the call and mustn't be used after it. The interrupt token is
    // passed along so that the extraction can be cancelled.
    const auto pictures = qs::BoardSnapshots::extract(movie, std::move(strokes), out, QStringLiteral("snapshots"),
                                                      {}, qsdev::interruptToken());
    // Finding no pictures is a valid outcome and still returns 0.
    if (pictures.empty())
        qsdev::out() << "no board pictures\n";
    // The file names are relative to OUT, so they're joined with it to print a path that can be
    // opened.
    for (const auto &p : pictures)
        qsdev::out() << QString::number(p.time, 'f', 1) << '\t' << QDir(out).filePath(p.file) << '\n';
    return 0;
}

const qsdev::Registration snapshotsCommand{{QStringLiteral("snapshots"), QStringLiteral("MOVIE [events.json] OUT"),
                                            QStringLiteral("pick the board pictures of a movie into OUT/snapshots"),
                                            qsdev::AppKind::Gui, snapshots}};

const qsdev::Registration sectionsCommand{{QStringLiteral("sections"),
                                           QStringLiteral("transcript.json [--duration N] [--script S]"),
                                           QStringLiteral("split a transcribed class into sections"),
                                           qsdev::AppKind::Core, sections}};

const qsdev::Registration basicNotesCommand{{QStringLiteral("basic-notes"),
                                             QStringLiteral("transcript.json [--duration N] [--script S]"),
                                             QStringLiteral("write headings and key points of each section on this computer"),
                                             qsdev::AppKind::Core, basicNotes}};

} // namespace
