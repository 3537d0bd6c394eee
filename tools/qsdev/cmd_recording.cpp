/*
 * Offers two capture commands: one registers a global shortcut and counts its presses, the other
 * records a display or window into a folder. Both depend on callbacks delivered while Qt events
 * are processed, so they wait by running events instead of blocking the thread. Their timed waits
 * also watch the shared interrupt token, so an interrupt leads to the normal end of the command
 * rather than cutting it off midway.
 */
#include "command.h"

#include "capture/global_hot_key.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

// "ctrl+alt+r", "super+shift+f5": the modifiers by their Linux names and a
// letter, digit, F-key or "space".
std::optional<qs::RecordShortcut> parseShortcut(const QString &text)
{
    // Empty parts are dropped, so "ctrl++r" reads like "ctrl+r". Text with no parts at all, such
    // as "+", is refused next, which keeps the later parts.last() valid.
    const QStringList parts = text.toLower().split(QLatin1Char('+'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return std::nullopt;
    std::uint64_t modifiers = 0;
    // Stops one short of the end because the last part is the key: "ctrl+alt+r" handles ctrl and
    // alt here and leaves r. A repeated modifier changes nothing, since the bits are combined with
    // OR.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString &m = parts[i];
        // The bit names don't match the key names: Ctrl sets commandKey and Super sets controlKey.
        // Keep the pairs as they are when adding a modifier.
        if (m == "ctrl" || m == "control")
            modifiers |= qs::RecordShortcut::commandKey;
        else if (m == "alt")
            modifiers |= qs::RecordShortcut::optionKey;
        else if (m == "shift")
            modifiers |= qs::RecordShortcut::shiftKey;
        else if (m == "super")
            modifiers |= qs::RecordShortcut::controlKey;
        else
            return std::nullopt;
    }
    const QString key = parts.last();
    // isLetterOrNumber also accepts letters such as é, so the bound limits this to ASCII. The text
    // is already lower-case, so both "r" and "R" give the code 0x72 and the label "R".
    if (key.size() == 1 && key[0].isLetterOrNumber() && key[0].unicode() < 0x80)
        return qs::RecordShortcut(key[0].unicode(), modifiers, key.toUpper());
    if (key == "space")
        return qs::RecordShortcut(0x20, modifiers, QStringLiteral("Space"));
    bool ok = false;
    // A lone "f" has already been taken as a letter above. For the rest, ok stays false unless
    // digits follow the f, so "fx" and "space1" fall through to the refusal, as does "f13" by its
    // range.
    const int f = key.startsWith('f') ? key.mid(1).toInt(&ok) : 0;
    // The codes of the F-keys are consecutive, so f5 becomes 0xffbe + 4 = 0xffc2.
    if (ok && f >= 1 && f <= 12)
        return qs::RecordShortcut(0xffbe + std::uint32_t(f - 1), modifiers, key.toUpper());
    return std::nullopt;
}

// qsdev hotkey SHORTCUT [--presses N] [--seconds S]
int hotkey(const QStringList &arguments)
{
    qsdev::Args args(arguments);
    const int presses = args.option("presses").value_or("1").toInt();
    const double seconds = args.option("seconds").value_or("10").toDouble();
    // Text that isn't a number converts to 0 and is refused by the same tests as a real 0. Writing
    // !(seconds > 0) instead of seconds <= 0 also refuses NaN, for which both comparisons are
    // false.
    if (args.malformed || args.positional.size() != 1 || presses < 1 || !(seconds > 0))
        return qsdev::usageError("hotkey");
    const std::optional<qs::RecordShortcut> shortcut = parseShortcut(args.positional.first());
    if (!shortcut) {
        qsdev::err() << "qsdev hotkey: “" << args.positional.first() << "” isn't a shortcut such as ctrl+alt+r.\n";
        return 2;
    }
    QEventLoop loop;
    int seen = 0;
    // The callback refers to loop, seen and presses by reference. They are declared before hotKey
    // and so are destroyed after it.
    qs::GlobalHotKey hotKey([&] {
        ++seen;
        qsdev::out() << "pressed " << shortcut->display() << '\n';
        qsdev::out().flush();
        if (seen >= presses)
            loop.quit();
    });
    if (!hotKey.registerShortcut(*shortcut)) {
        qsdev::err() << "qsdev hotkey: " << shortcut->display()
                     << " couldn't be registered: another program holds it, the shortcut needs Ctrl, Alt or Super, "
                        "or there is no X11 session.\n";
        return 1;
    }
    qsdev::out() << "registered " << shortcut->display() << '\n';
    qsdev::out().flush();
    // The time limit for all presses together, not for each one: 2.5 seconds becomes a single 2500
    // ms timer.
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    QTimer poll;
    // The event loop doesn't look at the interrupt token itself, so a timer checks it ten times a
    // second.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (qsdev::interruptToken().isCancelled())
            loop.quit();
    });
    poll.start(100);
    loop.exec();
    // Enough presses, the time limit and an interrupt all end the loop and meet here. The count
    // alone decides the exit code, so an interrupt before the last press gives 1.
    if (seen < presses) {
        qsdev::err() << "qsdev hotkey: " << seen << " of " << presses << " presses seen\n";
        return 1;
    }
    return 0;
}

