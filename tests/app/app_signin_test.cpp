/*
 * Tests signing in by mailed link against a local test server. A model first asks for a link,
 * which leaves an open request on this computer; open() then trades the token in the link for a
 * session, and only while that request stands and no session exists. The server's count of
 * exchange requests shows whether a link was acted on or ignored. Further tests follow the session
 * afterwards: names written into lecture folders, refreshing, working offline, signing out, and
 * keeping secrets in a keyring or only in memory.
 */
#include "app_fakes.h"

#include "library/lecture_folders.h"
#include "server/test_server.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace apptest;
using qs::AppModel;
using qs::SignInState;

namespace {

const QString teacher = QStringLiteral("t@example.test");

// An app model whose account client talks to the local test server and keeps
// its secrets in memory, or where a test puts them.
struct SignInFixture {
    // Declared first and so destroyed last: the server outlives the account client held by the
    // recording fixture.
    qstest::TestServer server;
    RecordingFixture f;
    // A test that wants another store must replace this before calling make(), which hands the
    // pointer to the account client.
    std::shared_ptr<qs::SecretStore> secrets = std::make_shared<qs::MemoryStore>();
    // Shared with the clock function given to the client, so a test can move the date after the
    // model is made. The age of a link request follows the recording fixture's clock instead.
    std::shared_ptr<qint64> daysLater = std::make_shared<qint64>(0); // the account client's clock

    std::unique_ptr<AppModel> make(bool live = true)
    {
        // The URL and the shared day counter are copied into the client's functions, so these do
        // not refer back to this fixture. The client has to be in place before f.make() builds the
        // model.
        const QUrl url = server.url();
        const auto days = daysLater;
        f.accounts = qs::AccountClient([url] { return std::optional<QUrl>(url); }, secrets,
                                       QStringLiteral("Test computer"), qs::AccountClient::defaultSend(),
                                       [days] { return QDateTime::currentDateTimeUtc().addDays(*days); });
        return f.make(live);
    }

    // Asks for a link through the model and answers the mailed one.
    QString requestLink(AppModel &model, const QString &name = QStringLiteral("Asha"))
    {
        // waitFor() runs the event loop until the coroutine is done, so the mail has reached the
        // server's mailbox before the token is read. If nothing was mailed, the answer is an empty
        // string.
        QCoro::waitFor(model.sendSignInLink(teacher, name));
        const auto token = server.lastToken(teacher);
        return token ? QStringLiteral("quillstead://signin?token=") + *token : QString();
    }

    // Counts exchange requests that reached the server, refused ones included, so 0 means that the
    // model did not even try.
    int exchanges() const { return int(server.requests(QStringLiteral("v1/auth/exchange")).size()); }
};

// A lecture folder in the library recorded by creator.
QString addLecture(const QString &library, const QString &title, const std::optional<qs::Creator> &creator, int minute)
{
    // The start time names the day and, through minute, a different moment for each lecture, so
    // that several can be made in one library.
    const QString folder =
        qs::LectureFolders::create(library, QDateTime(QDate(2026, 12, 1), QTime(9, minute), Qt::UTC));
    qs::LectureMeta meta(QUuid::createUuid(), title, QDateTime(QDate(2026, 12, 1), QTime(9, minute), Qt::UTC), 120,
                         qs::LectureMeta::State::recorded, qs::CaptionScript::hinglish, "Main", false, creator);
    qs::LectureFolders::write(meta, folder);
    // The movie is a few bytes of text; these tests look at the metadata and do not play it.
    qstest::writeFile(QDir(folder).filePath(qs::LectureFolders::movieName), "movie");
    return folder;
}

} // namespace

