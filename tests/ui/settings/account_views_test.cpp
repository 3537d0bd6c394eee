/*
 * Exercises the account card and the account panel as real widgets over a model from
 * AccountFixture. A test changes the account in the store, or clicks a button and lets the model
 * talk to the scripted server, then flushes the widget's gate and reads its labels and buttons.
 * Where a request is involved, it first waits for the model or store to reach the new state, since
 * the reply arrives through the event loop. Models are declared before the widgets that refer to
 * them, so the widgets are destroyed first.
 */
#include "account_fixture.h"

#include "library/lecture_store.h"
#include "ui/kit/ink_text_field.h"
#include "ui/kit/link_button.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/scheduler.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/settings/account_card.h"
#include "ui/settings/account_panel.h"
#include "ui/settings/account_parts.h"

#include <QAccessible>
#include <QApplication>
#include <QJsonDocument>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace accounttest;
using qs::Account;
using qs::AccountCard;
using qs::AccountPanel;

namespace {

// Passing nullopt gives an account that has an address and no name.
Account named(const QString &email, std::optional<QString> name)
{
    Account a(email);
    a.name = std::move(name);
    return a;
}

// The panes take the scheduler; the account views start no timers.
qs::ManualScheduler scheduler;

// Compares the whole text, in which a mnemonic's ampersand would count. The result is null when no
// button matches or the match is not a QPushButton.
QPushButton *boxButton(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton *>(b);
    return nullptr;
}

} // namespace

TEST(AccountCardView, FollowsTheAccountInTheStore)
{
    AccountFixture f;
    // The stored session matters for the last part of this test, where the account is taken away
    // and the session stays.
    auto model = f.make(true, AccountFixture::Server::configured, AccountFixture::Session::stored);
    AccountCard card(*model, *model->store());
    card.setFixedWidth(220);
    card.show();

    // Without a name the address moves up to the name line, so the second line is hidden rather
    // than showing it twice. The initial comes from the address as well.
    model->store()->setAccount(named("teacher@school.in", std::nullopt));
    card.gate()->flush();
    EXPECT_TRUE(card.isVisible());
    EXPECT_EQ(card.nameLine()->text(), "teacher@school.in");
    EXPECT_TRUE(card.emailLine()->isHidden());
    EXPECT_EQ(card.initials()->letters(), "T");
    EXPECT_EQ(card.accountButton()->text(), "Add your name");
    EXPECT_EQ(card.identityRow()->accessibleName(), "Signed in as teacher@school.in");
    // The letters repeat what the row's accessible name already says, so the monogram reports
    // itself as invisible to assistive tools while it stays on the screen.
    QAccessibleInterface *monogram = QAccessible::queryAccessibleInterface(card.initials());
    ASSERT_TRUE(monogram);
    EXPECT_TRUE(monogram->state().invisible) << "screen readers skip the monogram";

    model->store()->setAccount(named("teacher@school.in", "Asha Rani Verma"));
    card.gate()->flush();
    EXPECT_EQ(card.accountButton()->text(), "Account") << "saving a name turns the link into Account";
    EXPECT_FALSE(card.emailLine()->isHidden());
    EXPECT_EQ(card.initials()->letters(), "AR");

    model->store()->setAccount(named("a.very.long.address.of.a.teacher@an-unusually-long-school-name.example.in",
                                     std::nullopt));
    card.gate()->flush();
    // Delivers the pending layout events, so the label has its final width before the shortened
    // text is read.
    QApplication::sendPostedEvents();
    // text() would return the full address; shownText() is what fits in the 220 pixel card.
    // Checking both ends proves that the cut is in the middle, which keeps the domain's ending
    // readable.
    const QString shown = card.nameLine()->shownText();
    EXPECT_TRUE(shown.startsWith("a.very")) << qPrintable(shown);
    EXPECT_TRUE(shown.endsWith(".in")) << "cut in the middle: " << qPrintable(shown);

    // Clears the account in the store without signing out. The session remains, so the card must
    // keep offering Sign out and not Sign in.
    model->store()->setAccount(Account::signedOut());
    card.gate()->flush();
    EXPECT_TRUE(card.identityRow()->isHidden());
    EXPECT_EQ(card.stateLine()->text(), "Signed in") << "a session whose account has not loaded";
    EXPECT_TRUE(card.signOutButton()->isVisibleTo(&card));
    EXPECT_TRUE(card.signInButton()->isHidden());

    // The link has two effects, and both are needed to reach the page: it selects the account tab
    // and switches the sidebar to settings.
    QTest::mouseClick(card.accountButton(), Qt::LeftButton);
    EXPECT_EQ(model->settingsTab(), qs::SettingsTab::account);
    EXPECT_EQ(model->sidebar(), qs::SidebarItem::settings);
}