const qsdev::Registration hotkeyCommand{{"hotkey", "SHORTCUT [--presses N] [--seconds S]",
                                         "register a global shortcut such as ctrl+alt+r and report its presses",
                                         qsdev::AppKind::Core, hotkey}};

} // namespace

#include "capture/recording_engine.h"
#include "capture/input_monitor.h"

#include <QDir>
#include <QElapsedTimer>

namespace {

// Runs the event loop until future settles, then gives its outcome (rethrowing its error).
template <class T>
void settle(QFuture<T> future)
{
    // Each pass handles pending events for at most 20 ms and then looks at the future again.
    // Blocking at once in waitForFinished would keep this thread from delivering events that the
    // work may depend on. After the loop that call has nothing left to wait for and serves to
    // throw a stored exception.
    while (!future.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    future.waitForFinished();
}

// stopped is a reference because callbacks run inside processEvents can change it during the wait,
// and the next pass must see that. With zero seconds, or with stopped already set, it returns
// without processing events.
void sleepWithEvents(double seconds, const bool &stopped)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000 && !stopped && !qsdev::interruptToken().isCancelled())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// qsdev record --source ID [--mic SOURCE] [--seconds N] [--pause A-B] [--hide-pointer] [--keep-going] FOLDER
// stops at the first problem reported, as the app does, unless --keep-going.
int record(const QStringList &arguments)
{
    qsdev::Args args(arguments);
    const std::optional<QString> source = args.option("source");
    const std::optional<QString> mic = args.option("mic");
    const double seconds = args.option("seconds").value_or("10").toDouble();
    const std::optional<QString> pauseText = args.option("pause");
    const bool hidePointer = args.flag("hide-pointer");
    const bool keepGoing = args.flag("keep-going");
    if (args.malformed || !source || args.positional.size() != 1 || !(seconds > 0))
        return qsdev::usageError("record");
    double pauseAt = -1;
    double resumeAt = -1;
    if (pauseText) {
        const QStringList ab = pauseText->split('-');
        bool okA = false;
        bool okB = false;
        // Anything but two parts leaves okA and okB false and is refused below, which covers "5"
        // and also "-1-5", whose leading minus makes a third part.
        if (ab.size() == 2) {
            pauseAt = ab[0].toDouble(&okA);
            resumeAt = ab[1].toDouble(&okB);
        }
        // The range must lie within the recording. With 10 seconds, "3-8" passes and gives 3 s of
        // recording, 5 s of pause and 2 s of recording.
        if (!okA || !okB || pauseAt < 0 || resumeAt < pauseAt || resumeAt > seconds)
            return qsdev::usageError("record");
    }
    const QString folder = QDir(args.positional.first()).absolutePath();
    // mkpath also succeeds when the folder already exists, so recording into an existing folder is
    // allowed.
    if (!QDir().mkpath(folder)) {
        qsdev::err() << "qsdev record: the folder " << folder << " can't be made.\n";
        return 1;
    }

    qs::LiveRecordingEngine engine;
    bool stopped = false;
    // Reports each problem, but ends the waits only without --keep-going. The callback doesn't
    // stop the engine itself; it sets a flag that sleepWithEvents reads.
    engine.onUnexpectedStop = [&](const QString &message) {
        qsdev::out() << "problem: " << message << '\n';
        qsdev::out().flush();
        stopped = !keepGoing;
    };
    const qs::RecordingRequest request{*source, mic, folder, std::nullopt, {}, hidePointer};
    settle(engine.start(request));
    qsdev::out() << "recording " << *source << (mic ? " with " + *mic : QString()) << '\n';
    qsdev::out().flush();
    // After a problem or an interrupt the remaining waits return at once, yet pause, resume and
    // the stop below still run in order, so an early end takes the same path as a full recording.
    if (pauseText) {
        sleepWithEvents(pauseAt, stopped);
        engine.pause();
        qsdev::out() << "paused at " << QString::number(engine.elapsed(), 'f', 2) << " s\n";
        sleepWithEvents(resumeAt - pauseAt, stopped);
        engine.resume();
        sleepWithEvents(seconds - resumeAt, stopped);
    } else {
        sleepWithEvents(seconds, stopped);
    }
    QFuture<qs::RecordingResult> stopping = engine.stop();
    // The result is read only after the future has settled, because calling result() on a running
    // future would block this thread without handling events.
    settle(stopping);
    const qs::RecordingResult result = stopping.result();
    qsdev::out() << "duration " << QString::number(result.duration, 'f', 3) << " s, input logged "
                 << (result.loggedInput ? "yes" : "no") << ", pointer hidden " << (result.pointerHidden ? "yes" : "no")
                 << '\n';
    return 0;
}

const qsdev::Registration recordCommand{
    {"record",
     "--source display:ID|window:XID [--mic SOURCE] [--seconds N] [--pause A-B] [--hide-pointer] [--keep-going] "
     "FOLDER",
     "record a display or window (and a PulseAudio source) into FOLDER/original.mov and events.json",
     qsdev::AppKind::Core, record}};

} // namespace
