/*
 * Runs the developer command-line program as a separate process against a test server and checks
 * its output, its exit codes and what it leaves in the keyring. Successive commands share no
 * memory, so the session can carry over only through storage outside the process. The long test
 * therefore depends on its order: request a link, sign in with the token, show, rename, sign out.
 * The other two cover a forbidden server address and a keyring that stays locked.
 */
#include "accounts/secret_store.h"
#include "qt_print.h"
#include "server/test_server.h"
#include "support/locked_keyring.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QUuid>

using qstest::runProgram;
using qstest::runQsdev;

namespace {

// Reads the keyring through secret-tool and not through the project's own store, so a mistake in
// that store cannot hide itself from these checks.
qstest::ProcessResult lookupSecret(const QString &account)
{
    return runProgram(QStringLiteral("secret-tool"),
                      {QStringLiteral("lookup"), QStringLiteral("service"), QStringLiteral("app.quillstead.Quillstead"),
                       QStringLiteral("account"), account},
                      10000);
}

} // namespace

// The whole sign-in road through the developer harness, with the session in the real keyring.
TEST(QsdevAccount, SignsInShowsRenamesAndSignsOut)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the keyring of scripts/test-env";
    qstest::TestServer server;
    const QString url = server.url().toString();
    // Each prepend goes to the front, so the arguments are added in reverse: "show" becomes
    // "account --server <url> show".
    const auto qsdev = [&](QStringList args) {
        args.prepend(url);
        args.prepend(QStringLiteral("--server"));
        args.prepend(QStringLiteral("account"));
        return runQsdev(args, 30000);
    };

    // Nobody has signed in yet, so the command must fail with 1 and a hint. The same check at the
    // end shows that signing out returns to this state.
    auto result = qsdev({QStringLiteral("show")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("Sign in first.")) << result.err.toStdString();

    result = qsdev({QStringLiteral("request-link"), QStringLiteral("--email"), QStringLiteral("t@example.test")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The test server hands over the token it issued for this address, which stands in for opening
    // the mailed link.
    const std::optional<QString> token = server.lastToken(QStringLiteral("t@example.test"));
    ASSERT_TRUE(token);

    result = qsdev({QStringLiteral("sign-in"), QStringLiteral("--token"), *token});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("email: t@example.test")) << result.out.toStdString();

    const auto session = lookupSecret(QStringLiteral("session"));
    EXPECT_EQ(session.exitCode, 0);
    EXPECT_FALSE(session.out.isEmpty());

    result = qsdev({QStringLiteral("show")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("email: t@example.test"));
    EXPECT_TRUE(result.out.contains("name: (none)"));
    // Takes the newest account request, the one made by the show command just above. Its bearer
    // value must equal the stored secret byte for byte, so even a stray newline would fail.
    const QJsonObject headers = server.requests(QStringLiteral("v1/account")).last().toObject().value("headers").toObject();
    EXPECT_EQ(headers.value("authorization").toString().toUtf8(), "Bearer " + session.out);

    result = qsdev({QStringLiteral("set-name"), QStringLiteral("Test Name")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    result = qsdev({QStringLiteral("show")});
    EXPECT_TRUE(result.out.contains("name: Test Name")) << result.out.toStdString();

    result = qsdev({QStringLiteral("sign-out")});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(server.requests(QStringLiteral("v1/auth/signout")).size(), 1);
    // Signing out removes the session and account entries. The device entry has to survive.
    const auto gone = lookupSecret(QStringLiteral("session"));
    EXPECT_NE(gone.exitCode, 0);
    EXPECT_TRUE(gone.out.isEmpty());
    EXPECT_TRUE(lookupSecret(QStringLiteral("account")).out.isEmpty());
    EXPECT_FALSE(lookupSecret(QStringLiteral("device")).out.isEmpty()) << "the device identifier stays";

    result = qsdev({QStringLiteral("show")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains("Sign in first."));
}

TEST(QsdevAccount, RefusesPlainHttpToAnotherHost)
{
    const auto result = runQsdev({QStringLiteral("account"), QStringLiteral("--server"),
                                  QStringLiteral("http://api.quillstead.app/"), QStringLiteral("show")},
                                 30000);
    // Exit code 2 sets a rejected address apart from the 1 returned when nobody is signed in.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_TRUE(result.err.contains("must be https"));
}

// With the keyring locked and its prompt unanswered, the harness waits, and
// ends on SIGTERM.
TEST(QsdevAccount, ALockedKeyringStillEndsOnSigterm)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the keyring of scripts/test-env";
    // The outer run only starts this same test again in a keyring of its own, so locking does not
    // disturb other tests. Everything after this block runs in that inner process.
    if (!qstest::insideOwnKeyring()) {
        const auto run = qstest::runInOwnKeyring(QStringLiteral("QsdevAccount.ALockedKeyringStillEndsOnSigterm"));
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        // A skipped test also exits with 0, so the output must confirm that one test really
        // passed.
        EXPECT_TRUE(run.out.contains("[  PASSED  ] 1 test")) << run.out.toStdString();
        return;
    }
    qstest::TestServer server;
    const QString service = QStringLiteral("app.quillstead.test.") + QUuid::createUuid().toString(QUuid::Id128);
    // The session has to be written before the keyring is locked, so that the program has an item
    // to wait for. The random service name keeps it apart from other entries.
    ASSERT_TRUE(qs::KeychainStore(service).write(QStringLiteral("session"), server.signIn().toUtf8()));
    ASSERT_TRUE(qstest::LoginKeyring::lock());

    // Started directly because the test needs the process still running in order to signal it.
    QProcess qsdev;
    qsdev.start(QStringLiteral(QS_QSDEV), {QStringLiteral("account"), QStringLiteral("--server"),
                                           server.url().toString(), QStringLiteral("--keyring"), service,
                                           QStringLiteral("show")});
    ASSERT_TRUE(qsdev.waitForStarted());
    // False means the process was still alive after a second, which is the state the signal has to
    // interrupt.
    EXPECT_FALSE(qsdev.waitForFinished(1000)) << "it waits on the keyring";
    qsdev.terminate();
    ASSERT_TRUE(qsdev.waitForFinished(3000)) << "SIGTERM is not ignored";
    // The code 130 comes from the program's own exit; a process killed outright by the signal
    // would not report it.
    EXPECT_EQ(qsdev.exitCode(), 130) << qsdev.readAllStandardError().toStdString();
    // The wait was for the session, so no account request may have gone out before it was read.
    EXPECT_TRUE(server.requests(QStringLiteral("v1/account")).isEmpty());
}
