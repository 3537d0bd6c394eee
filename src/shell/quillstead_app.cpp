/*
 * Builds the model from the given services, then the notifier, delegate, window manager and tray
 * item around it, and connects them. Windows are registered as factories under string ids and
 * opened by id, from the tray, the menus or a model signal. The library is the first window
 * opened; if onboarding is unfinished when it shows, libraryShown() swaps it for onboarding, whose
 * completion callback swaps back. Quitting runs through requestQuit() to the delegate, which holds
 * a callback that dismisses the windows, closes the panel and leaves the event loop.
 */
#include "shell/quillstead_app.h"

#include "app/app_model.h"
#include "capture/recording_engine.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "library/lecture_store.h"
#include "shell/app_delegate.h"
#include "shell/desktop_notifier.h"
#include "shell/menu_bar_item.h"
#include "shell/quillstead_commands.h"
#include "shell/window_manager.h"
#include "ui/kit/scheduler.h"
#include "ui/library/main_window_view.h"
#include "ui/recording/overlay_windows.h"
#include "ui/recording/recording_overlay_controller.h"
#include "ui/settings/onboarding_view.h"
#include "ui/settings/settings_view.h"
#include "ui/views/states_gallery.h"
#include "ui/views/toast_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

namespace qs {

namespace {

const QString kLibrary = QStringLiteral("library");
const QString kOnboarding = QStringLiteral("onboarding");
const QString kStates = QStringLiteral("states");
const QString kSettings = QStringLiteral("settings");

// Calls back each time the watched window comes on screen.
class ShowWatcher : public QObject {
public:
    // The window is the watcher's parent, so the two die together and the caller need not keep a
    // pointer.
    ShowWatcher(QWidget *window, std::function<void()> shown) : QObject(window), shown_(std::move(shown))
    {
        window->installEventFilter(this);
    }

private:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A window shown minimized is not on screen yet, so it does not count. Returning false
        // below lets the window handle the event as usual.
        if (event->type() == QEvent::Show && !static_cast<QWidget *>(watched)->isMinimized())
            shown_();
        return false;
    }
    std::function<void()> shown_;
};

void lightWindow(QWidget *window)
{
    QPalette palette = window->palette();
    applyWindowBackground(palette);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

// Adding the content to the layout makes it a child of the window, so whoever owns the returned
// window owns both.
QWidget *hosting(QWidget *content, const QString &title)
{
    auto *window = new QWidget;
    window->setWindowTitle(title);
    auto *column = new QVBoxLayout(window);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    lightWindow(window);
    return window;
}

} // namespace

AppServices AppServices::live(const QUrl &hub, std::shared_ptr<QSettings> settings)
{
    AppServices services;
    services.accounts = AccountClient::live();
    services.engine = std::make_shared<LiveRecordingEngine>();
    services.settings = settings ? std::move(settings) : AppModel::standardSettings();
    // The accounts and settings must be filled in by now, since the services are built from both.
    services.services = makeLiveServices(services.accounts, hub, services.settings);
    services.environment = CaptureEnvironment::live();
    return services;
}

QuillsteadApp::QuillsteadApp(AppServices services, QObject *parent)
    : QObject(parent), services_(std::move(services)), scheduler_(std::make_unique<TimerScheduler>())
{
    AppModel::Collaborators collaborators;
    collaborators.engine = services_.engine;
    collaborators.transcriber = services_.services.transcriber;
    collaborators.notes = services_.services.notes;
    collaborators.reels = services_.services.reels;
    collaborators.accounts = services_.accounts;
    collaborators.environment = services_.environment;
    collaborators.defaults = services_.settings;
    model_ = std::make_unique<AppModel>(std::move(collaborators));

    notifier_ = std::make_unique<DesktopNotifier>(
        services_.notificationService.isEmpty() ? DesktopNotifier::standardService : services_.notificationService);
    AppDelegate::Seams seams;
    // With overlays off the seam is left as the delegate declares it.
    if (services_.overlays)
        seams.overlays = [](AppModel &model) -> std::unique_ptr<QObject> {
            return std::make_unique<RecordingOverlayController>(model, std::make_unique<LiveOverlayFactory>());
        };
    // Reports success without registering a key, so the delegate carries on as if the shortcut
    // were in place.
    if (!services_.globalShortcut)
        seams.registerShortcut = [](const std::optional<RecordShortcut> &) { return true; };
    // Uses windows_ and menuBarItem_, which are created further down, so it must not run before
    // the constructor has finished.
    seams.quit = [this] {
        windows_->dismissAll();
        menuBarItem_->closePanel();
        QCoreApplication::quit();
    };
    delegate_ = std::make_unique<AppDelegate>(*model_, *notifier_, std::move(seams));

    windows_ = std::make_unique<WindowManager>();
    windows_->define(kLibrary, [this] { return makeLibraryWindow(); });
    windows_->define(kOnboarding, [this] { return makeOnboardingWindow(); });
    windows_->define(kStates, [this] { return makeStatesWindow(); });
    windows_->define(kSettings, [this] { return makeSettingsWindow(); });
    // Settings and States do not count as ways in: closing either quits nothing. Closing the
    // library while onboarding is still open quits nothing either, because one of the two main
    // windows remains.
    connect(windows_.get(), &WindowManager::closed, this, [this](const QString &id, bool byUser) {
        // Without a tray the windows are the only way in: closing the last one ends the application.
        if (byUser && !hasTray() && (id == kLibrary || id == kOnboarding) && !windows_->isOpen(kLibrary) &&
            !windows_->isOpen(kOnboarding))
            requestQuit();
    });

    MenuBarItem::Actions trayActions;
    trayActions.openLibrary = [this] { openLibrary(); };
    trayActions.openSettings = [this] { openSettings(); };
    trayActions.quit = [this] { requestQuit(); };
    menuBarItem_ = std::make_unique<MenuBarItem>(*model_, std::move(trayActions));

    // Changes only: what the model holds at start opens nothing.
    connect(model_.get(), &AppModel::openLectureIDChanged, this, [this] {
        if (model_->openLectureID() && model_->onboardingComplete())
            windows_->open(kLibrary);
    });
    // No onboarding check is needed: if it is unfinished, showing the library leads to
    // libraryShown(), which swaps the windows.
    connect(model_.get(), &AppModel::attentionChanged, this, [this] { windows_->open(kLibrary); });
    connect(model_.get(), &AppModel::typeScaleChanged, this, &QuillsteadApp::applyTypeScale);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            delegate_->becameActive();
    });
    // The end of the desktop session takes the same path as the Quit items.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { requestQuit(); });
}

