// Rendering of a lecture folder's edited video: export, stills and playback.
#include "command.h"
#include "plan_args.h"

#include "library/lecture_folders.h"
#include "reels/class_material.h"
#include "reels/movie_player.h"
#include "reels/video_composition.h"
#include "reels/video_export.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>
#include <optional>

using namespace qs;

namespace {

// The plan the options ask for; prints the problem and returns none when they are wrong.
// movie is set to the folder's recorded movie.
std::optional<RenderPlan> planFromArgs(const QString &command, qsdev::Args &args, QString &movie, bool &original)
{
    // The options are read before malformed and the positional arguments are tested. A caller with
    // options of its own reads them before calling this, so that the same test covers them.
    const bool full = args.flag(QStringLiteral("full"));
    original = args.flag(QStringLiteral("original"));
    const auto reel = args.option(QStringLiteral("reel"));
    const auto title = args.option(QStringLiteral("title"));
    const bool keepFillers = args.flag(QStringLiteral("keep-fillers"));
    const bool noCaptions = args.flag(QStringLiteral("no-captions"));
    const auto speed = args.option(QStringLiteral("speed"));
    // Adding the three as integers demands exactly one mode: --full with --original makes 2, none
    // of them makes 0, and both are refused. The caller gets none for a usage error just as for a
    // folder that doesn't load.
    if (args.malformed || args.positional.isEmpty() || int(full) + int(reel.has_value()) + int(original) != 1) {
        qsdev::usageError(command);
        return std::nullopt;
    }
    // Takes the folder off the list, so what remains belongs to the caller: one output path for
    // export and still, nothing for play.
    const QString folder = args.positional.takeFirst();
    const auto loaded = qsdev::loadLecture(command, folder);
    if (!loaded)
        return std::nullopt;
    const LectureMeta *meta = &loaded->meta;
    const ClassMaterial &material = loaded->material;
    movie = material.movie;
    // An empty plan is returned instead of none, because none means failure. Callers must look at
    // original before they use the plan.
    if (original)
        return RenderPlan{};
    if (full) {
        ClassMaterial::FullOptions options;
        options.cutFillers = !keepFillers;
        options.burnInCaptions = !noCaptions;
        options.script = meta->script;
        // The speed is parsed only for the full video; a reel is built without it.
        if (speed) {
            const auto value = qsdev::finiteNumber(*speed);
            if (!value) {
                qsdev::err() << "qsdev " << command << ": the speed must be a number\n";
                return std::nullopt;
            }
            options.speed = *value;
        }
        return material.full(options);
    }
    const auto stretch = qsdev::sourceRange(*reel);
    if (!stretch) {
        qsdev::err() << "qsdev " << command << ": the reel must be START:END in seconds, START at most END\n";
        return std::nullopt;
    }
    return material.reel(*stretch, title, meta->script, 1.0);
}

int exportCommand(const QStringList &arguments)
{
    const QString name = QStringLiteral("export");
    qsdev::Args args(arguments);
    QString movie;
    bool original = false;
    auto plan = planFromArgs(name, args, movie, original);
    // The problem has already been printed by planFromArgs, and a folder that can't be loaded ends
    // with 2 here as well.
    if (!plan)
        return 2;
    // planFromArgs accepts --original for the sake of play, so a command that needs a real plan
    // has to refuse it itself.
    if (original || args.positional.size() != 1)
        return qsdev::usageError(name);
    double written = 0;
    try {
        int lastTenth = -1;
        // Progress is printed once per tenth: 0.34 falls in tenth 3 and prints 34 %, and the next
        // line comes when the value reaches 0.4. Starting lastTenth at -1 lets the first call
        // print even at 0. The lines go to the error stream, so the normal output holds just the
        // final duration.
        written = VideoRenderer::exportVideo(movie, *plan, args.positional[0], [&lastTenth](double value) {
            const int tenth = int(value * 10);
            if (tenth != lastTenth) {
                lastTenth = tenth;
                qsdev::err() << QStringLiteral("%1 %\n").arg(int(value * 100)) << Qt::flush;
            }
        }, qsdev::interruptToken());
    } catch (const Cancelled &) {
        // 130 is the shell's usual code for a program ended by Ctrl+C (128 + 2), which lets
        // scripts tell an interrupt from a failed export.
        return 130;
    } catch (const QsError &error) {
        qsdev::err() << "qsdev export: " << error.message() << "\n";
        return 1;
    }
    qsdev::out() << QStringLiteral("%1 s\n").arg(written, 0, 'f', 3);
    return 0;
}

std::optional<QSize> sizeOption(const QString &text)
{
    // The anchors make the whole text count, so "1280x720" passes and "1280x720px" doesn't.
    const auto match = QRegularExpression(QStringLiteral("^(\\d+)x(\\d+)$")).match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QSize size(match.captured(1).toInt(), match.captured(2).toInt());
    // A number too large for int converts to 0, so the lower bound catches it as well.
    if (size.width() < 2 || size.height() < 2 || size.width() > 8192 || size.height() > 8192)
        return std::nullopt;
    return size;
}

int stillCommand(const QStringList &arguments)
{
    const QString name = QStringLiteral("still");
    qsdev::Args args(arguments);
    const auto at = args.option(QStringLiteral("at"));
    const auto size = args.option(QStringLiteral("size"));
    QString movie;
    bool original = false;
    auto plan = planFromArgs(name, args, movie, original);
    if (!plan)
        return 2;
    // --at is required, but its absence is noticed only after the folder has been loaded.
    if (original || !at || args.positional.size() != 1)
        return qsdev::usageError(name);
    const auto time = qsdev::finiteNumber(*at);
    if (!time || *time < 0) {
        qsdev::err() << "qsdev still: --at must be a time in seconds\n";
        return 2;
    }
    if (size) {
        // A given size replaces the one in the plan. A text that doesn't parse leaves the plan's
        // size empty, which the next test uses as the sign of failure.
        plan->size = sizeOption(*size);
        if (!plan->size) {
            qsdev::err() << "qsdev still: --size must be WIDTHxHEIGHT\n";
            return 2;
        }
    }
    try {
        const QImage image = VideoRenderer::still(movie, *plan, *time);
        // No format is passed, so Qt chooses it from the file name's suffix; a name without a
        // known suffix fails here.
        if (!image.save(args.positional[0])) {
            qsdev::err() << "qsdev still: could not write “" << args.positional[0] << "”\n";
            return 1;
        }
        qsdev::out() << image.width() << "x" << image.height() << "\n";
    } catch (const QsError &error) {
        qsdev::err() << "qsdev still: " << error.message() << "\n";
        return 1;
    }
    return 0;
}

int playCommand(const QStringList &arguments)
{
    const QString name = QStringLiteral("play");
    qsdev::Args args(arguments);
    const auto seconds = args.option(QStringLiteral("seconds"));
    const auto seekTo = args.option(QStringLiteral("seek"));
    const auto grab = args.option(QStringLiteral("grab"));
    QString movie;
    bool original = false;
    auto plan = planFromArgs(name, args, movie, original);
    if (!plan)
        return 2;
    if (!args.positional.isEmpty())
        return qsdev::usageError(name);
    std::shared_ptr<PlayerItem> item;
    try {
        // For --original the plan is the empty one from planFromArgs and isn't used; the movie is
        // opened directly instead.
        item = original ? PlayerItem::original(movie) : VideoRenderer::playerItem(movie, *plan);
    } catch (const QsError &error) {
        qsdev::err() << "qsdev play: " << error.message() << "\n";
        return 1;
    }
    MoviePlayer player;
    player.setItem(item);
    player.resize(960, 540);
    player.show();
    int status = 0;
    QObject::connect(item.get(), &PlayerItem::timeChanged, &player,
                     [](double t) { qsdev::out() << QStringLiteral("time %1\n").arg(t, 0, 'f', 2) << Qt::flush; });
    QObject::connect(item.get(), &PlayerItem::ended, &player, [] {
        qsdev::out() << "ended\n" << Qt::flush;
        QApplication::quit();
    });
    if (seekTo) {
        // Seek, wait for the picture, grab the window's frame and quit.
        const auto t = qsdev::finiteNumber(*seekTo);
        // This and the --seconds test further down can end the command after the window has been
        // shown, since both values are parsed late.
        if (!t)
            return qsdev::usageError(name);
        // Connected before the seek is issued, so the frame it brings can't be missed. The handler
        // writes status by reference, which is read once the event loop has ended.
        QObject::connect(item.get(), &PlayerItem::frameChanged, &player, [&, t] {
            // Frames of other times are skipped: after seeking to 12.5, a frame at 0 is ignored.
            // The small tolerance avoids testing two doubles for exact equality.
            if (std::abs(item->frameTime() - *t) > 1e-6)
                return;
            // The frame is saved only with --grab; without it the command still quits once the
            // sought picture has arrived.
            if (grab && !item->currentFrame().save(*grab))
                status = 1;
            QApplication::quit();
        });
        item->seek(*t);
    } else {
        item->play();
        qsdev::out() << (item->soundOut() ? "sound on\n" : "sound off\n") << Qt::flush;
    }
    // The limit applies to seeking as well as to playing, so with --seconds a seek whose frame
    // doesn't arrive still ends.
    if (seconds) {
        const auto limit = qsdev::finiteNumber(*seconds);
        if (!limit)
            return qsdev::usageError(name);
        QTimer::singleShot(int(*limit * 1000), &player, [] { QApplication::quit(); });
    }
    // The token is kept in a local that the timer's lambda refers to. It is declared before poll
    // and so outlives it.
    const auto stop = qsdev::interruptToken();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&stop] {
        if (stop.isCancelled())
            QApplication::quit();
    });
    poll.start(100);
    // Returns after the end of the movie, the sought frame, the time limit or an interrupt, and by
    // Qt's default also when the window is closed. The code is 0 for each of them unless saving
    // the grabbed frame failed.
    QApplication::exec();
    return status;
}

const qsdev::Registration exportRegistration{
    {QStringLiteral("export"),
     QStringLiteral("FOLDER (--full [--keep-fillers] [--speed X] [--no-captions] | --reel START:END [--title TEXT]) OUT.mp4"),
     QStringLiteral("write the edited class video or a reel as MPEG-4"), qsdev::AppKind::Gui, exportCommand}};
const qsdev::Registration stillRegistration{
    {QStringLiteral("still"),
     QStringLiteral("FOLDER (--full | --reel START:END [--title TEXT]) --at SECONDS [--size WxH] OUT.jpg"),
     QStringLiteral("write one frame of the edited video"), qsdev::AppKind::Gui, stillCommand}};
// Playing shows a widget window, which needs a QApplication, so this one asks for Widgets while
// export and still ask for Gui.
const qsdev::Registration playRegistration{
    {QStringLiteral("play"),
     QStringLiteral("FOLDER (--full | --reel START:END | --original) [--seconds N] [--seek T [--grab OUT.png]]"),
     QStringLiteral("play the edited video (or the recorded movie) in a window"), qsdev::AppKind::Widgets,
     playCommand}};

} // namespace
