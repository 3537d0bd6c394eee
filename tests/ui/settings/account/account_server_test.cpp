/*
 * Takes one account from asking for a sign-in link to signing out, by clicks and keys in the
 * views, with a local test server and a real keyring behind them. RealAccount holds the server,
 * the keyring and a temporary folder and builds the AppModel on them. The gate, the card and the
 * panel share that model, so what is done in one has to show in the others. After an action that
 * needs the server the test waits for the model to change, then flushes the gates before reading
 * the views.
 */
#include "../account_fixture.h"

#include "accounts/secret_store.h"
#include "library/lecture_store.h"
#include "server/test_server.h"
#include "support/test_support.h"
#include "ui/kit/ink_text_field.h"
#include "ui/kit/link_button.h"
#include "ui/kit/scheduler.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/settings/account_card.h"
#include "ui/settings/account_panel.h"
#include "ui/settings/account_parts.h"
#include "ui/settings/sign_in_form.h"
#include "ui/settings/sign_in_gate.h"
#include "ui/settings/sign_in_parts.h"
#include "ui/settings/sign_in_screen.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUuid>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace accounttest;

namespace {

// The account client as the application makes it, but against the local test
// server and under a keyring service of its own, emptied at the end.
struct RealAccount {
    qstest::TestServer server;
    // The random part keeps runs apart: neither a parallel run nor entries left by an earlier one
    // can be read here.
    const QString service = QStringLiteral("app.quillstead.test.") + QUuid::createUuid().toString(QUuid::Id128);
    // Initialised from service, so it has to stay declared after it.
    std::shared_ptr<qs::KeychainStore> keyring = std::make_shared<qs::KeychainStore>(service);
    QTemporaryDir dir;

    // Writing nullopt removes an entry. This runs before the members are destroyed, so the keyring
    // is still there, and it also runs when a failed ASSERT leaves the test early.
    ~RealAccount()
    {
        for (const char *key : {"session", "account", "device"})
            keyring->write(QString::fromLatin1(key), std::nullopt);
    }

