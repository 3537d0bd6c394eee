// The application object on the test session's X display: windows, hand-overs,
// watchers, the tray item (with trayer as the tray host) and the provider.
#include "app/app_fakes.h"
#include "shell/app_delegate.h"
#include "shell/menu_bar_item.h"
#include "shell/quillstead_app.h"
#include "shell/window_manager.h"
#include "support/test_support.h"
#include "support/tray_host.h"

#include "accounts/secret_store.h"
#include "app/app_model.h"
#include "app/live_services.h"
#include "design/type_style.h"
#include "ui/recording/menu_bar_panel.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/toast.h"
#include "ui/settings/onboarding_view.h"

#include <QAction>
#include <QMenu>
#include <QDir>
#include <QLockFile>
#include <QProcess>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using qs::QuillsteadApp;

// Tests that start a tray host or need none take turns on the shared display.
struct TrayTurn {
    // The file lies in the shared temporary folder, so the turn holds between test processes too.
    // Destroying the lock gives the turn up.
    QLockFile lock{QDir::temp().filePath(QStringLiteral("quillstead-test-tray.lock"))};
    TrayTurn()
    {
        // With zero, a lock does not go stale through age, so a slow test keeps its turn while
        // others block in lock().
        lock.setStaleLockTime(0);
        lock.lock();
    }
};

// The tray host of the test display, in its turn, for as long as the value lives.
struct TrayHost {
    // The order of members matters: the turn is taken before the host starts and given up after
    // the host has stopped, so two hosts never overlap on the display.
    TrayTurn turn;
    qstest::TrayHost host;
    bool running = host.running();
};

// An application over a temporary settings file with the scripted engine and
// fake capture: no grab, no overlays, no account server, no speech model.
struct AppFixture {
    // Declared first and so destroyed last: the settings file and the library folder lie in it and
    // must outlast the application.
    QTemporaryDir dir;
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    std::shared_ptr<apptest::ScriptedEngine> engine = std::make_shared<apptest::ScriptedEngine>();
    std::shared_ptr<apptest::FakeCapture> capture = std::make_shared<apptest::FakeCapture>();
    std::unique_ptr<QuillsteadApp> app;

    explicit AppFixture(bool onboarded)
    {
        // Written before the application is built, so that it starts from these values. The output
        // folder is inside dir, which keeps recordings out of the user's own library.
        settings->setValue(qs::AppModel::Keys::onboardingComplete, onboarded);
        settings->setValue(qs::AppModel::Keys::outputFolder, dir.filePath("Library"));
        settings->sync();
        qs::AppServices services;
        services.engine = engine;
        // The fixture and the application's environment share one capture object, as they share
        // the engine, so both outlive the application.
        services.environment = apptest::FakeCapture::environment(capture);
        services.settings = settings;
        services.globalShortcut = false;
        services.overlays = false;
        services.notificationService = QStringLiteral("test.Notifications.none");
        app = std::make_unique<QuillsteadApp>(std::move(services));
    }
    ~AppFixture()
    {
        // The application goes first, while its settings, engine and capture still exist. The
        // short wait then lets the event loop run what the teardown queued before those go as
        // well.
        app.reset();
        QTest::qWait(20);
    }

    qs::WindowManager &windows() { return app->windows(); }
    QStringList open() { return windows().openIds(); }
    // Compares the whole list, order included, so an extra window fails as surely as an absent
    // one. It polls for up to five seconds because windows open and close through the event loop.
    bool waitFor(const QStringList &ids) { return QTest::qWaitFor([&] { return open() == ids; }, 5000); }
};

// GTEST_SKIP returns from the function it stands in, so this belongs directly in the test body,
// ahead of any fixture that would create windows.
#define REQUIRE_DISPLAY()                                                                                              \
    if (!qstest::insideTestEnv())                                                                                      \
    GTEST_SKIP() << "needs the X display of scripts/test-env"