TEST(AppSignIn, ARequestedLinkSignsInAndTheLibraryOpens)
{
    SignInFixture s;
    auto model = s.make();
    EXPECT_TRUE(model->requiresSignIn());

    // Recording is refused before sign-in, and the refusal leads the user to the place where
    // signing in is done: the account tab of the settings.
    model->startRecording();
    EXPECT_TRUE(model->phase().is(qs::RecordingPhase::Kind::idle));
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->text, "Sign in to record a class.");
    EXPECT_EQ(model->toast()->kind, qs::ToastKind::info);
    EXPECT_EQ(model->sidebar(), qs::SidebarItem::settings);
    EXPECT_EQ(model->settingsTab(), qs::SettingsTab::account);

    // Spaces and tabs around the address and the name are dropped before sending, so both the
    // state and the mail show the bare values.
    QCoro::waitFor(model->sendSignInLink(QStringLiteral("  ") + teacher + QStringLiteral("\t"), QStringLiteral(" Asha ")));
    EXPECT_EQ(model->signIn(), SignInState::sent(teacher));
    const QJsonArray mails = s.server.mailbox();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].toObject().value("email").toString(), teacher);
    EXPECT_EQ(mails[0].toObject().value("name").toString(), "Asha");
    EXPECT_TRUE(model->hasOpenLinkRequest());

    QCoro::waitFor(model->open(mails[0].toObject().value("link").toString()));
    EXPECT_EQ(model->signIn(), SignInState::idle());
    EXPECT_TRUE(model->hasSession());
    EXPECT_FALSE(model->requiresSignIn());
    EXPECT_EQ(model->store()->account().email, std::optional<QString>(teacher));
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->text, "Signed in as Asha.");
    EXPECT_EQ(model->toast()->kind, qs::ToastKind::success);
    EXPECT_EQ(model->sidebar(), qs::SidebarItem::library) << "sign-in was required";
    EXPECT_FALSE(model->hasOpenLinkRequest()) << "a link request is answered once";
}