TEST(AccountCardView, AbsentForASampleModelAndSignedOutWithoutASession)
{
    AccountFixture f;
    auto sample = f.make(false);
    AccountCard sampleCard(*sample, *sample->store());
    EXPECT_TRUE(sampleCard.isHidden()) << "whatever the sample account is";

    AccountFixture g;
    auto model = g.make(true);
    // The card is a child here, so its visibility on the screen follows its own flag while the
    // parent is shown. The parent also owns the card, and being declared after the model it
    // deletes the card while the model still exists.
    QWidget sidebar;
    auto *card = new AccountCard(*model, *model->store(), &sidebar);
    sidebar.show();
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->stateLine()->text(), "Not signed in");
    EXPECT_FALSE(card->signInButton()->isHidden());
    EXPECT_FALSE(card->signOutButton()->isVisibleTo(card));

    // Only the sample flag changes, not the account or the session, so the card has to watch the
    // flag as well as the store.
    model->setShowsSampleData(true);
    card->gate()->flush();
    EXPECT_FALSE(card->isVisible()) << "switching to sample data removes the card";
    model->setShowsSampleData(false);
    card->gate()->flush();
    EXPECT_TRUE(card->isVisible()) << "and leaving it shows the card again";
}

TEST(AccountCardView, OnlySignOutInTheConfirmationSignsOut)
{
    AccountFixture f;
    auto model = f.make(true, AccountFixture::Server::configured, AccountFixture::Session::stored);
    model->store()->setAccount(named("a@b.c", "Asha"));
    QWidget window;
    auto *card = new AccountCard(*model, *model->store(), &window);
    window.resize(240, 140);
    window.show();
    card->gate()->flush();

    // The click returns while the question is still open, which is why the box can be inspected
    // and answered from the same function.
    QTest::mouseClick(card->signOutButton(), Qt::LeftButton);
    QMessageBox *box = card->confirmation()->box();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), "Sign out of Quillstead?");
    EXPECT_EQ(box->informativeText(),
              "Your classes stay on this computer. New recordings won't carry your name until you sign in again.");
    ASSERT_TRUE(boxButton(box, "Sign out"));
    EXPECT_EQ(box->buttonRole(boxButton(box, "Sign out")), QMessageBox::DestructiveRole);
    boxButton(box, "Cancel")->click();
    // Waits for the question to close before the checks. The 50 ms that follow leave time for a
    // wrongly started sign-out to show up; without them the two checks for "nothing happened"
    // could pass too early.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !card->confirmation()->isAsking(); }, 2000));
    QTest::qWait(50);
    EXPECT_TRUE(model->store()->account().isSignedIn());
    EXPECT_TRUE(f.server.requests("v1/auth/signout").isEmpty());

    QTest::mouseClick(card->signOutButton(), Qt::LeftButton);
    // Fetched again, because the pointer from the first question need not be the box of the
    // second.
    box = card->confirmation()->box();
    ASSERT_TRUE(box);
    boxButton(box, "Sign out")->click();
    // The sign-out path has no scripted answer, so the server replies with its default success.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->store()->account().isSignedIn(); }, 5000));
    // One request in total: the cancelled round added none and the confirmed one did not send
    // twice.
    EXPECT_EQ(f.server.requests("v1/auth/signout").size(), 1);
    card->gate()->flush();
    // With the session still there the line would read "Signed in", so this also shows that the
    // session is gone.
    EXPECT_EQ(card->stateLine()->text(), "Not signed in");
}

// Each block has its own fixture, model and panel, so no state carries over. The panels are not
// shown, which makes isVisible() useless here; isHidden() reports the child's own flag whether or
// not the window is open.
TEST(AccountPanelView, BodiesByAccountAndServer)
{
    {
        SCOPED_TRACE("sample model: the sample account, no name group");
        AccountFixture f;
        auto model = f.make(false);
        AccountPanel panel(*model, *model->store(), scheduler);
        EXPECT_EQ(panel.body(), qs::AccountPanelBody::signedIn);
        EXPECT_FALSE(panel.identityRow()->isHidden());
        // The expected text is read from the sample account itself, so changing the sample data
        // does not break the check.
        EXPECT_EQ(panel.nameLine()->text(), model->store()->account().creator()->displayName());
        EXPECT_TRUE(panel.nameGroup()->isHidden());
        // Drives the sign-out coroutine to its end, so the store is already empty when the gate is
        // flushed.
        QCoro::waitFor(model->signOut());
        panel.gate()->flush();
        EXPECT_TRUE(panel.identityRow()->isHidden()) << "the card is empty after signing out";
    }
    {
        SCOPED_TRACE("no server");
        AccountFixture f;
        auto model = f.make(true, AccountFixture::Server::none);
        AccountPanel panel(*model, *model->store(), scheduler);
        EXPECT_EQ(panel.signInPanel()->body(), qs::SignInPanelBody::noServer);
        EXPECT_TRUE(panel.signInPanel()->form()->isHidden());
        EXPECT_EQ(panel.signInPanel()->titleLabel()->text(), "Sign in to Quillstead");
    }
    {
        SCOPED_TRACE("a server and no session");
        AccountFixture f;
        auto model = f.make(true);
        AccountPanel panel(*model, *model->store(), scheduler);
        EXPECT_EQ(panel.body(), qs::AccountPanelBody::signInPanel);
        EXPECT_FALSE(panel.signInPanel()->form()->isHidden());
        EXPECT_EQ(panel.signInPanel()->form()->layoutKind(), qs::SignInForm::Layout::compact);
    }
    {
        SCOPED_TRACE("a session whose account cannot load; Sign out needs no confirmation");
        AccountFixture f;
        // Nothing puts an account into the store here, so there is a session and no account: the
        // unreachable case.
        auto model = f.make(true, AccountFixture::Server::configured, AccountFixture::Session::stored);
        AccountPanel panel(*model, *model->store(), scheduler);
        EXPECT_EQ(panel.signInPanel()->body(), qs::SignInPanelBody::unreachable);
        EXPECT_EQ(panel.signInPanel()->titleLabel()->text(), "Can't reach the server");
        EXPECT_TRUE(panel.signInPanel()->bodyLabel()->text().startsWith("You're signed in."));
        QTest::mouseClick(panel.signInPanel()->signOutButton(), Qt::LeftButton);
        // Waits for the session to go and not for the account, which was absent from the start and
        // would end the wait at once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model->hasSession(); }, 5000));
        panel.gate()->flush();
        EXPECT_EQ(panel.signInPanel()->body(), qs::SignInPanelBody::form);
        EXPECT_FALSE(panel.confirmation()->isAsking());
    }
}