TEST(QuillsteadApp, FirstRunHandsTheLibraryToOnboardingAndBack)
{
    REQUIRE_DISPLAY();
    AppFixture f(false);
    f.app->start();
    ASSERT_TRUE(f.waitFor({"onboarding"})) << f.open().join(',').toStdString();
    QWidget *onboarding = f.windows().window("onboarding");
    EXPECT_EQ(onboarding->windowTitle(), "Welcome to Quillstead");
    EXPECT_EQ(onboarding->size(), QSize(720, 520));

    // The panel's Open library while onboarding runs brings onboarding forward.
    f.app->openLibrary();
    EXPECT_EQ(f.open(), QStringList{"onboarding"});

    // Continue, Continue, Start teaching.
    auto *view = onboarding->findChild<qs::OnboardingView *>();
    ASSERT_NE(view, nullptr);
    // The button is asked for anew at each step, and the wait matters because a click on a hidden
    // or disabled button does nothing. The pause gives the view time to move on before the next
    // round.
    for (int step = 0; step < 3; ++step) {
        QAbstractButton *primary = view->primaryButton();
        ASSERT_TRUE(QTest::qWaitFor([&] { return primary->isVisible() && primary->isEnabled(); }, 2000));
        QTest::mouseClick(primary, Qt::LeftButton, {}, primary->rect().center());
        QTest::qWait(100);
    }
    ASSERT_TRUE(f.waitFor({"library"})) << f.open().join(',').toStdString();
    EXPECT_TRUE(f.app->model().onboardingComplete());
    QWidget *library = f.windows().window("library");
    EXPECT_EQ(library->windowTitle(), "Quillstead");
    EXPECT_GE(library->width(), 1100);
    EXPECT_GE(library->height(), 720);
}

TEST(QuillsteadApp, WatchersBringTheLibraryForwardOnChangesOnly)
{
    REQUIRE_DISPLAY();
    {
        // Each block has its own fixture, so the onboarded application is gone before the one on
        // its first run starts.
        AppFixture f(true);
        f.app->start();
        ASSERT_TRUE(f.waitFor({"library"}));
        // The library has to be closed first; otherwise its presence after the next change would
        // prove nothing.
        f.windows().dismiss("library");
        QTest::qWait(50);
        EXPECT_TRUE(f.open().isEmpty()) << "a dismissed window is gone";

        f.app->model().setOpenLectureID(QUuid::createUuid());
        EXPECT_TRUE(f.waitFor({"library"})) << "a class opened";
        f.windows().dismiss("library");
        // The open class changes here too, but to none. The fixed wait gives a wrong reaction time
        // to show, since there is no event to wait for when nothing should happen.
        f.app->model().setOpenLectureID(std::nullopt);
        QTest::qWait(50);
        EXPECT_TRUE(f.open().isEmpty()) << "a class closed opens nothing";

        // Attention is a number, and raising it by one is the change the watcher reacts to.
        f.app->model().setAttention(f.app->model().attention() + 1);
        EXPECT_TRUE(f.waitFor({"library"}));
        // The library is already open at this point and "states" is asked for twice, so the list
        // below covers a repeated open of both an old and a new window.
        f.windows().open("library");
        f.windows().open("states");
        f.windows().open("states");
        EXPECT_EQ(f.open(), (QStringList{"library", "states"})) << "each window at most once";
    }
    {
        AppFixture f(false);
        f.app->start();
        ASSERT_TRUE(f.waitFor({"onboarding"}));
        f.app->model().setOpenLectureID(QUuid::createUuid());
        QTest::qWait(100);
        EXPECT_EQ(f.open(), QStringList{"onboarding"}) << "a class opened during onboarding";
        f.app->model().setAttention(f.app->model().attention() + 1);
        // The library comes, and hands over to onboarding again.
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.windows().isOpen("library"); }, 2000) ||
                    f.open() == QStringList{"onboarding"});
        EXPECT_TRUE(f.waitFor({"onboarding"}));
    }
}

