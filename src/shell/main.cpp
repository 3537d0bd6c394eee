/*
 * Picks the launch mode from the raw arguments and runs it, each mode building its own
 * QApplication. The two developer modes set up an offscreen environment, write their pictures and
 * return without an event loop. The normal mode first tries to hand its links to a running
 * instance, and only if that does not happen builds the application and connects instance requests
 * and termination signals to it.
 */
#include "shell/launch_mode.h"
#include "shell/app_delegate.h"
#include "shell/quillstead_app.h"
#include "shell/single_instance.h"
#include "shell/termination_signals.h"
#include "design/font_registry.h"
#include "ui/kit/widget_picture.h"
#include "ui/screenshots/app_icon.h"
#include "ui/screenshots/screenshot_renderer.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>
#include <ctime>
#include <type_traits>

namespace {

// Qt's own warnings stay out of the developer modes, which print only
// their results.
void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// The developer modes draw offscreen at one fixed time zone: no display needed.
void prepareDeveloperMode()
{
    // Must run before QApplication is built, since Qt chooses its platform plugin there. The time
    // zone takes effect for the C library through the tzset call that follows the change.
    qInstallMessageHandler(quietMessages);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TZ", "UTC");
    ::tzset();
}

int runScreenshots(int argc, char **argv, const qs::Screenshots &mode)
{
    prepareDeveloperMode();
    QApplication application(argc, argv);
    QTextStream out(stdout);
    // A relative folder is resolved against the current directory, so "shots" started in /tmp
    // becomes /tmp/shots; an absolute one stays as it is. The closing message prints the folder as
    // it was given.
    const int count =
        qs::ScreenshotRenderer::run(QDir::current().absoluteFilePath(mode.folder), mode.filter, out);
    out << "Rendered " << count << " screenshots to " << mode.folder << '\n';
    out.flush();
    return 0;
}

int runIcon(int argc, char **argv, const qs::Icon &mode)
{
    prepareDeveloperMode();
    QApplication application(argc, argv);
    qs::AppIconRenderer::writeIconSet(QDir::current().absoluteFilePath(mode.path));
    return 0;
}

int runNormal(int argc, char **argv, const qs::Normal &mode)
{
    // Prefer X11 where there is one, so recording works under a Wayland
    // session's X server too; an explicit choice stays.
    if (qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quillstead"));
    QApplication::setApplicationName(QStringLiteral("Quillstead"));
    QApplication::setDesktopFileName(QStringLiteral("app.quillstead.Quillstead"));

    // One application per user: a later launch hands over its links and ends.
    qs::SingleInstance instance;
    // Checked before fonts, services and windows are set up, so a launch that only forwards its
    // links costs little and ends with 0.
    if (instance.start(qs::SingleInstance::defaultPath(), mode.urls) == qs::SingleInstance::Outcome::forwarded)
        return 0;

    qs::FontRegistry::registerAll();
    qs::applyApplicationLook();
    qs::QuillsteadApp app(qs::AppServices::live());
    QObject::connect(&instance, &qs::SingleInstance::activateRequested, &app, &qs::QuillsteadApp::activate);
    QObject::connect(&instance, &qs::SingleInstance::openRequested, &app,
                     [&app](const QString &url) { app.delegate().openUrls({url}); });
    qs::TerminationSignals signals_;
    QObject::connect(&signals_, &qs::TerminationSignals::requested, &app, &qs::QuillsteadApp::requestQuit);
    return app.run(mode.urls);
}

} // namespace

int main(int argc, char **argv)
{
    // Read before any QApplication exists, because its constructor removes the options it knows
    // from argc and argv.
    const qs::LaunchMode mode = qs::parseLaunchArguments(qs::rawArguments(argc, argv), QDir::currentPath());
    return std::visit(
        [&](const auto &chosen) {
            using Mode = std::decay_t<decltype(chosen)>;
            // The choice is made at compile time for each alternative, so each branch sees its own
            // mode type; the last one takes Normal.
            if constexpr (std::is_same_v<Mode, qs::Screenshots>)
                return runScreenshots(argc, argv, chosen);
            else if constexpr (std::is_same_v<Mode, qs::Icon>)
                return runIcon(argc, argv, chosen);
            else
                return runNormal(argc, argv, chosen);
        },
        mode);
}