TEST(AccountPanelView, TryAgainShowsTheAccountWhenTheServerAnswers)
{
    AccountFixture f;
    auto model = f.make(true, AccountFixture::Server::configured, AccountFixture::Session::stored);
    AccountPanel panel(*model, *model->store(), scheduler);
    // Must be scripted before the click. The default reply is an empty object, which holds no
    // account to show.
    f.server.answer("v1/account", 200, accountJson("a@b.c", "Asha"));
    panel.resize(600, 500);
    panel.show();
    QTest::mouseClick(panel.signInPanel()->tryAgainButton(), Qt::LeftButton);
    // On a timeout the number of account requests is printed, which tells a click that sent
    // nothing from a reply that was not taken over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->store()->account().isSignedIn(); }, 5000))
        << f.server.requests("v1/account").size();
    panel.gate()->flush();
    EXPECT_EQ(panel.body(), qs::AccountPanelBody::signedIn);
    EXPECT_EQ(panel.nameLine()->text(), "Asha");
    EXPECT_EQ(panel.emailLine()->text(), "Signed in as a@b.c");
    EXPECT_FALSE(panel.nameGroup()->isHidden());
    EXPECT_EQ(panel.nameGroup()->field()->text(), "Asha");
}

TEST(AccountPanelView, TheNameFieldFollowsTheSavedNameAndKeepsAFailedOne)
{
    AccountFixture f;
    auto model = f.make(true, AccountFixture::Server::configured, AccountFixture::Session::stored);
    model->store()->setAccount(named("a@b.c", "Asha"));
    AccountPanel panel(*model, *model->store(), scheduler);
    panel.resize(640, 500);
    panel.show();
    qs::NameGroup *group = panel.nameGroup();
    EXPECT_EQ(group->field()->text(), "Asha");
    EXPECT_FALSE(group->saveButton()->isEnabled());

    // The draft has not been saved. The new name comes from the store, and the field follows it
    // even though that discards the typed text.
    group->field()->setText("Draft");
    model->store()->setAccount(named("a@b.c", "Asha Verma"));
    panel.gate()->flush();
    EXPECT_EQ(group->field()->text(), "Asha Verma") << "a change of the saved name resets the field";

    // The 70 letters are sent and refused by the server. The toast explains the limit in the app's
    // own words and does not repeat the server's message.
    f.server.answer("v1/profile", 422, {{"error", "invalid_name"}, {"message", "Too long"}});
    group->field()->setText(QString(70, QLatin1Char('a')));
    QTest::keyClick(group->field(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->toast().has_value(); }, 5000));
    EXPECT_EQ(model->toast()->text, "Use up to 60 letters for your name.");
    panel.gate()->flush();
    // The refused text stays, so the user can shorten it. Save stays enabled because the text
    // still differs from the saved "Asha Verma".
    EXPECT_EQ(group->field()->text(), QString(70, QLatin1Char('a')));
    EXPECT_TRUE(group->saveButton()->isEnabled());

    // Replaces the refusal scripted for the same path. The reply has no name, so the stored name
    // becomes nullopt.
    f.server.answer("v1/profile", 200, accountJson("a@b.c", std::nullopt));
    group->field()->clear();
    EXPECT_TRUE(group->saveButton()->isEnabled()) << "clearing a named account's field";
    QTest::mouseClick(group->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !model->store()->account().name.has_value(); }, 5000));
    const auto saves = f.server.requests("v1/profile");
    // The refused name and the cleared one. The assertion also guards the call to last() below.
    ASSERT_EQ(saves.size(), 2);
    // "absent" is the fallback for a missing key or a value that is not a string, so an empty
    // result proves that clearing sends an empty name.
    EXPECT_EQ(QJsonDocument::fromJson(saves.last().body).object().value("name").toString("absent"), "");
}
