#include "app_fakes.h"

#include "accounts/secret_store.h"
#include "server/test_server.h"
#include "support/locked_keyring.h"
#include "support/test_support.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

using namespace apptest;

// With the keyring holding the session locked (its unlock prompt unanswered),
// the GUI thread never waits: recording asks for sign-in and a refresh returns
// at once; once the keyring opens, the next refresh brings the account, and
// the model still goes at once, ending the reads that wait on the prompt.
TEST(AppKeyring, ALockedKeyringNeverHoldsUpTheModel)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the keyring of scripts/test-env";
    if (!qstest::insideOwnKeyring()) {
        const auto run = qstest::runInOwnKeyring(QStringLiteral("AppKeyring.ALockedKeyringNeverHoldsUpTheModel"));
        EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("[  PASSED  ] 1 test")) << run.out.toStdString();
        return;
    }
    const QString teacher = QStringLiteral("t@example.test");
    qstest::TestServer server;
    const QString service = QStringLiteral("app.quillstead.test.") + QUuid::createUuid().toString(QUuid::Id128);
    const QJsonObject remembered{{"at", qs::referenceSeconds(QDateTime::currentDateTimeUtc())},
                                 {"account", QJsonObject{{"email", teacher}, {"name", "Asha"}}}};
    qs::KeychainStore keyring(service);
    ASSERT_TRUE(keyring.write("session", server.signIn(teacher).toUtf8()));
    ASSERT_TRUE(keyring.write("account", QJsonDocument(remembered).toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(qstest::LoginKeyring::lock());

    RecordingFixture f;
    const QUrl url = server.url();
    f.accounts = qs::AccountClient([url] { return std::optional<QUrl>(url); },
                                   std::make_shared<qs::KeychainStore>(service), QStringLiteral("Test computer"));
    QElapsedTimer timer;
    timer.start();
    auto model = f.make();
    model->startRecording();
    auto refreshing = model->refreshAccount();
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(model->phase().is(qs::RecordingPhase::Kind::idle));
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->text, "Sign in to record a class.");
    EXPECT_EQ(model->sidebar(), qs::SidebarItem::settings);

    // The reads wait on the prompt; the event loop runs on meanwhile.
    QTest::qWait(500);
    ASSERT_TRUE(model->sessionReadTask());
    EXPECT_FALSE(model->sessionReadTask()->isFinished());
    EXPECT_FALSE(model->store()->account().isSignedIn());
    EXPECT_FALSE(model->hasSession());

    QString error;
    ASSERT_TRUE(qstest::LoginKeyring::unlock(&error)) << error.toStdString();
    QCoro::waitFor(model->refreshAccount());
    EXPECT_EQ(model->store()->account().email, std::optional<QString>(teacher));
    EXPECT_TRUE(model->hasSession());
    EXPECT_FALSE(model->requiresSignIn());

    timer.restart();
    model.reset();
    EXPECT_LT(timer.elapsed(), 2000) << "going waits on no prompt";
    QCoro::waitFor(std::move(refreshing));
}
