/*
 * Checks the JSON file that holds a recording's input events, and the strokes worked out from
 * them. A sample with the different shapes of event is written to a temporary folder, then
 * compared as raw bytes, as parsed JSON and as a document read back. Further tests feed
 * hand-written JSON to the reader to show what it accepts and what it refuses, and make a write
 * fail to show that the old file survives. The last one needs no file and turns lists of events
 * straight into strokes.
 */
#include "capture/event_log_document.h"
#include "platform/qs_error.h"
#include "support/test_support.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using qs::EventLogDocument;
using qs::InputEvent;
using Kind = InputEvent::Kind;
using Source = InputEvent::Source;
using Button = InputEvent::Button;

namespace {

// The events differ in which optional fields they carry: pressure with a pen, a button on down and
// up, and nothing but a time for a key. One move lies outside the area, with x 1.2 and y -0.1, so
// such values must survive the file too.
EventLogDocument sample()
{
    return EventLogDocument({1920, 1080},
                            {InputEvent{0.5, Kind::move, 0.25, 0.75, Source::pen, 0.1235, {}},
                             InputEvent{0.6, Kind::down, 0.25, 0.75, Source::mouse, {}, Button::left},
                             InputEvent{0.7, Kind::move, 1.2, -0.1, Source::mouse, {}, {}},
                             InputEvent{0.8, Kind::up, 0.3, 0.7, Source::mouse, {}, Button::left},
                             InputEvent{0.9, Kind::scroll, 0.3, 0.7, Source::mouse, {}, {}},
                             InputEvent{1.0, Kind::key, {}, {}, {}, {}, {}}});
}

// As a set, so that only the presence of keys is compared and not their order.
std::set<QString> keysOf(const QJsonObject &o)
{
    const QStringList keys = o.keys();
    return {keys.begin(), keys.end()};
}

} // namespace

TEST(EventLogDocument, FileHoldsTheKeySetOfEachTypeCompactAndSorted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("events.json");
    sample().write(path);
    const QByteArray data = qstest::readFile(path);
    // The file is compact, on a single line without even a newline at its end.
    EXPECT_FALSE(data.contains('\n'));
    // Keys are sorted by name, "capture" before "events" before "version", and "height" before
    // "width". These checks compare bytes, so a change of order or spacing fails them.
    EXPECT_TRUE(data.startsWith(R"({"capture":{"height":1080,"width":1920},"events":[)")) << data.constData();
    EXPECT_TRUE(data.endsWith(R"(],"version":1})")) << data.constData();
    EXPECT_TRUE(data.contains(R"({"pressure":0.1235,"source":"pen","t":0.5,"type":"move","x":0.25,"y":0.75})"));

    const QJsonArray events = QJsonDocument::fromJson(data).object().value("events").toArray();
    // One entry per event of sample(), in the same order. A field without a value is left out
    // altogether, not written as null.
    const std::vector<std::set<QString>> expected{
        {"pressure", "source", "t", "type", "x", "y"},
        {"button", "source", "t", "type", "x", "y"},
        {"source", "t", "type", "x", "y"},
        {"button", "source", "t", "type", "x", "y"},
        {"source", "t", "type", "x", "y"},
        {"t", "type"},
    };
    // Has to hold before the loop, which uses one index for both lists.
    ASSERT_EQ(events.size(), qsizetype(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keysOf(events[qsizetype(i)].toObject()), expected[i]);
    }
}

TEST(EventLogDocument, WrittenAndReadBackIsEqual)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("events.json");
    const EventLogDocument written = sample();
    written.write(path);
    EXPECT_EQ(EventLogDocument::read(path), written);
    EXPECT_EQ(EventLogDocument::read(path).version, 1);
}

TEST(EventLogDocument, ReadingAcceptsAnyOrderUnknownKeysAndOtherVersions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("events.json");
    // The keys stand in another order than the writer's, and "extra" and "note" are unknown to the
    // reader.
    qstest::writeFile(path, R"({"version":7,"extra":[1],"events":[{"type":"key","t":2.5,"note":"x"}],
                               "capture":{"width":640,"height":480}})");
    const EventLogDocument doc = EventLogDocument::read(path);
    // The version is handed on as read, not refused or replaced by 1.
    EXPECT_EQ(doc.version, 7);
    EXPECT_EQ(doc.capture, (EventLogDocument::Capture{640, 480}));
    EXPECT_EQ(doc.events, (std::vector<InputEvent>{InputEvent{2.5, Kind::key, {}, {}, {}, {}, {}}}));
}