// The tray item and windows go while the model and scheduler they refer to still exist. The
// delegate follows the windows, because their quit actions call it.
QuillsteadApp::~QuillsteadApp()
{
    menuBarItem_.reset();
    windows_.reset();
    delegate_.reset();
}

bool QuillsteadApp::hasTray() const
{
    // The pointer is null before the tray item is built and again once the destructor has reset
    // it; both count as no tray.
    return menuBarItem_ && menuBarItem_->isVisible();
}

void QuillsteadApp::start(const QStringList &urls)
{
    // With a tray icon the application lives on without windows, so Qt must not quit by itself;
    // the closed handler decides instead.
    QApplication::setQuitOnLastWindowClosed(false);
    windows_->open(kLibrary);
    // A zero timer fires only once the event loop runs, so under run() this waits for exec(). The
    // delegate is launched before it gets any links.
    QTimer::singleShot(0, this, [this, urls] {
        delegate_->launch();
        if (!urls.isEmpty())
            delegate_->openUrls(urls);
    });
}

int QuillsteadApp::run(const QStringList &urls)
{
    start(urls);
    return QApplication::exec();
}

void QuillsteadApp::openLibrary()
{
    windows_->open(model_->onboardingComplete() ? kLibrary : kOnboarding);
}

void QuillsteadApp::openSettings()
{
    windows_->open(kSettings);
}

void QuillsteadApp::activate()
{
    openLibrary();
}

void QuillsteadApp::requestQuit()
{
    delegate_->requestQuit();
}

