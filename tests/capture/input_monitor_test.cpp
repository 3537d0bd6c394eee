/*
 * Checks what InputMonitor delivers for real X input, and that a failed start leaves no thread
 * behind. xdotool produces keys, drags and clicks on a private X server; the monitor calls back on
 * its own thread, where Recorder stores the events under a lock. The test thread polls Recorder
 * until a condition holds, stops the monitor and examines the copy it got. ScopedEnv alters the
 * session variables for the failure cases and puts them back afterwards.
 */
#include "capture/input_monitor.h"
#include "input_monitor_test_support.h"
#include "support/test_support.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using qs::InputEvent;
using qs::InputMonitor;
using qs::RawInput;

namespace {

qsizetype threadCount()
{
    // Linux lists one directory per thread of the process here, so comparing two counts reveals a
    // thread left running.
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // Both reads happen in the initialisers, before the body overwrites the variable. had_ is
    // needed because qgetenv returns an empty array for an unset variable as well as for an empty
    // one.
    ScopedEnv(const char *name, const QByteArray &value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char *name_;
    QByteArray old_;
    bool had_;
};

// Collects what a monitor delivers, from its thread.
struct Recorder {
    std::mutex lock;
    std::vector<RawInput> events;

    void add(const RawInput &raw)
    {
        std::lock_guard guard(lock);
        events.push_back(raw);
    }
    // Returns a copy, so the caller can read it while the monitor goes on adding. After 3 s it
    // returns whatever has arrived, so callers must check the result themselves. done runs with
    // the lock held and must not call add, which would deadlock.
    std::vector<RawInput> waitFor(std::function<bool(const std::vector<RawInput> &)> done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        for (;;) {
            {
                std::lock_guard guard(lock);
                if (done(events) || std::chrono::steady_clock::now() > until)
                    return events;
            }
            // Sleeps outside the guarded block, so add can take the lock between polls.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
};

void xdotool(const QStringList &args)
{
    const qstest::ProcessResult r = qstest::runProgram(QStringLiteral("xdotool"), args, 10000);
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
}

std::size_t countKind(const std::vector<RawInput> &events, InputEvent::Kind kind)
{
    return std::size_t(std::count_if(events.begin(), events.end(), [kind](const RawInput &e) { return e.kind == kind; }));
}

} // namespace

TEST(InputMonitor, StartFailsWithoutAnXSessionAndCreatesNothing)
{
    const qsizetype before = threadCount();
    {
        const ScopedEnv wayland("XDG_SESSION_TYPE", "wayland");
        InputMonitor monitor([](const RawInput &) {});
        EXPECT_FALSE(monitor.start());
        EXPECT_FALSE(monitor.isRunning());
        EXPECT_EQ(threadCount(), before);
        // stop must be harmless after a failed start, and when called twice.
        monitor.stop();
        monitor.stop();
    }
    {
        const ScopedEnv xsession("XDG_SESSION_TYPE", "x11");
        // The session type passes this time, so the failure has to come from connecting to a
        // display number where no server is expected.
        const ScopedEnv noServer("DISPLAY", ":987");
        InputMonitor monitor([](const RawInput &) {});
        EXPECT_FALSE(monitor.start());
        EXPECT_EQ(threadCount(), before);
    }
}

TEST(InputMonitor, HostSecondsIsMonotonic)
{
    const double a = InputMonitor::hostSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double b = InputMonitor::hostSeconds();
    // The lower bound sits a little under the 5 ms sleep to allow for rounding. The upper bound
    // catches a clock that counts in another unit: in milliseconds the difference would be about
    // 5.
    EXPECT_GT(b - a, 0.004);
    EXPECT_LT(b - a, 1.0);
}

TEST(InputMonitor, KeyEventsCarryOnlyTheirTime)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    Recorder recorder;
    InputMonitor monitor([&recorder](const RawInput &raw) { recorder.add(raw); });
    ASSERT_TRUE(monitor.start());
    // Puts the pointer away from the origin, so a key event that leaked the pointer position would
    // differ from the (0, 0) expected below.
    xdotool({"mousemove", "333", "444"});
    xdotool({"key", "a", "Z", "Return", "F5", "space"});
    const auto events = recorder.waitFor([](const auto &e) { return countKind(e, InputEvent::Kind::key) >= 6; });
    monitor.stop();
    monitor.stop();

    // "Z" is typed with Shift: six key-downs, and releases give nothing.
    ASSERT_EQ(countKind(events, InputEvent::Kind::key), 6u);
    double previous = 0;
    for (const RawInput &e : events) {
        if (e.kind != InputEvent::Kind::key)
            continue;
        // Apart from the time, every key event is the same value whichever key it was.
        EXPECT_EQ(e, (RawInput{InputEvent::Kind::key, e.hostTime, QPointF(0, 0), false, 0, std::nullopt}));
        // Equal times are allowed, since two keys may fall on the same clock reading.
        EXPECT_GE(e.hostTime, previous);
        previous = e.hostTime;
    }
}

TEST(InputMonitor, DragIsMovesFramedByLeftDownAndUp)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    Recorder recorder;
    InputMonitor monitor([&recorder](const RawInput &raw) { recorder.add(raw); });
    ASSERT_TRUE(monitor.start());
    // The position is read when an event arrives, so the steps are spaced as a hand would.
    xdotool({"mousemove", "200", "200", "sleep", "0.05", "mousedown", "1", "sleep", "0.05",
             "mousemove_relative", "30", "0", "sleep", "0.05", "mousemove_relative", "30", "10", "sleep", "0.05",
             "mouseup", "1", "click", "3", "click", "2", "click", "5"});
    // Button 5 is a wheel step in X and is the last thing sent, so once a scroll event is in, the
    // earlier input has been delivered too.
    const auto events = recorder.waitFor([](const auto &e) { return countKind(e, InputEvent::Kind::scroll) >= 1; });
    monitor.stop();
    EXPECT_FALSE(monitor.isRunning());

    std::vector<RawInput> pointer;
    for (const RawInput &e : events) {
        EXPECT_FALSE(e.isPen);
        EXPECT_EQ(e.pressure, 0);
        pointer.push_back(e);
    }
    using K = InputEvent::Kind;
    using B = InputEvent::Button;
    std::vector<std::pair<K, std::optional<B>>> shape;
    for (const RawInput &e : pointer)
        shape.emplace_back(e.kind, e.button);
    // The first mousemove is absent because no button was held then. Button 3 comes out as right
    // and button 2 as other, while button 5 gives a single scroll with no down or up.
    const std::vector<std::pair<K, std::optional<B>>> expected{
        {K::down, B::left}, {K::move, std::nullopt}, {K::move, std::nullopt}, {K::up, B::left},
        {K::down, B::right}, {K::up, B::right}, {K::down, B::other}, {K::up, B::other},
        {K::scroll, std::nullopt}};
    EXPECT_EQ(shape, expected);
    // Stops here on a wrong count, because the lines below index up to element 3.
    ASSERT_EQ(pointer.size(), expected.size());
    EXPECT_EQ(pointer[0].location, QPointF(200, 200));
    // The two relative moves add up: 200 + 30 + 30 = 260 across and 200 + 0 + 10 = 210 down.
    EXPECT_EQ(pointer[3].location, QPointF(260, 210));
}
