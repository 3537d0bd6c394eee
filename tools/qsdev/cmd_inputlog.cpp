/*
 * Records the input of the screen for a limited time into an event log, and reads such a log back
 * to print its strokes. While recording, the monitor passes raw input to the collector, and a
 * timeline marks the start and stop on the monitor's own clock. Only after both have been stopped
 * does the collector turn its input into the events that go into the document. The second command
 * needs no screen, only the written file.
 */
#include "command.h"

#include "capture/event_collector.h"
#include "capture/event_log_document.h"
#include "capture/input_monitor.h"
#include "capture/recording_timeline.h"
#include "platform/xcb.h"

#include <QMap>

#include <chrono>
#include <thread>

namespace {

// qsdev inputlog [--seconds N] OUT: logs the whole screen's input for N seconds.
int inputlog(const QStringList &arguments)
{
    qsdev::Args args(arguments);
    const QString secondsText = args.option(QStringLiteral("seconds")).value_or(QStringLiteral("5"));
    bool ok = false;
    const double seconds = secondsText.toDouble(&ok);
    if (args.malformed || args.positional.size() != 1 || !ok || !(seconds > 0))
        return qsdev::usageError(QStringLiteral("inputlog"));
    const QString out = args.positional.first();

    // Held open while the monitor connects: an X server with no client left
    // resets itself and refuses connections meanwhile.
    qs::xcb::Display display;
    int width = 0;
    int height = 0;
    // Without an X11 session nothing is connected and the size stays 0 by 0. There's no exit here,
    // since a monitor that can't start ends the command below.
    if (!qs::xcb::isWaylandSession() && !qEnvironmentVariableIsEmpty("DISPLAY")) {
        display = qs::xcb::connect();
        width = display.screen->width_in_pixels;
        height = display.screen->height_in_pixels;
    }
    qs::EventCollector collector(QRectF(0, 0, width, height));
    // The callback keeps a reference to the collector, so the collector must be declared first:
    // locals are destroyed in reverse order and the monitor goes before it.
    qs::InputMonitor monitor([&collector](const qs::RawInput &raw) { collector.add(raw); });
    if (!monitor.start()) {
        qsdev::err() << "qsdev inputlog: input can't be monitored here (no X11 session with XInput 2).\n";
        return 1;
    }
    qs::RecordingTimeline timeline;
    timeline.start(qs::InputMonitor::hostSeconds());
    qsdev::out() << "listening for " << seconds << " s\n";
    qsdev::out().flush();

    const qs::CancelToken cancel = qsdev::interruptToken();
    const double end = qs::InputMonitor::hostSeconds() + seconds;
    // Polls every 20 ms, so the wait can run slightly past the requested time. An interrupt only
    // ends the loop; the code after it still runs and writes what was gathered until then.
    while (qs::InputMonitor::hostSeconds() < end && !cancel.isCancelled())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Must come before collector.events(timeline), which needs the finished timeline.
    timeline.stop(qs::InputMonitor::hostSeconds());
    monitor.stop();

    const qs::EventLogDocument document({width, height}, collector.events(timeline));
    document.write(out);
    QMap<QString, int> counts;
    // A type not seen before is inserted with 0 and becomes 1. QMap keeps its keys sorted, so the
    // summary comes out in the order of the type names.
    for (const qs::InputEvent &event : document.events)
        ++counts[qs::rawValue(event.type)];
    qsdev::out() << "wrote " << document.events.size() << " events to " << out << '\n';
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        qsdev::out() << "  " << it.key() << ' ' << it.value() << '\n';
    return 0;
}

// qsdev strokes FILE: the press-drag-release spans of an input log.
int strokes(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return qsdev::usageError(QStringLiteral("strokes"));
    const qs::EventLogDocument document = qs::EventLogDocument::read(arguments.first());
    const std::vector<qs::Stroke> list = document.strokes();
    qsdev::out() << list.size() << (list.size() == 1 ? " stroke\n" : " strokes\n");
    // Times have three decimals, so a stroke from 1.5 to 2.25 is printed as "1.500 2.250".
    for (const qs::Stroke &stroke : list)
        qsdev::out() << QString::number(stroke.start, 'f', 3) << ' ' << QString::number(stroke.end, 'f', 3) << '\n';
    return 0;
}

const qsdev::Registration inputlogCommand{{QStringLiteral("inputlog"), QStringLiteral("[--seconds N] OUT"),
                                           QStringLiteral("log pointer, pen and key activity of the screen to an events.json"),
                                           qsdev::AppKind::Core, inputlog}};
const qsdev::Registration strokesCommand{{QStringLiteral("strokes"), QStringLiteral("FILE"),
                                          QStringLiteral("print the strokes of an events.json, one 'start end' line each"),
                                          qsdev::AppKind::Core, strokes}};

} // namespace