TEST(EventLogDocument, BadDocumentsFailAsAWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("events.json");
    // The valid rest of a document, shared by the first rows so that only the event in front of it
    // is at fault.
    const char *capture = R"("capture":{"width":1,"height":1},"version":1)";
    // Each row has one defect: an unknown type, source or button, a missing time or type, a time
    // given as text, no capture, no events, a width that isn't whole, or JSON that breaks off. A
    // single bad event refuses the whole file; it isn't skipped.
    const std::vector<QByteArray> bad{
        QByteArray(R"({"events":[{"t":1,"type":"tap"}],)") + capture + "}",
        QByteArray(R"({"events":[{"t":1,"type":"move","source":"finger","x":0,"y":0}],)") + capture + "}",
        QByteArray(R"({"events":[{"t":1,"type":"down","button":"middle","x":0,"y":0}],)") + capture + "}",
        QByteArray(R"({"events":[{"type":"key"}],)") + capture + "}",
        QByteArray(R"({"events":[{"t":1}],)") + capture + "}",
        QByteArray(R"({"events":[{"t":"1","type":"key"}],)") + capture + "}",
        QByteArray(R"({"events":[],"version":1})"),
        QByteArray(R"({"capture":{"width":1,"height":1},"version":1})"),
        QByteArray(R"({"events":[],"capture":{"width":1.5,"height":1},"version":1})"),
        QByteArray("{"),
    };
    for (const QByteArray &data : bad) {
        SCOPED_TRACE(data.constData());
        qstest::writeFile(path, data);
        EXPECT_THROW(EventLogDocument::read(path), qs::JsonError);
    }
    // A file that isn't there is reported as a different error from one with bad content.
    EXPECT_THROW(EventLogDocument::read(dir.filePath("missing.json")), qs::FileError);
}

TEST(EventLogDocument, NonFiniteValueFailsTheWriteAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("events.json");
    sample().write(path);
    const QByteArray before = qstest::readFile(path);
    EventLogDocument broken = sample();
    // JSON has no way to write infinity, so the document can't be turned into text.
    broken.events.push_back(InputEvent{std::numeric_limits<double>::infinity(), Kind::key, {}, {}, {}, {}, {}});
    EXPECT_THROW(broken.write(path), qs::JsonError);
    // The failed write must not have truncated or replaced the earlier file.
    EXPECT_EQ(qstest::readFile(path), before);
}

TEST(Strokes, Table)
{
    // Position and source are fixed because strokes are made from kinds and times alone.
    auto ev = [](Kind kind, double t) { return InputEvent{t, kind, 0, 0, Source::mouse, {}, {}}; };
    struct Case {
        const char *name;
        std::vector<InputEvent> events;
        std::vector<qs::Stroke> expected;
    };
    // A down opens a stroke and the next up closes it. One still open at the end runs to its last
    // move: down at 5 and move at 6 give 5 to 6. A second down while one is open doesn't start
    // another, so downs at 1 and 2 with an up at 4 give 1 to 4. An up or a move with no stroke
    // open adds nothing.
    const std::vector<Case> cases{
        {"press-drag-release, then one left open",
         {ev(Kind::down, 1), ev(Kind::move, 2), ev(Kind::up, 3), ev(Kind::move, 4), ev(Kind::down, 5),
          ev(Kind::move, 6)},
         {{1, 3}, {5, 6}}},
        {"an up without a down yields nothing", {ev(Kind::up, 1), ev(Kind::move, 2)}, {}},
        {"two downs without an up make one stroke from the first",
         {ev(Kind::down, 1), ev(Kind::down, 2), ev(Kind::up, 4)},
         {{1, 4}}},
        {"scrolls and keys are ignored, pen and mouse alike",
         {ev(Kind::down, 1), ev(Kind::scroll, 2), InputEvent{3, Kind::key, {}, {}, {}, {}, {}},
          InputEvent{4, Kind::up, 0, 0, Source::pen, 0.5, Button::left}},
         {{1, 4}}},
        {"no events", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EventLogDocument({1, 1}, c.events).strokes(), c.expected);
    }
}