// Links that must change nothing: no state, no message, no exchange.
TEST(AppSignIn, LinksThatAreIgnored)
{
    struct Row {
        const char *name;
        std::function<QString(SignInFixture &, AppModel &)> prepare; // answers the link to open
    };
    const Row rows[] = {
        {"no link request made here",
         [](SignInFixture &s, AppModel &) {
             // A second client with its own store asks the same server for a link. The token is
             // good, but this model has made no request, and that alone must stop it.
             qs::AccountClient other([u = s.server.url()] { return std::optional<QUrl>(u); },
                                     std::make_shared<qs::MemoryStore>(), "Elsewhere");
             other.requestLink(teacher, "Asha");
             return "quillstead://signin?token=" + *s.server.lastToken(teacher);
         }},
        {"the request is over an hour old",
         [](SignInFixture &s, AppModel &m) {
             const QString link = s.requestLink(m);
             // One second past the hour. Only the model's clock moves; the server still considers
             // the token as fresh as before.
             s.f.clock->now = s.f.clock->now.addSecs(3601);
             return link;
         }},
        {"capitalised scheme",
         [](SignInFixture &s, AppModel &m) { return s.requestLink(m).replace("quillstead:", "Quillstead:"); }},
        {"capitalised host",
         [](SignInFixture &s, AppModel &m) { return s.requestLink(m).replace("//signin", "//Signin"); }},
        {"another host",
         [](SignInFixture &s, AppModel &m) { return s.requestLink(m).replace("//signin", "//signin.evil"); }},
        {"first token item without a value",
         [](SignInFixture &s, AppModel &m) {
             // Gives a query with two token items, the first without a value and the second with
             // the real token. The first one decides, so the link is ignored. A token with an
             // equals sign and nothing after it is treated differently, as
             // AnEmptyTokenIsTriedAndItsFailureShown checks.
             return s.requestLink(m).replace("?token=", "?token&token=");
         }},
        {"no token at all", [](SignInFixture &s, AppModel &m) {
             // The request is made all the same, so that the missing token is the only reason left
             // for ignoring the link.
             s.requestLink(m);
             return QStringLiteral("quillstead://signin?code=1");
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh server and model for each row, so that no request or exchange carries over to
        // the next.
        SignInFixture s;
        auto model = s.make();
        const QString link = row.prepare(s, *model);
        // Taken after the row's preparation, because asking for a link already changes the sign-in
        // state.
        const SignInState before = model->signIn();
        const int attention = model->attention();
        const auto sidebar = model->sidebar();
        QCoro::waitFor(model->open(link));
        EXPECT_EQ(s.exchanges(), 0);
        EXPECT_EQ(model->signIn(), before);
        EXPECT_EQ(model->attention(), attention);
        EXPECT_EQ(model->sidebar(), sidebar);
        EXPECT_FALSE(model->hasSession());
    }
}

TEST(AppSignIn, ASecondLinkNeverReplacesTheSession)
{
    SignInFixture s;
    auto model = s.make();
    QCoro::waitFor(model->open(s.requestLink(*model)));
    ASSERT_TRUE(model->hasSession());
    // Kept to compare with at the end: an ignored link must leave the very same session, not an
    // equal sign-in under a new one.
    const auto session = model->accounts()->access()->session;

    // The same link again, and a fresh link asked for while signed in.
    const QString again = "quillstead://signin?token=" + *s.server.lastToken(teacher);
    QCoro::waitFor(model->open(again));
    // This request is made while signed in and yields a new token, yet opening it causes no second
    // exchange.
    QCoro::waitFor(model->open(s.requestLink(*model, "Other")));
    EXPECT_EQ(s.exchanges(), 1);
    EXPECT_EQ(model->accounts()->access()->session, session);
}

TEST(AppSignIn, OneLinkAtATime)
{
    SignInFixture s;
    auto model = s.make();
    const QString link = s.requestLink(*model);
    // The delay of 300 ms keeps the first exchange under way while the same link is opened again.
    s.server.script({.path = "v1/auth/exchange", .status = 200, .body = {}, .json = std::nullopt, .delayMs = 300,
                     .drop = false, .times = 1});
    // A QCoro task starts running when it is called, not when it is awaited, so both openings are
    // under way before the first waitFor(). The second must see that one is already in progress.
    auto first = model->open(link);
    auto second = model->open(link);
    QCoro::waitFor(std::move(second));
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(s.exchanges(), 1);
}

TEST(AppSignIn, AnEmptyTokenIsTriedAndItsFailureShown)
{
    SignInFixture s;
    auto model = s.make();
    s.requestLink(*model);
    // An empty value still counts as a token: it is sent to the server, and the refusal is shown,
    // unlike the links that are ignored in silence.
    QCoro::waitFor(model->open("quillstead://signin?token="));
    EXPECT_EQ(s.exchanges(), 1);
    EXPECT_EQ(model->signIn().kind, SignInState::Kind::failed);
    EXPECT_FALSE(model->signIn().text.isEmpty());
    // The request is spent: the mailed link no longer signs in.
    EXPECT_FALSE(model->hasOpenLinkRequest());
    // This is the good token from the mail. The failed attempt has used up the request, so the
    // count of exchanges stays at 1; the user has to ask for a new link.
    QCoro::waitFor(model->open("quillstead://signin?token=" + *s.server.lastToken(teacher)));
    EXPECT_EQ(s.exchanges(), 1);
    EXPECT_FALSE(model->hasSession());
}

TEST(AppSignIn, SigningOutSpendsAnOpenLinkRequest)
{
    SignInFixture s;
    auto model = s.make();
    const QString link = s.requestLink(*model);
    ASSERT_TRUE(model->hasOpenLinkRequest());
    // Nobody is signed in yet. Signing out must still remove the pending request, from the
    // settings as well, or the mailed link could sign in afterwards.
    QCoro::waitFor(model->signOut());
    EXPECT_FALSE(model->hasOpenLinkRequest());
    EXPECT_FALSE(s.f.settings->contains(AppModel::signInRequestKey));
    QCoro::waitFor(model->open(link));
    EXPECT_EQ(s.exchanges(), 0);
    EXPECT_EQ(model->signIn(), SignInState::idle());
}

// With the keyring of scripts/test-env the sign-in is kept; in a child process
// whose session bus does not exist it lasts only while the app runs, and the
// model says so.
TEST(AppSignIn, WithoutAKeyringTheSignInIsSaidToLastOnlyThisRun)
{
    // This test runs in two roles: the parent with a keyring, and the child it starts without a
    // session bus. The child must not be skipped for lacking the test environment.
    const bool withoutBus = qstest::withoutSessionBus();
    if (!withoutBus && !qstest::insideTestEnv())
        GTEST_SKIP() << "needs the keyring of scripts/test-env";
    SignInFixture s;
    // A new service name for each run keeps entries left in the keyring by another run out of this
    // one.
    const QString service = "app.quillstead.test." + QUuid::createUuid().toString(QUuid::WithoutBraces);
    s.secrets = std::make_shared<qs::KeychainStore>(service);
    auto model = s.make();
    // Before anything is signed in, the model gives no warning in either role; the lack of a
    // keyring shows only after the sign-in below.
    EXPECT_FALSE(model->deviceIDChangesEachLaunch());
    EXPECT_EQ(model->keyringNotice(), std::nullopt);
    QCoro::waitFor(model->open(s.requestLink(*model)));
    ASSERT_TRUE(model->hasSession());
    ASSERT_TRUE(model->toast());
    if (withoutBus) {
        EXPECT_EQ(model->toast()->text,
                  "Signed in as Asha until Quillstead quits: this computer has no keyring to keep the sign-in.");
        EXPECT_EQ(model->toast()->kind, qs::ToastKind::info);
        EXPECT_TRUE(model->deviceIDChangesEachLaunch());
        EXPECT_EQ(model->keyringNotice(), AppModel::noKeyringNotice);
        // Ends the child's part here. Going on would make it start a child of its own.
        return;
    }
    EXPECT_EQ(model->toast()->text, "Signed in as Asha.");
    EXPECT_EQ(model->toast()->kind, qs::ToastKind::success);
    EXPECT_FALSE(model->deviceIDChangesEachLaunch());
    EXPECT_EQ(model->keyringNotice(), std::nullopt);
    // Signing out leaves the device entry behind, so it is removed separately by writing no value;
    // otherwise each run would leave one in the keyring.
    QCoro::waitFor(model->signOut());
    qs::KeychainStore(service).write(QStringLiteral("device"), std::nullopt);

    // The name must match this test's own suite and name, and has to be changed along with them.
    const qstest::ProcessResult child = qstest::rerunWithoutSessionBus(
        QStringLiteral("AppSignIn.WithoutAKeyringTheSignInIsSaidToLastOnlyThisRun"), 60000);
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.exitCode, 0) << child.out.toStdString();
    // GoogleTest also exits with 0 when the test was skipped, so the exit code is not enough: the
    // output must say that one test passed.
    EXPECT_TRUE(child.out.contains("[  PASSED  ] 1 test")) << child.out.toStdString();
}

TEST(AppSignIn, InSampleModeALinkShowsTheAccountButSignsNothingIn)
{
    SignInFixture s;
    auto model = s.make();
    // The link is asked for before sample data is switched on, so there is a genuine open request
    // that would sign in outside sample mode.
    const QString link = s.requestLink(*model);
    model->setShowsSampleData(true);
    const SignInState before = model->signIn();
    QCoro::waitFor(model->open(link));
    EXPECT_EQ(model->sidebar(), qs::SidebarItem::settings);
    EXPECT_EQ(model->settingsTab(), qs::SettingsTab::account);
    EXPECT_EQ(model->signIn(), before);
    EXPECT_EQ(s.exchanges(), 0);
    EXPECT_FALSE(model->requiresSignIn());
}

TEST(AppSignIn, LinkRequestsAndTheirFailures)
{
    struct Case {
        const char *name;
        QString email;
        std::optional<SignInState> state; // none: unchanged
        int requests;
    };
    // Only the first address is stopped by the model, with nothing sent and the state unchanged. A
    // line break, unlike spaces and tabs, is not trimmed and goes along with the address. The last
    // one does reach the server, hence its count of 1.
    const Case cases[] = {
        {"only spaces", "   ", std::nullopt, 0},
        {"a trailing line break is sent", teacher + "\n", SignInState::sent(teacher + "\n"), 1},
        {"not an address", "nobody", SignInState::failed("That doesn't look like an email address."), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SignInFixture s;
        auto model = s.make();
        QCoro::waitFor(model->sendSignInLink(c.email, {}));
        // Each case has a new model, whose state is idle, so "unchanged" can be checked as idle.
        EXPECT_EQ(model->signIn(), c.state.value_or(SignInState::idle()));
        EXPECT_EQ(s.server.requests("v1/auth/request").size(), c.requests);
    }

    SignInFixture s;
    auto model = s.make();
    // The text shown to the user comes from the message inside the error's detail object, even for
    // a status of 500.
    s.server.script({.path = "v1/auth/request", .status = 500, .body = {}, .json = QJsonObject{{"detail", QJsonObject{{"code", "busy"}, {"message", "Try again soon."}}}}});
    QCoro::waitFor(model->sendSignInLink(teacher, {}));
    EXPECT_EQ(model->signIn(), SignInState::failed("Try again soon."));
    // A request that failed opens nothing, so no later link can be answered on the strength of it.
    EXPECT_FALSE(model->hasOpenLinkRequest());
}

TEST(AppSignIn, RefreshNameChangeClaimAndSignOut)
{
    SignInFixture s;
    auto model = s.make();
    // Four kinds of creator: this address with an outdated name, this address without a name,
    // another address, and none. Signing in may rewrite only the first two, since ownership goes
    // by the address.
    const QString mine = addLecture(s.f.library, "Mine", qs::Creator(QStringLiteral("Old"), teacher), 1);
    const QString unnamed = addLecture(s.f.library, "Unnamed", qs::Creator(std::nullopt, teacher), 2);
    const QString theirs = addLecture(s.f.library, "Theirs", qs::Creator(QStringLiteral("Ravi"), "r@example.test"), 3);
    const QString nobody = addLecture(s.f.library, "Nobody", std::nullopt, 4);
    // The folders were written after the model was made, so it has to read the library again to
    // know them.
    model->reloadLibrary();
    QCoro::waitFor(model->open(s.requestLink(*model)));
    ASSERT_TRUE(model->hasSession());

    EXPECT_EQ(qs::LectureFolders::meta(mine)->creator, qs::Creator(QStringLiteral("Asha"), teacher));
    EXPECT_EQ(qs::LectureFolders::meta(unnamed)->creator, qs::Creator(QStringLiteral("Asha"), teacher));
    EXPECT_EQ(qs::LectureFolders::meta(theirs)->creator, qs::Creator(QStringLiteral("Ravi"), "r@example.test"));
    EXPECT_FALSE(qs::LectureFolders::meta(nobody)->creator);

    // The trailing line break does not survive: the folder checked below holds the plain name.
    EXPECT_TRUE(QCoro::waitFor(model->setName(QStringLiteral("Asha Rao\n"))));
    EXPECT_EQ(model->toast()->text, "Name saved.");
    EXPECT_EQ(qs::LectureFolders::meta(mine)->creator, qs::Creator(QStringLiteral("Asha Rao"), teacher));

    s.server.script({.path = "v1/profile", .status = 422, .body = {},
                     .json = QJsonObject{{"detail", QJsonObject{{"code", "invalid_request"}, {"message", "Too long."}}}}});
    // 61 letters is one more than allowed. The toast has the app's own wording, not the "Too
    // long." scripted for the server.
    EXPECT_FALSE(QCoro::waitFor(model->setName(QString(61, QLatin1Char('a')))));
    EXPECT_EQ(model->toast()->text, "Use up to 60 letters for your name.");
    EXPECT_EQ(model->toast()->kind, qs::ToastKind::error);

    const QUuid nobodyID = qs::LectureFolders::meta(nobody)->id;
    // Claiming puts the current name and address on a lecture without a creator.
    model->claim(nobodyID);
    EXPECT_EQ(qs::LectureFolders::meta(nobody)->creator, qs::Creator(QStringLiteral("Asha Rao"), teacher));
    const QUuid theirsID = qs::LectureFolders::meta(theirs)->id;
    // A lecture that already has a creator is left as it is, even when claimed by its ID.
    model->claim(theirsID);
    EXPECT_EQ(qs::LectureFolders::meta(theirs)->creator, qs::Creator(QStringLiteral("Ravi"), "r@example.test"));

    // The server ends the session: one toast, signed out.
    s.server.reset();
    // The spy starts here so that the toasts from the steps above are not counted.
    QSignalSpy toasts(model.get(), &AppModel::toastChanged);
    QCoro::waitFor(model->refreshAccount());
    ASSERT_EQ(toasts.count(), 1);
    EXPECT_EQ(model->toast()->text, "You were signed out on this computer. Sign in again to continue.");
    EXPECT_FALSE(model->store()->account().isSignedIn());
    EXPECT_TRUE(model->requiresSignIn());

    // Signing out once more, with the session already gone, must end in the same idle state.
    QCoro::waitFor(model->signOut());
    EXPECT_EQ(model->signIn(), SignInState::idle());
    EXPECT_FALSE(model->store()->account().isSignedIn());
}

// A name the class folders cannot take is an error, never "Name saved.".
TEST(AppSignIn, ANameThatCannotBeWrittenIsReported)
{
    SignInFixture s;
    auto model = s.make();
    const QString mine = addLecture(s.f.library, "Mine", qs::Creator(QStringLiteral("Old"), teacher), 1);
    const QString nobody = addLecture(s.f.library, "Nobody", std::nullopt, 2);
    model->reloadLibrary();
    QCoro::waitFor(model->open(s.requestLink(*model)));
    ASSERT_TRUE(model->hasSession());
    // The raw bytes are kept, not the parsed metadata, so that a partly written or emptied file
    // would be noticed.
    const QByteArray mineBefore = qstest::readFile(QDir(mine).filePath("meta.json"));
    const QByteArray nobodyBefore = qstest::readFile(QDir(nobody).filePath("meta.json"));

    {
        // Writing the metadata fails while this object lives. The inner block ends that before the
        // checks, which then read the files under normal conditions.
        const qstest::NoFileGrowth full;
        model->claim(qs::LectureFolders::meta(nobody)->id);
    }
    EXPECT_EQ(model->toast()->text, "Your name couldn't be saved with “Nobody”.");
    EXPECT_EQ(model->toast()->kind, qs::ToastKind::error);
    EXPECT_EQ(qstest::readFile(QDir(nobody).filePath("meta.json")), nobodyBefore);

    // Declared outside the block so that the result is still there once writing works again.
    bool renamed = false;
    {
        const qstest::NoFileGrowth full;
        renamed = QCoro::waitFor(model->setName(QStringLiteral("Asha Rao")));
    }
    EXPECT_TRUE(renamed); // the server took it
    // Only "Mine" is named. The claim on "Nobody" failed above, so that lecture still has no
    // creator whose name could be changed.
    EXPECT_EQ(model->toast()->text, "Your name couldn't be saved with “Mine”.");
    EXPECT_EQ(model->toast()->kind, qs::ToastKind::error);
    EXPECT_EQ(qstest::readFile(QDir(mine).filePath("meta.json")), mineBefore);
}

TEST(AppSignIn, ARefreshWhileOfflineShowsTheRememberedAccountForFourteenDays)
{
    // One day on either side of the limit: after 13 days the remembered account still shows, after
    // 15 it does not. The session itself stays in both cases.
    for (qint64 days : {13, 15}) {
        SCOPED_TRACE(days);
        SignInFixture s;
        auto model = s.make();
        QCoro::waitFor(model->open(s.requestLink(*model)));
        ASSERT_TRUE(model->hasSession());
        *s.daysLater = days;
        // Drops the connection twice, so that a single repeated attempt would fail as well. The
        // clock has moved by now, but the account was remembered at sign-in, on day 0.
        s.server.script({.path = "v1/account", .status = 200, .body = {}, .json = std::nullopt, .delayMs = 0,
                         .drop = true, .times = 2});
        QSignalSpy toasts(model.get(), &AppModel::toastChanged);
        QCoro::waitFor(model->refreshAccount());
        // Being offline is no reason to disturb the user: the refresh fails without a toast,
        // whether or not the account is still shown.
        EXPECT_EQ(toasts.count(), 0);
        EXPECT_EQ(model->store()->account().isSignedIn(), days < 14);
        EXPECT_TRUE(model->hasSession()) << "an unreachable server ends no session";

        // Signing out while offline still signs out here.
        s.server.script({.path = "v1/auth/signout", .status = 200, .body = {}, .json = std::nullopt, .delayMs = 0,
                         .drop = true, .times = 2});
        QCoro::waitFor(model->signOut());
        EXPECT_FALSE(model->hasSession());
        EXPECT_EQ(model->signIn(), SignInState::idle());
    }
}

// The harness's road: a link request, then the mailed link handed over as the
// desktop would, each in its own process, with the session in the real keyring.
TEST(AppSignIn, HarnessOpensTheMailedLinkOnlyAfterARequest)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the keyring of scripts/test-env";
    qstest::TestServer server;
    QTemporaryDir dir;
    // Settings file and keyring service are both named after the device. Processes given the same
    // name share their state and act as one computer, which is how a request made in one is known
    // to the next.
    const auto options = [&](const QString &device) {
        return QStringList{"--settings", dir.filePath(device + ".ini"), "--server", server.url().toString(),
                           "--keyring", "app.quillstead.test." + device};
    };
    const QString device = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto qsdev = [&](QStringList args, const QString &on) {
        return qstest::runQsdev(args + options(on), 30000);
    };
    // Gives the newest token mailed to the address, whichever device asked for it, so the result
    // changes with each request.
    const auto link = [&] { return "quillstead://signin?token=" + *server.lastToken(teacher); };

    // No request from this device: the link of another device's request is ignored.
    server.signIn(teacher);
    auto result = qsdev({"open-url", link()}, device);
    // An ignored link is no error for the harness; it exits with 0, and only its output tells.
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("The link was ignored")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("account: (signed out)"));

    result = qsdev({"request-link", "--email", teacher, "--name", "Asha"}, device);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("A sign-in link was sent to " + teacher.toUtf8()));
    // Kept now, because link() will answer with another token after the next request.
    const QString mailed = link();
    // Scheme and host are compared with their case. Ignoring these links does not use up the
    // request, so the proper link still works below.
    for (const QString &wrong : {QString(mailed).replace("quillstead:", "QUILLSTEAD:"),
                                 QString(mailed).replace("//signin", "//SIGNIN")}) {
        result = qsdev({"open-url", wrong}, device);
        EXPECT_TRUE(result.out.contains("The link was ignored")) << wrong.toStdString();
    }
    EXPECT_EQ(server.requests("v1/auth/exchange").size(), 1) << "only the harness's own sign-in above";

    result = qsdev({"open-url", mailed}, device);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("Signed in as Asha.")) << result.out.toStdString();
    EXPECT_TRUE(result.out.contains("account: " + teacher.toUtf8()));

    // Signed in: neither the same link nor a fresh one replaces the session.
    result = qsdev({"request-link", "--email", teacher}, device);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    result = qsdev({"open-url", link()}, device);
    EXPECT_TRUE(result.out.contains("The link was ignored")) << result.out.toStdString();
    // One exchange from the server's own sign-in at the start and one from the mailed link; the
    // fresh link opened while signed in adds none.
    EXPECT_EQ(server.requests("v1/auth/exchange").size(), 2);
}
