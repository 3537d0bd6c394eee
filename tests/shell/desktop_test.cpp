// The desktop around the application: notifications on the session bus, one
// instance per user, termination signals and the delegate's life.
#include "app/app_fakes.h"
#include "shell/app_delegate.h"
#include "shell/desktop_notifier.h"
#include "shell/single_instance.h"
#include "shell/termination_signals.h"
#include "support/test_support.h"
#include "capture/input_monitor_test_support.h"
#include "platform/xcb.h"

#include <xcb/xcb_keysyms.h>

#include "accounts/secret_store.h"
#include "app/app_model.h"
#include "library/lecture_store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using qs::AppDelegate;
using qs::DesktopNotifier;
using qs::SingleInstance;

// A notification server of the test's own, on a second connection to the session bus.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // A bus name of this process's own, so tests running side by side do not meet.
    static QString name() { return QStringLiteral("test.Notifications.p%1").arg(QCoreApplication::applicationPid()); }

    // Opens a bus connection of its own, apart from QDBusConnection::sessionBus(). The connection
    // name is fixed and connectToBus returns the existing connection for a name in use, so two
    // servers must not be alive at once in this process: the first to go would close the other's
    // connection.
    explicit NotificationServer(QStringList capabilities)
        : capabilities_(std::move(capabilities)),
          bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notification-server")))
    {
        // The object is exported before the name is claimed, so a client that sees the name on the
        // bus already finds the object behind it.
        bus_.registerObject(DesktopNotifier::path, this, QDBusConnection::ExportAllSlots);
        // False when the name could not be claimed. A constructor cannot return this, so it is
        // kept for a test to assert on.
        registered_ = bus_.registerService(name());
    }
    ~NotificationServer() override
    {
        // Taken down in the reverse order: the name goes first, so no client is led to a path
        // without an object. Disconnecting frees the connection name for the next server a test
        // builds.
        bus_.unregisterService(name());
        bus_.unregisterObject(DesktopNotifier::path);
        QDBusConnection::disconnectFromBus(QStringLiteral("notification-server"));
    }

    bool registered() const { return registered_; }
    QList<std::pair<QString, QString>> received;

public slots:
    // The slot names are the D-Bus method names and the parameter types form the call signature.
    // Renaming or retyping a slot would stop the calls from matching it.
    QStringList GetCapabilities() { return capabilities_; }
    uint Notify(const QString &, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &, const QVariantMap &, int)
    {
        // The id is the length of the list after the append, so the first call returns 1 and the
        // second 2. Zero is never returned.
        received.append({summary, body});
        return uint(received.size());
    }

private:
    QStringList capabilities_;
    QDBusConnection bus_;
    bool registered_ = false;
};

bool haveSessionBus()
{
    // sessionBus() is the process-wide shared connection, opened on first use. Without a reachable
    // bus it is returned unconnected, which the bus tests turn into a skip.
    return QDBusConnection::sessionBus().isConnected();
}

TEST(DesktopNotifier, EscapesTheBodyOnlyForServersThatReadMarkup)
{
    // Only "body-markup" switches escaping on. Then < becomes &lt;, > becomes &gt; and & becomes
    // &amp;; a server that names just "body", or no capability at all, gets the text unchanged.
    struct Case {
        QStringList capabilities;
        QString sent;
    } cases[] = {
        {{"body", "body-markup"}, "&lt;b&gt;A&amp;B&lt;/b&gt;: done"},
        {{"body"}, "<b>A&B</b>: done"},
        {{}, "<b>A&B</b>: done"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopNotifier::bodyFor("<b>A&B</b>: done", c.capabilities), c.sent) << c.capabilities.join(',').toStdString();
}

TEST(DesktopNotifier, PostsToTheSessionBusServer)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus (run inside scripts/test-env)";
    // Server and notifier are both rebuilt for each round, so nothing a notifier keeps about the
    // first server's capabilities can decide the escaping in the second round.
    for (const bool markup : {true, false}) {
        NotificationServer server(markup ? QStringList{"body", "body-markup"} : QStringList{"body"});
        ASSERT_TRUE(server.registered());
        DesktopNotifier notifier(NotificationServer::name());
        notifier.notify("Notes ready", "<b>A&B</b>: open Quillstead to read and export them.");
        notifier.notify("Reels ready", "Trees: open Quillstead to watch them.");
        // The server's slots run on this same thread, so they are only called while qWaitFor turns
        // the event loop. A notify() that blocked for its answer would be waiting for a server
        // that cannot reply.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.received.size() == 2; }, 5000));
        EXPECT_EQ(server.received[0].first, "Notes ready");
        EXPECT_EQ(server.received[0].second, markup ? "&lt;b&gt;A&amp;B&lt;/b&gt;: open Quillstead to read and export them."
                                                    : "<b>A&B</b>: open Quillstead to read and export them.");
        // This body has no character to escape, so one expectation serves both rounds.
        EXPECT_EQ(server.received[1], std::make_pair(QString("Reels ready"), QString("Trees: open Quillstead to watch them.")));
    }
}

