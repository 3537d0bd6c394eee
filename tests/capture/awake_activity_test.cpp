#include "capture/awake_activity.h"

#include "input_monitor_test_support.h"
#include "platform/xcb.h"
#include "support/test_support.h"

#include <QThread>

#include <gtest/gtest.h>

#include <xcb/xcbext.h>

#include <cstring>

namespace {

// Milliseconds since the X server last saw input (or a screen saver reset),
// from the MIT-SCREEN-SAVER extension's QueryInfo; none without it.
std::optional<std::uint32_t> idleMilliseconds()
{
    const qs::xcb::Display d = qs::xcb::connect();
    xcb_connection_t *c = d.connection.get();
    const char name[] = "MIT-SCREEN-SAVER";
    qs::xcb::Reply<xcb_query_extension_reply_t> ext(
        xcb_query_extension_reply(c, xcb_query_extension(c, std::strlen(name), name), nullptr));
    if (!ext || !ext->present)
        return std::nullopt;
    // QueryInfo (minor 1) of the root window; the header's first byte is the
    // extension's major opcode, the length is filled in by xcb.
    struct {
        std::uint8_t major, minor;
        std::uint16_t length;
        std::uint32_t drawable;
    } request{ext->major_opcode, 1, 0, d.screen->root};
    iovec parts[3];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    const xcb_protocol_request_t protocol{1, nullptr, ext->major_opcode, 0};
    const unsigned sequence = xcb_send_request(c, 0, parts + 2, &protocol);
    xcb_generic_error_t *error = nullptr;
    auto *reply = static_cast<std::uint8_t *>(xcb_wait_for_reply(c, sequence, &error));
    std::free(error);
    if (!reply)
        return std::nullopt;
    // state, sequence, length, window, til-or-since, idle, ...
    std::uint32_t idle = 0;
    std::memcpy(&idle, reply + 16, sizeof idle);
    std::free(reply);
    return idle;
}

} // namespace

// A blanked screen would be recorded: every poke restarts the screen saver's
// idle time as input would.
TEST(AwakeActivity, PokesRestartTheScreenSaversIdleTime)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X display of the test environment";
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    QThread::msleep(700);
    const std::optional<std::uint32_t> before = idleMilliseconds();
    ASSERT_TRUE(before);
    EXPECT_GE(*before, 600u);
    qs::AwakeActivity activity(QStringLiteral("Recording a class"), QDBusConnection(QString()),
                               QDBusConnection(QString()));
    EXPECT_FALSE(activity.holdsScreenSaver());
    EXPECT_FALSE(activity.holdsSleep());
    EXPECT_LT(*idleMilliseconds(), 300u);
    QThread::msleep(700);
    EXPECT_GE(*idleMilliseconds(), 600u);
    activity.poke();
    EXPECT_LT(*idleMilliseconds(), 300u);
}