TEST(QuillsteadApp, TextSizeScalesTheLibraryOnboardingAndSettingsOnly)
{
    REQUIRE_DISPLAY();
    TrayTurn turn; // its panel opens at the pointer, where the tray test clicks
    AppFixture f(true);
    f.app->start();
    ASSERT_TRUE(f.waitFor({"library"}));
    // The windows and the panel are opened before the scale changes, so this checks that existing
    // windows follow the change, and not just ones built later.
    for (const char *id : {"onboarding", "settings", "states"})
        f.windows().open(id);
    f.app->menuBarItem().openPanel();
    f.app->model().setTypeScale(1.3);
    for (const char *id : {"library", "onboarding", "settings"})
        EXPECT_DOUBLE_EQ(qs::typeScale(f.windows().window(id)), 1.3) << id;
    // The "states" window and the panel keep the default scale even though they were open when the
    // model changed.
    EXPECT_DOUBLE_EQ(qs::typeScale(f.windows().window("states")), qs::kDefaultTypeScale);
    ASSERT_NE(f.app->menuBarItem().panel(), nullptr);
    EXPECT_DOUBLE_EQ(qs::typeScale(f.app->menuBarItem().panel()), qs::kDefaultTypeScale);
    f.app->menuBarItem().closePanel();
    // The larger text must not enlarge the window: settings stays at 860 by 680 with a scale of
    // 1.3.
    EXPECT_EQ(f.windows().window("settings")->size(), QSize(860, 680));
}

TEST(QuillsteadApp, AToastRaisedWhileTheSettingsWindowIsActiveShowsThere)
{
    REQUIRE_DISPLAY();
    AppFixture f(true);
    f.app->start();
    ASSERT_TRUE(f.waitFor({"library"}));
    QWidget *settings = f.windows().open("settings");
    // Where the toast shows depends on which window is active when it is raised, so activation has
    // to be complete before show() is called.
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    // Hidden toasts are passed over, so a toast object left in a window does not count as shown.
    auto shown = [&](QWidget *window) {
        for (const qs::Toast *toast : window->findChildren<qs::Toast *>())
            if (toast->isVisible() && toast->message() == "Name saved")
                return true;
        return false;
    };
    f.app->model().show("Name saved", qs::ToastKind::success);
    EXPECT_TRUE(shown(settings));
    EXPECT_TRUE(shown(f.windows().window("library")));

    // Raised while another window is active, it stays out of the settings window.
    QWidget *library = f.windows().open("library");
    ASSERT_TRUE(QTest::qWaitForWindowActive(library));
    // Clears the first toast, which has the same text, so that the checks below see the effect of
    // the second one alone.
    f.app->model().setToast(std::nullopt);
    f.app->model().show("Name saved", qs::ToastKind::success);
    EXPECT_FALSE(shown(settings));
    EXPECT_TRUE(shown(library));
}

TEST(QuillsteadApp, TrayIconFollowsTheRecordingAndItsPanelOpensAtTheIcon)
{
    REQUIRE_DISPLAY();
    // Comes before the fixture, so the host is there when the application looks for a tray and is
    // still there when it shuts down.
    TrayHost host;
    ASSERT_TRUE(host.running) << "trayer did not start";
    AppFixture f(true);
    f.app->start();
    ASSERT_TRUE(f.waitFor({"library"}));
    ASSERT_TRUE(f.app->hasTray());
    QSystemTrayIcon *icon = f.app->menuBarItem().icon();
    EXPECT_EQ(icon->toolTip(), "Quillstead");
    f.app->model().setPhase(qs::RecordingPhase::recording());
    EXPECT_EQ(icon->toolTip(), "Quillstead, recording");
    // A paused recording still counts as recording in the tooltip; just the return to idle changes
    // it back.
    f.app->model().setPhase(qs::RecordingPhase::paused());
    EXPECT_EQ(icon->toolTip(), "Quillstead, recording");
    f.app->model().setPhase(qs::RecordingPhase::idle());
    EXPECT_EQ(icon->toolTip(), "Quillstead");

    // A real click on the icon where the tray host shows it.
    // Docked once the tray host has taken the icon's window in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return icon->geometry().isValid() && icon->geometry().topLeft() != QPoint(0, 0); }, 8000))
        << "icon at " << icon->geometry().x() << "," << icon->geometry().y();
    const QRect area = icon->geometry();
    const qstest::ProcessResult click = qstest::runProgram(
        "xdotool", {"mousemove", QString::number(area.center().x()), QString::number(area.center().y()), "click", "1"},
        5000);
    ASSERT_EQ(click.exitCode, 0) << click.err.toStdString();
    // The panel pointer is null until the click has been handled, so it is fetched after this wait
    // and its visibility is awaited separately.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.app->menuBarItem().panel() != nullptr; }, 5000));
    qs::MenuBarPanel *panel = f.app->menuBarItem().panel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 2000));
    const QRect place = panel->frameGeometry();
    // The panel is centred on the icon but pushed sideways to stay on screen, so the centres may
    // differ. A 320 wide panel at the right edge may be off by up to 161, which still keeps the
    // icon's centre within the panel's width, give or take a pixel.
    EXPECT_LE(std::abs(place.center().x() - area.center().x()), panel->width() / 2 + 1);
    // QRect::bottom() is top + height - 1, so an icon 24 high at the top of the screen has its
    // bottom at 23. A panel starting at 24 passes, with a little slack for rounding.
    EXPECT_GE(place.top(), area.bottom() - 1) << "under the icon";
    EXPECT_TRUE(panel->screen()->geometry().contains(place)) << "on screen";
    f.app->menuBarItem().closePanel();

    // The context menu's Quit ends the application (nothing is unfinished).
    QAction *quit = f.app->menuBarItem().menu()->actions().constLast();
    ASSERT_EQ(quit->text(), "Quit");
    quit->trigger();
    EXPECT_TRUE(f.app->delegate().isQuitting());
    EXPECT_TRUE(f.waitFor({}));
}

