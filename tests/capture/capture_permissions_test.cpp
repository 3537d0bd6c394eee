/*
 * Checks how permissions are named, how their state is decided and how a request is remembered.
 * The names and the state rule are tested as pure tables. The live tests then ask the running
 * session and look into the application's settings file, where a request leaves an "asked." key; a
 * probe that fails reads as not asked or not granted depending on that key. The last test runs the
 * qsdev command and checks the order and form of its lines.
 */
#include "capture/capture_permissions.h"

#include "support/test_support.h"

#include <QSettings>

#include <gtest/gtest.h>

using qs::CapturePermission;
using qs::Permissions;
using qs::PermissionState;

namespace {

// Opened anew for each use, and the temporary writes its changes out when it is destroyed.
// QSettings can be neither copied nor moved, so it has to be returned directly like this and not
// through a named variable.
QSettings appSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillstead"),
                     QStringLiteral("Quillstead"));
}

} // namespace

TEST(CapturePermissionRawValue, AcceptsExactlyTheFourNames)
{
    // The match is exact: another case, a trailing space or an empty text gives no permission.
    struct Case {
        const char *raw;
        std::optional<CapturePermission> permission;
    } const cases[] = {
        {"screenRecording", CapturePermission::screenRecording},
        {"microphone", CapturePermission::microphone},
        {"inputMonitoring", CapturePermission::inputMonitoring},
        {"camera", CapturePermission::camera},
        {"", std::nullopt},
        {"Camera", std::nullopt},
        {"screenrecording", std::nullopt},
        {"camera ", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(qs::capturePermissionFromRawValue(QString::fromLatin1(c.raw)), c.permission);
    }
    // Ties the settings key to the raw name, for example "asked.camera". Renaming a raw value
    // would lose track of requests already remembered.
    for (const CapturePermission p : qs::allCapturePermissions)
        EXPECT_EQ(Permissions::askedKey(p), QStringLiteral("asked.") + qs::rawValue(p));
}

TEST(PermissionStateRule, APassingProbeIsGrantedOtherwiseAskingDecides)
{
    // The complete truth table of two flags. Once the probe passes, the asked flag makes no
    // difference.
    struct Case {
        bool probe, asked;
        PermissionState state;
    } const cases[] = {
        {true, false, PermissionState::granted},
        {true, true, PermissionState::granted},
        {false, true, PermissionState::notGranted},
        {false, false, PermissionState::notAsked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "probe " << c.probe << ", asked " << c.asked);
        EXPECT_EQ(Permissions::stateFor(c.probe, c.asked), c.state);
    }
}

TEST(CapturePermissionsLive, CapabilitiesOfTheTestSessionAreGranted)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs scripts/test-env";
    EXPECT_EQ(Permissions::state(CapturePermission::screenRecording), PermissionState::granted);
    EXPECT_EQ(Permissions::state(CapturePermission::inputMonitoring), PermissionState::granted);
    EXPECT_EQ(Permissions::state(CapturePermission::microphone), PermissionState::granted);
}

TEST(CapturePermissionsLive, AMissingCameraIsNotAskedThenRefusedUntilTheKeyGoes)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs scripts/test-env";
    // The steps below depend on a failing probe; with a camera present the state would be granted
    // whatever the key says.
    if (Permissions::probe(CapturePermission::camera))
        GTEST_SKIP() << "this machine has a camera";
    const QString key = Permissions::askedKey(CapturePermission::camera);
    // Clears what an earlier run may have left, since the settings outlive the process.
    appSettings().remove(key);
    EXPECT_EQ(Permissions::state(CapturePermission::camera), PermissionState::notAsked);
    QFuture<bool> answer = Permissions::request(CapturePermission::camera);
    EXPECT_TRUE(appSettings().value(key).toBool()); // remembered before the answer
    answer.waitForFinished();
    EXPECT_FALSE(answer.result());
    // The probe fails just as before; only the remembered key turns notAsked into notGranted.
    EXPECT_EQ(Permissions::state(CapturePermission::camera), PermissionState::notGranted);
    // Removing the key brings the first state back, and also leaves the settings clean for the
    // next run.
    appSettings().remove(key);
    EXPECT_EQ(Permissions::state(CapturePermission::camera), PermissionState::notAsked);
}

TEST(CapturePermissionsLive, RequestingAGrantedPermissionAnswersTrue)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs scripts/test-env";
    QFuture<bool> answer = Permissions::request(CapturePermission::screenRecording);
    answer.waitForFinished();
    EXPECT_TRUE(answer.result());
    // The request is remembered even though the permission was already there.
    EXPECT_TRUE(appSettings().value(Permissions::askedKey(CapturePermission::screenRecording)).toBool());
}

TEST(CapturePermissionsCommand, PrintsTheFourStates)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs scripts/test-env";
    const auto r = qstest::runQsdev({QStringLiteral("permissions")});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    // The order is part of the output's contract, because each line is compared with the name at
    // its position.
    const char *names[] = {"screenRecording", "microphone", "inputMonitoring", "camera"};
    for (int i = 0; i < 4; ++i) {
        const QStringList parts = lines[i].split(QLatin1Char('\t'));
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0], QLatin1String(names[i]));
        // Any of the three states will do here, as the camera's depends on the machine. The two
        // that are certain in the test session are checked exactly below.
        EXPECT_TRUE(QStringList({QStringLiteral("granted"), QStringLiteral("notGranted"), QStringLiteral("notAsked")})
                        .contains(parts[1]));
    }
    EXPECT_EQ(lines[0], QStringLiteral("screenRecording\tgranted"));
    EXPECT_EQ(lines[1], QStringLiteral("microphone\tgranted"));
}