// handingOver_ stays set until the queued swap runs, so a second show in between does not queue
// another.
void QuillsteadApp::libraryShown()
{
    if (model_->onboardingComplete() || handingOver_)
        return;
    // Handed over after the show has run its course, never inside it.
    handingOver_ = true;
    QTimer::singleShot(0, this, [this] {
        handingOver_ = false;
        // Asked again because onboarding may have been completed between the show and this turn.
        if (model_->onboardingComplete())
            return;
        // Onboarding opens before the library is dismissed, so the application is not left without
        // a window between the two.
        windows_->open(kOnboarding);
        windows_->dismiss(kLibrary);
    });
}

QWidget *QuillsteadApp::makeLibraryWindow()
{
    auto *window = new QMainWindow;
    window->setWindowTitle(libraryTitle);
    window->setObjectName(kLibrary);
    window->setCentralWidget(new MainWindowView(*model_, *model_->store(), *scheduler_));
    window->setMinimumSize(1100, 720);
    window->resize(1280, 820);
    lightWindow(window);
    QuillsteadCommands::Actions actions;
    actions.openWindow = [this](const QString &id) { windows_->open(id); };
    actions.openSettings = [this] { openSettings(); };
    // Acts on whichever window is active, which need not be the library, though the menu belongs
    // to it.
    actions.closeWindow = [] {
        if (QWidget *active = QApplication::activeWindow())
            active->close();
    };
    actions.quit = [this] { requestQuit(); };
    // The window is passed as parent and owns the commands; commands_ only points at them and is
    // replaced when the library window is built again.
    commands_ = new QuillsteadCommands(*model_, std::move(actions), window);
    commands_->install(window->menuBar());
    setTypeScale(window, model_->typeScale());
    new ShowWatcher(window, [this] { libraryShown(); });
    return window;
}

QWidget *QuillsteadApp::makeOnboardingWindow()
{
    // The swap waits one turn so the view is not taken down inside its own callback. As in
    // libraryShown(), the new window opens before the old one goes.
    auto *view = new OnboardingView(*model_, *scheduler_, [this] {
        QTimer::singleShot(0, this, [this] {
            windows_->open(kLibrary);
            windows_->dismiss(kOnboarding);
        });
    });
    QWidget *window = hosting(view, onboardingTitle);
    window->setObjectName(kOnboarding);
    window->setFixedSize(720, 520);
    // The fixed size has to be set before this, since the centring reads it. On an available area
    // of 1920 by 1080 at the origin, the window's top left lands at (600, 280).
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect place(QPoint(), window->size());
        place.moveCenter(screen->availableGeometry().center());
        window->move(place.topLeft());
    }
    setTypeScale(window, model_->typeScale());
    return window;
}

QWidget *QuillsteadApp::makeStatesWindow()
{
    QWidget *window = hosting(new StatesGalleryView(*model_, model_->store()), statesTitle);
    window->setObjectName(kStates);
    window->setMinimumSize(900, 700);
    return window;
}

QWidget *QuillsteadApp::makeSettingsWindow()
{
    QWidget *window =
        hosting(new SettingsView(*model_, *model_->store(), *scheduler_, SettingsPlacement::window), settingsTitle);
    window->setObjectName(kSettings);
    window->setFixedSize(860, 680);
    // A name, sign-in or shortcut result raised here shows here too.
    new ToastOverlay(window, *model_, *scheduler_, [window] { return window->isActiveWindow(); });
    setTypeScale(window, model_->typeScale());
    return window;
}

// These are the windows that take the scale when built, so a change has to reach them again. One
// that does not exist yet is skipped, as its factory reads the current scale.
void QuillsteadApp::applyTypeScale()
{
    for (const QString &id : {kLibrary, kOnboarding, kSettings}) {
        QWidget *window = windows_->window(id);
        if (!window)
            continue;
        setTypeScale(window, model_->typeScale());
        // A new scale changes text sizes: updateGeometry() makes the layouts measure each child
        // again, and update() repaints it.
        for (QWidget *child : window->findChildren<QWidget *>()) {
            child->updateGeometry();
            child->update();
        }
    }
}

} // namespace qs
