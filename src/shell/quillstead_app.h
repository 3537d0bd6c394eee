#pragma once

#include "accounts/account_client.h"
#include "app/capture_environment.h"
#include "app/live_services.h"

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class QSettings;
class QWidget;

namespace qs {

class AppDelegate;
class AppModel;
class DesktopNotifier;
class MenuBarItem;
class QuillsteadCommands;
class RecordingEngine;
class TimerScheduler;
class WindowManager;

// What the application is built with. live() builds them in the order the
// application needs: the account client, the engine, the services sharing one
// server-access provider, the capture environment and the settings. Tests
// give a local model hub and a settings file of their own.
struct AppServices {
    std::optional<AccountClient> accounts;
    std::shared_ptr<RecordingEngine> engine;
    LiveServices services;
    CaptureEnvironment environment;
    std::shared_ptr<QSettings> settings;
    // The notifications' bus name (the desktop's server by default).
    QString notificationService;
    // The delegate's record shortcut and overlays (tests without a grab).
    bool globalShortcut = true;
    bool overlays = true;

    static AppServices live(const QUrl &hub = {}, std::shared_ptr<QSettings> settings = {});
};

// The running application: the one app model, its windows ("library",
// "onboarding", "states", "settings"), the tray item with its panel, the
// menus, and the delegate for everything outside the windows.
class QuillsteadApp : public QObject {
    Q_OBJECT
public:
    static inline const QString libraryTitle = QStringLiteral("Quillstead");
    static inline const QString onboardingTitle = QStringLiteral("Welcome to Quillstead");
    static inline const QString statesTitle = QStringLiteral("States");
    static inline const QString settingsTitle = QStringLiteral("Quillstead Settings");
    static inline const QString quitQuestion = QStringLiteral("Quit Quillstead?");

    explicit QuillsteadApp(AppServices services, QObject *parent = nullptr);
    ~QuillsteadApp() override;

    // Opens the first window and, once the event loop turns, starts the
    // delegate and hands it the links.
    void start(const QStringList &urls = {});
    // start(), then the event loop; the exit status.
    int run(const QStringList &urls = {});

    AppModel &model() const { return *model_; }
    WindowManager &windows() const { return *windows_; }
    AppDelegate &delegate() const { return *delegate_; }
    MenuBarItem &menuBarItem() const { return *menuBarItem_; }
    QuillsteadCommands *commands() const { return commands_; }
    bool hasTray() const;

    // What the panel's Open library does: the library, or onboarding while it is not done.
    void openLibrary();
    void openSettings();
    // Brings the application forward, as a second launch asks.
    void activate();
    void requestQuit();

private:
    QWidget *makeLibraryWindow();
    QWidget *makeOnboardingWindow();
    QWidget *makeStatesWindow();
    QWidget *makeSettingsWindow();
    void applyTypeScale();
    void libraryShown();

    AppServices services_;
    std::unique_ptr<TimerScheduler> scheduler_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<DesktopNotifier> notifier_;
    std::unique_ptr<AppDelegate> delegate_;
    std::unique_ptr<WindowManager> windows_;
    std::unique_ptr<MenuBarItem> menuBarItem_;
    QuillsteadCommands *commands_ = nullptr;
    bool handingOver_ = false;
};

} // namespace qs