    // Builds a model whose session, if any, has already been read. The server and the temporary
    // folder stay with this object, so it has to outlive the model.
    std::unique_ptr<qs::AppModel> make()
    {
        auto settings = std::make_shared<QSettings>(dir.filePath("settings.ini"), QSettings::IniFormat);
        // Puts the library in the temporary folder too, away from the user's recordings.
        settings->setValue(qs::AppModel::Keys::outputFolder, dir.filePath("library"));
        qs::AppModel::Collaborators c;
        c.onboardingComplete = true;
        c.engine = std::make_shared<NullEngine>();
        c.defaults = settings;
        const QUrl url = server.url();
        // The address is captured by value, so the client's function does not refer back to this
        // object or to a local that is gone.
        c.accounts = qs::AccountClient([url] { return std::optional<QUrl>(url); }, keyring,
                                       QStringLiteral("Test computer"));
        // Fixed answers in place of the desktop: every permission granted, no sources and no
        // microphones, so no system dialog can hold up the test.
        c.environment = qs::CaptureEnvironment{
            .permission = [](qs::CapturePermission) { return qs::PermissionState::granted; },
            .request = [](qs::CapturePermission) -> QCoro::Task<bool> { co_return true; },
            .sources = []() -> QCoro::Task<QList<qs::CaptureSourceInfo>> { co_return QList<qs::CaptureSourceInfo>(); },
            .microphones = [] { return QList<qs::MicrophoneInfo>(); },
            .defaultMicrophoneID = [] { return std::optional<QString>(); },
        };
        qs::AppModel::Seams seams;
        // A fixed 7 GB, so that the space left on the machine's disk has no influence.
        seams.freeBytes = [](const QString &) { return std::optional<qint64>(7'000'000'000); };
        seams.levelMonitor = std::make_shared<NullMeter>();
        auto model = std::make_unique<qs::AppModel>(std::move(c), std::move(seams));
        // Reading the stored session is a task of its own. Without the wait the model could be
        // asked whether it requires a sign-in before it knows.
        QCoro::waitFor(qs::TaskHandle::wait(model->sessionReadTask()));
        return model;
    }
};

// Finds a button by its exact text; null if there is none, or if the match is no QPushButton.
QPushButton *boxButton(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton *>(b);
    return nullptr;
}

} // namespace

// A teacher asks for the mailed link, signs in, sees the account, renames and
// signs out, through the views, the real account client, the local server and
// the keyring.
TEST(AccountWithServer, SignInRenameAndSignOut)
{
    if (!qstest::insideTestEnv())
        GTEST_SKIP() << "needs the keyring of scripts/test-env";
    RealAccount real;
    auto model = real.make();
    ASSERT_TRUE(model->requiresSignIn());

    // Declared after the model and before the window: locals are destroyed in reverse, so the
    // widgets go first, while the scheduler and model they were given still exist.
    qs::ManualScheduler scheduler;
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    auto *gate = new qs::SignInGate(*model, scheduler);
    auto *card = new qs::AccountCard(*model, *model->store());
    auto *panel = new qs::AccountPanel(*model, *model->store(), scheduler);
    column->addWidget(gate, 1);
    column->addWidget(card);
    column->addWidget(panel);
    window.resize(1200, 1400);
    window.show();
    window.activateWindow();
    // Widgets get the keyboard focus only in an active window, so typing waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(card->view().state, qs::AccountCardView::State::signedOut);

    // The introduction, skipped with a click, then the form.
    ASSERT_TRUE(gate->showsIntro());
    QTest::mouseClick(gate->intro(), Qt::LeftButton);
    // Brings the gate up to date at once, so the next check does not depend on when the view would
    // have refreshed by itself.
    gate->gate()->flush();
    ASSERT_FALSE(gate->showsIntro());
    qs::SignInForm *form = gate->screen()->form();
    QTest::keyClicks(form->nameField(), QStringLiteral("Asha Verma"));
    QTest::keyClick(form->nameField(), Qt::Key_Return);
    // The spaces on both sides are deliberate: the label below has to show the address without
    // them.
    QTest::keyClicks(form->emailField(), QStringLiteral(" asha@example.test "));
    QTest::keyClick(form->emailField(), Qt::Key_Return);
    // qWaitFor runs the event loop, which the request to the server needs to make progress, and
    // gives up after 15 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->signIn().kind == qs::SignInState::Kind::sent; }, 15000));
    form->gate()->flush();
    EXPECT_TRUE(form->showsSentView());
    EXPECT_EQ(form->sentDetailLabel()->text(), "We sent a link to asha@example.test.");
    // The server keeps its mails where the test can read them, which is how the link gets from the
    // mail into the model.
    const QJsonArray mails = real.server.mailbox();
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(mails[0].toObject().value("name").toString(), "Asha Verma");

    // The mailed link comes back through the desktop.
    QCoro::waitFor(model->open(mails[0].toObject().value("link").toString()));
    ASSERT_TRUE(model->hasSession());
    EXPECT_TRUE(real.keyring->read("session").has_value()) << "the session is in the keyring";
    ASSERT_TRUE(model->toast());
    EXPECT_EQ(model->toast()->text, "Signed in as Asha Verma.");
    // The card and the panel have a gate each, so both are flushed before their labels are read.
    card->gate()->flush();
    panel->gate()->flush();
    EXPECT_EQ(card->nameLine()->text(), "Asha Verma");
    EXPECT_EQ(card->emailLine()->text(), "asha@example.test");
    EXPECT_EQ(panel->nameLine()->text(), "Asha Verma");
    EXPECT_EQ(panel->nameGroup()->field()->text(), "Asha Verma");

    // Renaming in the account settings reaches the server and the card.
    qs::NameGroup *group = panel->nameGroup();
    // The selection makes the typed text replace the old name instead of joining it. The space
    // typed at the end shows later whether the name was trimmed.
    group->field()->selectAll();
    QTest::keyClicks(group->field(), QStringLiteral("Asha Rani Verma "));
    ASSERT_TRUE(group->saveButton()->isEnabled());
    QTest::mouseClick(group->saveButton(), Qt::LeftButton);
    // Waits for the account in the store; the field shows the typed name already and would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->store()->account().name == QStringLiteral("Asha Rani Verma"); },
                                15000));
    EXPECT_EQ(model->toast()->text, "Name saved.");
    card->gate()->flush();
    panel->gate()->flush();
    EXPECT_EQ(card->nameLine()->text(), "Asha Rani Verma");
    // The initials come from the first two words; the first and last would give "AV".
    EXPECT_EQ(card->initials()->letters(), "AR");
    EXPECT_EQ(group->field()->text(), "Asha Rani Verma") << "the saved name, trimmed by the model";
    // The field and the saved name are equal again, so there is nothing left to save.
    EXPECT_FALSE(group->saveButton()->isEnabled());

    // Signing out from the card, through its confirmation.
    QTest::mouseClick(card->signOutButton(), Qt::LeftButton);
    // The click has returned while the box is open, so the confirmation must not block in a loop
    // of its own.
    QMessageBox *box = card->confirmation()->box();
    ASSERT_TRUE(box);
    boxButton(box, "Sign out")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->store()->account().isSignedIn(); }, 15000));
    EXPECT_FALSE(model->hasSession());
    EXPECT_FALSE(real.keyring->read("session").has_value()) << "the keyring forgot the session";
    // Signing out is not only local: the server is told, and exactly once.
    EXPECT_EQ(real.server.requests("v1/auth/signout").size(), 1);
    card->gate()->flush();
    panel->gate()->flush();
    EXPECT_EQ(card->stateLine()->text(), "Not signed in");
    EXPECT_EQ(panel->body(), qs::AccountPanelBody::signInPanel);
    // The panel starts again at the form, not at the view for a link already sent.
    EXPECT_EQ(panel->signInPanel()->body(), qs::SignInPanelBody::form);
}