TEST(QuillsteadApp, PanelPlaceStaysOnScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(320, 600);
    // Icon at x 900, 24 wide: its centre is 911, and 911 - 160 gives 751. At x 1800 the same sum
    // gives 1651, which would end at 1971, so x is held at 1920 - 320 = 1600. At the bottom there
    // is no room below, so the top is 1056 - 600 = 456. At the pointer, 10 - 160 is negative and
    // becomes 0. This needs no display.
    struct Case {
        const char *name;
        QRect icon;
        QPoint cursor;
        QRect place;
    } cases[] = {
        {"under an icon at the top", QRect(1800, 0, 24, 24), {}, QRect(1600, 24, 320, 600)},
        {"centred under an icon", QRect(900, 0, 24, 24), {}, QRect(751, 24, 320, 600)},
        {"above an icon at the bottom", QRect(900, 1056, 24, 24), {}, QRect(751, 456, 320, 600)},
        {"at the pointer without an icon", QRect(), QPoint(10, 10), QRect(0, 10, 320, 600)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(qs::MenuBarItem::panelPlace(c.icon, c.cursor, size, screen), c.place) << c.name;
}

TEST(QuillsteadApp, WithoutATrayClosingTheLibraryQuits)
{
    REQUIRE_DISPLAY();
    // Holding the turn keeps the other tray tests from starting a host while this one relies on
    // there being none.
    TrayTurn turn;
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "a tray host runs on this display";
    AppFixture f(true);
    f.app->start();
    ASSERT_TRUE(f.waitFor({"library"}));
    ASSERT_FALSE(f.app->hasTray());
    // A second window is left open on purpose: closing the library must end the application and
    // take this window with it, so the list becomes empty.
    f.windows().open("states");
    f.windows().window("library")->close();
    EXPECT_TRUE(f.app->delegate().isQuitting());
    EXPECT_TRUE(f.waitFor({}));
}

TEST(LiveServerAccess, FollowsBasicNotesOnlyAtEveryCall)
{
    QTemporaryDir dir;
    auto settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
    auto secrets = std::make_shared<qs::MemoryStore>();
    secrets->write(QStringLiteral("session"), QByteArray("session-1"));
    const qs::AccountClient accounts([] { return std::optional<QUrl>(QUrl("http://127.0.0.1:9")); }, secrets,
                                     QStringLiteral("Test computer"));
    // The provider holds on to the settings object and reads it at each call, which is why the
    // changes below take effect on the same provider.
    const qs::ServerAccessProvider provider = qs::liveServerAccess(accounts, settings);
    ASSERT_TRUE(provider().has_value()) << "a stored session gives access";
    settings->setValue(qs::AppModel::Keys::basicNotesOnly, true);
    EXPECT_FALSE(provider().has_value());
    settings->setValue(qs::AppModel::Keys::basicNotesOnly, false);
    EXPECT_TRUE(provider().has_value()) << "no restart needed";
    // The setting allows access again by now, so the empty result comes from the absent account
    // client alone.
    EXPECT_FALSE(qs::liveServerAccess(std::nullopt, settings)().has_value());
}

} // namespace