TEST(DesktopNotifier, WithoutAServerNothingBlocksAndNothingIsSent)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus (run inside scripts/test-env)";
    // The rest of the test means nothing if the name is owned. Servers of earlier tests give it up
    // in their destructor.
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(NotificationServer::name()));
    DesktopNotifier notifier(NotificationServer::name());
    QSignalSpy sent(&notifier, &DesktopNotifier::sent);
    QElapsedTimer clock;
    clock.start();
    notifier.notify("Notes ready", "Trees: open Quillstead to read and export them.");
    // The limit is well below the 25 seconds a D-Bus call waits for a reply by default, so a
    // notifier that sat out such a wait would be noticed.
    EXPECT_LT(clock.elapsed(), 1000);
    // Turns the event loop for a while, so that a late sent() signal would be counted before the
    // check for none.
    QTest::qWait(300);
    EXPECT_EQ(sent.count(), 0);

    // A server that comes later gets the next one.
    NotificationServer server({"body"});
    notifier.notify("Reels ready", "Trees: open Quillstead to watch them.");
    // Exactly one notification, the later one: the first was dropped while there was no server,
    // not queued for delivery.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received.size() == 1; }, 5000));
    EXPECT_EQ(server.received[0].first, "Reels ready");
}

TEST(SingleInstance, ReadsOnlyActivateAndOpenLines)
{
    using Kind = SingleInstance::Request::Kind;
    // The link is all that follows "open " up to the end of the line, so the space in "x y" stays.
    // An empty link, a missing space, words after "activate", other letter case and a carriage
    // return inside the link each make the line no request.
    struct Case {
        QByteArray line;
        std::optional<SingleInstance::Request> request;
    } cases[] = {
        {"activate", SingleInstance::Request{Kind::activate, {}}},
        {"open quillstead://signin?token=abc", SingleInstance::Request{Kind::open, "quillstead://signin?token=abc"}},
        {"open https://example.org/x y", SingleInstance::Request{Kind::open, "https://example.org/x y"}},
        {"open ", std::nullopt},
        {"open", std::nullopt},
        {"activate now", std::nullopt},
        {"ACTIVATE", std::nullopt},
        {"quit", std::nullopt},
        {"open a\rb", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SingleInstance::parseLine(c.line), c.request) << c.line.toStdString();
    // The sending side of the same protocol. No links becomes one activate line, otherwise there
    // is one open line per link in the given order. Each line ends in a newline, which parseLine
    // does not expect to be passed.
    EXPECT_EQ(SingleInstance::message({}), "activate\n");
    EXPECT_EQ(SingleInstance::message({"quillstead://signin?token=1", "b"}), "open quillstead://signin?token=1\nopen b\n");
}

TEST(SingleInstance, DefaultPathIsInTheUsersRuntimeFolder)
{
    const QString path = SingleInstance::defaultPath();
    EXPECT_TRUE(path.endsWith("/app.quillstead.Quillstead.socket"));
    // The folder can only be compared when the session sets the variable; the file name above and
    // the check below hold either way.
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        EXPECT_TRUE(path.startsWith(qEnvironmentVariable("XDG_RUNTIME_DIR")));
    }
    // The temp folder is shared by all users, so a socket placed directly in it would give two
    // users the same path.
    EXPECT_FALSE(path.startsWith(QDir::tempPath() + "/app.quillstead"));
}

