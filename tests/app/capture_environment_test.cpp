/*
 * Runs the live capture environment against a real display and sound server. One test makes the
 * display unreachable, the other needs the desktop and microphone of the test environment and is
 * skipped elsewhere.
 */
#include "app/capture_environment.h"

#include "support/test_support.h"

#include <QCoroTask>

#include <gtest/gtest.h>

using namespace qs;

TEST(CaptureEnvironmentLive, SourcesAreEmptyWhenTheListingFails)
{
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":9876"); // nothing listens there
    const QList<CaptureSourceInfo> listed = QCoro::waitFor(CaptureEnvironment::live().sources());
    // A null value means the variable was unset, which differs from set but empty. It is restored
    // before the check, so later tests see the display they started with.
    if (display.isNull())
        qunsetenv("DISPLAY");
    else
        qputenv("DISPLAY", display);
    EXPECT_TRUE(listed.isEmpty());
}

TEST(CaptureEnvironmentLive, ReadsTheDesktopAndTheSoundServer)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the test environment";
    const CaptureEnvironment live = CaptureEnvironment::live();
    EXPECT_EQ(live.permission(CapturePermission::screenRecording), PermissionState::granted);
    EXPECT_EQ(live.permission(CapturePermission::microphone), PermissionState::granted);

    // Fatal when empty, because first() needs an element.
    const QList<CaptureSourceInfo> sources = QCoro::waitFor(live.sources());
    ASSERT_FALSE(sources.isEmpty());
    EXPECT_TRUE(sources.first().id.startsWith("display:"));

    const QList<MicrophoneInfo> microphones = live.microphones();
    EXPECT_TRUE(std::any_of(microphones.begin(), microphones.end(),
                            [](const MicrophoneInfo &m) { return m.id == "qs_mic"; }));
    EXPECT_EQ(live.defaultMicrophoneID(), std::optional<QString>("qs_mic"));
    EXPECT_TRUE(QCoro::waitFor(live.request(CapturePermission::microphone)));
}