TEST(SingleInstance, ALaterLaunchHandsOverItsLinksOrAnActivation)
{
    // Declared before the instance, so the folder is removed only after the instance that listens
    // inside it is gone.
    QTemporaryDir dir;
    const QString path = dir.filePath("instance.socket");
    SingleInstance first;
    ASSERT_EQ(first.start(path, {}), SingleInstance::Outcome::primary);
    // None of the four group and other bits may be set. Linux asks for write permission on the
    // socket file to connect, so only the owner's processes can hand over links.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
              QFileDevice::Permissions());
    QSignalSpy activated(&first, &SingleInstance::activateRequested);
    QSignalSpy opened(&first, &SingleInstance::openRequested);

    // A bare socket plays the later launch, which lets the test also send lines that message()
    // never writes.
    QLocalSocket peer;
    peer.connectToServer(path);
    ASSERT_TRUE(peer.waitForConnected(1000));
    // One connection carries five lines: two links, an unknown word, and an activation. The
    // unknown line is skipped without ending the connection, and the links do not count as
    // activations, since activated must stand at exactly 1.
    peer.write(SingleInstance::message({"quillstead://signin?token=t1", "quillstead://signin?token=t2"}));
    peer.write("nonsense\nactivate\n");
    peer.flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() == 2 && activated.count() == 1; }, 3000));
    EXPECT_EQ(opened[0][0].toString(), "quillstead://signin?token=t1");
    EXPECT_EQ(opened[1][0].toString(), "quillstead://signin?token=t2");

    // An endless line ends the connection without a request.
    QLocalSocket flood;
    flood.connectToServer(path);
    ASSERT_TRUE(flood.waitForConnected(1000));
    // No newline is sent, so the instance has to hang up because of the length alone. Three times
    // the limit leaves no doubt that it is passed.
    flood.write(QByteArray(3 * SingleInstance::kLineLimit, 'x'));
    flood.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return flood.state() == QLocalSocket::UnconnectedState; }, 3000));
    EXPECT_EQ(opened.count(), 2);
}

TEST(SingleInstance, AStaleSocketIsReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("instance.socket");
    // A socket file nobody listens on, as a killed instance leaves it.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // The path and its closing zero must both fit into the fixed array. Strictly less leaves room
    // for the zero, which is already there because the struct was zero-initialised.
    ASSERT_LT(size_t(native.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    // bind() creates the socket file and close() does not remove it. As listen() is never called,
    // a connection attempt to this path is refused.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path));

    SingleInstance instance;
    EXPECT_EQ(instance.start(path, {}), SingleInstance::Outcome::primary);
    // A real connection shows that the instance listens on the path now, which the returned
    // outcome alone would not prove.
    QLocalSocket peer;
    peer.connectToServer(path);
    EXPECT_TRUE(peer.waitForConnected(1000));
}

TEST(TerminationSignals, EachSignalArrivesOnTheEventLoop)
{
    // The trailing underscore keeps the name clear of Qt's signals keyword, which is a macro.
    qs::TerminationSignals signals_;
    // This must stop the test on failure: without the handlers, the first raise() would end the
    // whole test process by the signal's default action.
    ASSERT_TRUE(signals_.isInstalled());
    QSignalSpy requested(&signals_, &qs::TerminationSignals::requested);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::raise(signal);
        // raise() has run the handler by the time it returns, but the Qt signal is emitted from
        // the event loop, so the loop has to turn first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !requested.isEmpty(); }, 2000)) << signal;
        // Taking the entry out empties the spy again, so the next round waits for its own signal
        // and not for this one.
        EXPECT_EQ(requested.takeFirst()[0].toInt(), signal);
    }
}

// The delegate over a live app model with the scripted engine and fakes.
struct DelegateFixture {
    apptest::RecordingFixture fixture;
    std::unique_ptr<qs::AppModel> model;
    // Aimed at the test's own bus name, so the tests do not post to the notification server of a
    // real desktop.
    DesktopNotifier notifier{NotificationServer::name()};
    QList<std::optional<qs::RecordShortcut>> registrations;
    // Read at each registration, so a test can still set it after construction and before
    // launch().
    bool refuse = false;
    int quits = 0;
    // Declared last and therefore destroyed first: the delegate refers to the model and the
    // notifier, and its seams write to the members above.
    std::unique_ptr<AppDelegate> delegate;

    // The default bound is far longer than these tests wait, so a quit seen in them comes from
    // finished work. A test of the bound itself passes a short one.
    explicit DelegateFixture(std::chrono::milliseconds quitBound = std::chrono::seconds(75))
    {
        model = fixture.make();
        AppDelegate::Seams seams;
        seams.registerShortcut = [this](const std::optional<qs::RecordShortcut> &shortcut) {
            registrations.append(shortcut);
            return !refuse;
        };
        seams.quit = [this] { ++quits; };
        seams.quitBound = quitBound;
        delegate = std::make_unique<AppDelegate>(*model, notifier, std::move(seams));
    }

    void record()
    {
        model->startRecording();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(apptest::waitUntil([&] { return model->phase().is(qs::RecordingPhase::Kind::recording); }));
    }
};

TEST(AppDelegate, RegistersTheShortcutPerNewPairAndNoneWhileEditing)
{
    DelegateFixture f;
    f.delegate->launch();
    ASSERT_EQ(f.registrations.size(), 1);
    EXPECT_EQ(f.registrations[0], qs::RecordShortcut::standard());

    // What counts is the pair of shortcut and editing state. Starting to edit changes the pair and
    // registers nullopt, meaning no shortcut, so the keys can reach the settings field.
    f.model->setIsEditingShortcut(true);
    ASSERT_EQ(f.registrations.size(), 2);
    EXPECT_EQ(f.registrations[1], std::nullopt);

    f.model->setIsEditingShortcut(true); // the same pair again
    f.model->setIsEditingShortcut(false);
    // Two calls, one new entry: repeating true changes nothing, and false brings the standard
    // shortcut back. The list is now standard, nullopt, standard.
    ASSERT_EQ(f.registrations.size(), 3);
    EXPECT_EQ(f.registrations[2], qs::RecordShortcut::standard());

    f.model->setRecordShortcut(qs::RecordShortcut::standard()); // saved again
    EXPECT_EQ(f.registrations.size(), 3);
    EXPECT_FALSE(f.model->toast().has_value());
}

TEST(AppDelegate, ARefusedShortcutShowsTheErrorToast)
{
    DelegateFixture f;
    // Set before launch(), because launch() makes the first registration.
    f.refuse = true;
    f.delegate->launch();
    ASSERT_TRUE(f.model->toast().has_value());
    EXPECT_EQ(f.model->toast()->text, "Another app is using Ctrl+Alt+R. Choose a different shortcut in Settings.");
    EXPECT_EQ(f.model->toast()->kind, qs::ToastKind::error);
}

TEST(AppDelegate, ActivationRescansTheLibraryOnlyWhileIdle)
{
    struct Case {
        qs::RecordingPhase phase;
        bool rescans;
    } cases[] = {{qs::RecordingPhase::idle(), true},
                 {qs::RecordingPhase::recording(), false},
                 {qs::RecordingPhase::paused(), false},
                 {qs::RecordingPhase::saving(), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(qs::describe(c.phase).toStdString());
        // A fresh fixture per phase, so no scan or phase of the previous case carries over.
        DelegateFixture f;
        f.delegate->launch();
        f.model->setPhase(c.phase);
        // launch() may read the permissions itself, so only reads beyond this count belong to the
        // activation. The spy is also created after launch() for that reason.
        const int reads = f.fixture.capture->permissionReads;
        QSignalSpy published(f.model->store(), &qs::LectureStore::lecturesChanged);
        f.delegate->becameActive();
        EXPECT_GT(f.fixture.capture->permissionReads, reads);
        // Checked without turning the event loop, so in the idle case the store must publish its
        // lectures within becameActive() itself. The permissions are read again in all four
        // phases.
        EXPECT_EQ(!published.isEmpty(), c.rescans);
    }
}

// The record shortcut grabbed for real, on an X display of the test's own.
TEST(AppDelegate, TheRecordShortcutIsGrabbedAndARefusalKeepsTheOldOne)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the X server and xdotool of scripts/test-env";
    // Comes first, so the display is up when launch() grabs the keys and outlives both the
    // delegate and the second client.
    PrivateDisplay display;
    ASSERT_TRUE(display.ok()) << display.error().constData();
    apptest::RecordingFixture fixture;
    auto model = fixture.make();
    DesktopNotifier notifier(NotificationServer::name());
    // With empty seams the delegate grabs the keys itself, where the other tests put a recording
    // function in place.
    AppDelegate delegate(*model, notifier, AppDelegate::Seams{});
    delegate.launch();
    auto press = [](const char *keys) {
        const qstest::ProcessResult r = qstest::runProgram("xdotool", {"key", keys}, 10000);
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    };
    using Kind = qs::RecordingPhase::Kind;

    press("ctrl+alt+r"); // registered at launch
    ASSERT_TRUE(apptest::waitUntil([&] { return model->phase().is(Kind::recording); }));

    // Another client holds Ctrl+Alt+K: choosing it fails, and Ctrl+Alt+R still works.
    qs::xcb::Display other = qs::xcb::connect();
    {
        xcb_connection_t *c = other.connection.get();
        xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
        // The keycode list is a separate allocation, so the symbol table can be freed right away
        // while the list stays valid.
        qs::xcb::Reply<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, 'k'));
        xcb_key_symbols_free(symbols);
        ASSERT_TRUE(codes);
        // The checked request waits for the server's verdict, so the grab is held before the model
        // asks for the same keys. X gives a key and modifier pair on a window to one client only
        // and refuses the second with an access error.
        qs::xcb::Error error(xcb_request_check(
            c, xcb_grab_key_checked(c, 1, other.screen->root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, codes.get()[0],
                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        ASSERT_FALSE(error);
    }
    // commandKey stands for Ctrl and optionKey for Alt here, so this is the Ctrl+Alt+K held by the
    // other client.
    model->setRecordShortcut(qs::RecordShortcut('k', qs::RecordShortcut::commandKey | qs::RecordShortcut::optionKey, "K"));
    ASSERT_TRUE(model->toast().has_value());
    EXPECT_EQ(model->toast()->text, "Another app is using Ctrl+Alt+K. Choose a different shortcut in Settings.");
    fixture.clock->monotonic += 1; // past the toggle's debounce
    press("ctrl+alt+r");
    EXPECT_TRUE(apptest::waitUntil([&] { return !model->phase().is(Kind::recording); }))
        << "the old shortcut still toggles";

    // While the shortcut field listens nothing is grabbed.
    model->setIsEditingShortcut(true);
    // Moved past the debounce again, so that a press without effect can only mean the keys were
    // not grabbed.
    fixture.clock->monotonic += 1;
    press("ctrl+alt+r");
    QTest::qWait(500);
    EXPECT_TRUE(model->phase().is(Kind::idle));
}

TEST(AppDelegate, ActivationRefreshesTheAccountUnlessARefreshStillRuns)
{
    apptest::RecordingFixture fixture;
    auto secrets = std::make_shared<qs::MemoryStore>();
    secrets->write(QStringLiteral("session"), QByteArray("session-1"));
    // Shared with the handler, which keeps the counter alive as long as the client exists. It is
    // atomic so that the handler may run on another thread than the test.
    auto requests = std::make_shared<std::atomic<int>>(0);
    // Replaced before make(), since the model is built from the fixture.
    fixture.accounts = qs::AccountClient(
        [] { return std::optional<QUrl>(QUrl("http://127.0.0.1:9")); }, secrets, QStringLiteral("Test computer"),
        [requests](const qs::HttpRequest &, const qs::CancelToken &) {
            ++*requests;
            // Keeps the first refresh running while the second becameActive() arrives. The counter
            // rises before the sleep, so a request is seen at its start.
            QThread::msleep(300);
            return qs::HttpResponse{503, QByteArray()};
        });
    auto model = fixture.make();
    QTest::qWait(500); // whatever the model reads at start is over
    const int atStart = requests->load();
    DesktopNotifier notifier(NotificationServer::name());
    AppDelegate::Seams seams;
    seams.registerShortcut = [](const std::optional<qs::RecordShortcut> &) { return true; };
    AppDelegate delegate(*model, notifier, std::move(seams));
    delegate.launch();

    delegate.becameActive();
    delegate.becameActive(); // the first refresh still runs
    ASSERT_TRUE(apptest::waitUntil([&] { return requests->load() == atStart + 1; }));
    // Twice the handler's 300 ms: a second refresh that had merely been put off until the first
    // ended would have been counted by now. It also leaves no refresh running for the step below.
    QTest::qWait(600);
    EXPECT_EQ(requests->load(), atStart + 1);

    model->setPhase(qs::RecordingPhase::recording()); // refreshed during a recording too
    delegate.becameActive();
    EXPECT_TRUE(apptest::waitUntil([&] { return requests->load() == atStart + 2; }));
}

TEST(AppDelegate, QuitWaitsForTheSaveAndCancelsTheExport)
{
    {
        DelegateFixture f;
        f.delegate->launch();
        // With nothing to wait for, quit is called inside requestQuit(), and the second request
        // does not call it again.
        f.delegate->requestQuit();
        f.delegate->requestQuit();
        EXPECT_EQ(f.quits, 1) << "idle: at once, once";
    }
    {
        DelegateFixture f;
        f.delegate->launch();
        f.record();
        // The slow stop holds the save open long enough to see that quit has not been called yet
        // and to send a second request into the wait.
        f.fixture.engine->stopDelayMs = 200;
        f.delegate->requestQuit();
        EXPECT_EQ(f.quits, 0);
        f.delegate->requestQuit(); // joins
        ASSERT_TRUE(apptest::waitUntil([&] { return f.quits == 1; }));
        EXPECT_EQ(f.fixture.engine->calls.back(), "stop");
        EXPECT_EQ(f.fixture.folders().size(), 1) << "the class is in the library";
    }
    {
        DelegateFixture f;
        f.delegate->launch();
        bool cancelled = false;
        f.model->setExportJob(qs::ExportJob{QUuid::createUuid(), "Saving the notes", 0.2});
        // Stands in for an export that ends only when asked: it looks for cancellation every 2 ms
        // and sets the flag on its way out. The flag being true once quit is seen shows that the
        // task was cancelled and not just abandoned.
        f.model->setExportTaskForTesting(qs::TaskHandle::start([&](qs::TaskHandle &task) -> QCoro::Task<void> {
            while (!task.isCancelled())
                co_await QCoro::sleepFor(std::chrono::milliseconds(2));
            cancelled = true;
        }));
        f.delegate->requestQuit();
        ASSERT_TRUE(apptest::waitUntil([&] { return f.quits == 1; }));
        EXPECT_TRUE(cancelled);
    }
}

TEST(AppDelegate, AHungSaveEndsAfterTheBound)
{
    DelegateFixture f(std::chrono::milliseconds(300));
    f.delegate->launch();
    f.record();
    // The stop takes a minute, so only the 300 ms bound can bring the quit within the 5 seconds
    // waited below.
    f.fixture.engine->stopDelayMs = 60'000;
    QElapsedTimer clock;
    clock.start();
    f.delegate->requestQuit();
    ASSERT_TRUE(apptest::waitUntil([&] { return f.quits == 1; }, 5000));
    EXPECT_LT(clock.elapsed(), 3000);
    // Gives a second quit the chance to show up after the bound has fired.
    QTest::qWait(50);
    EXPECT_EQ(f.quits, 1);
}

TEST(AppDelegate, FinishedWorkIsAnnounced)
{
    if (!haveSessionBus())
        GTEST_SKIP() << "no session bus (run inside scripts/test-env)";
    NotificationServer server({"body"});
    DelegateFixture f;
    f.delegate->launch();
    // The delegate fills these two hooks. Calling an empty std::function would throw, so the test
    // stops here if one is missing.
    ASSERT_TRUE(f.model->notesReady && f.model->reelsReady);
    f.model->notesReady("Trees");
    f.model->reelsReady("Trees");
    // The new id belongs to no lecture in the store, so there is no title to show and the text
    // falls back to "Your class".
    emit f.model->store()->lectureProcessingFinished(QUuid::createUuid());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.received.size() == 3; }, 5000));
    const QList<std::pair<QString, QString>> expected{
        {"Notes ready", "Trees: open Quillstead to read and export them."},
        {"Reels ready", "Trees: open Quillstead to watch them."},
        {"Notes and reels are ready", "Your class: your notes PDF and reels are waiting in Quillstead."},
    };
    EXPECT_EQ(server.received, expected);
}

TEST(DesktopEntry, IsValidAndHandlesSignInLinks)
{
    for (const QString &file : {QStringLiteral(QS_BINARY_DIR "/src/shell/app.quillstead.Quillstead.desktop"),
                                QStringLiteral(QS_BINARY_DIR "/src/shell/install/app.quillstead.Quillstead.desktop")}) {
        SCOPED_TRACE(file.toStdString());
        // The validator can print warnings and still exit with 0, so the output has to be empty as
        // well.
        const qstest::ProcessResult result = qstest::runProgram("desktop-file-validate", {file}, 30000);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE((result.out + result.err).trimmed().isEmpty()) << (result.out + result.err).toStdString();
        const QString text = QString::fromUtf8(qstest::readFile(file));
        // The newlines on both sides match a whole line, so a longer list or a commented-out entry
        // would not pass.
        EXPECT_TRUE(text.contains("\nMimeType=x-scheme-handler/quillstead;\n"));
        // %u makes the desktop pass the clicked link as one argument; without it the application
        // would start but never see the link.
        EXPECT_TRUE(text.contains(" %u\n"));
    }
}

} // namespace

#include "desktop_test.moc"
