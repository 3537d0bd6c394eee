/*
 * Drives the sign-in form with key presses and mouse clicks against a test server, and checks the
 * requests that arrive, the model's sign-in state and the widgets. After a send, the tests wait
 * until the model reports the expected state and then flush the form's gate before they read
 * widgets. The server can be held or given a prepared answer, which is how the working and failed
 * states are reached. Focus matters throughout, so the form sits in an active window together with
 * a second focusable widget.
 */
#include "account_fixture.h"

#include "ui/kit/link_button.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/text_label.h"
#include "ui/settings/sign_in_form.h"
#include "ui/settings/sign_in_parts.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <QJsonDocument>
#include <QTest>

#include <gtest/gtest.h>

using namespace accounttest;
using qs::SignInForm;
using qs::SignInState;

namespace {

// Used both to look up the recorded requests and to prepare an answer, so the two refer to the
// same endpoint.
const QString linkPath = QStringLiteral("v1/auth/request");

// A form on screen in an active window, after a button that had the focus
// first, as in a settings window.
struct FormFixture {
    // The order of the members matters: the model is made from the accounts and the form refers to
    // the model. Members are destroyed in reverse, so the window and the form inside it go first.
    AccountFixture accounts;
    std::unique_ptr<qs::AppModel> model = accounts.make(true);
    QWidget window;
    QPushButton *before = new QPushButton(QStringLiteral("Before"), &window);
    SignInForm *form;

    explicit FormFixture(SignInForm::Layout layout = SignInForm::Layout::full)
    {
        before->setFocusPolicy(Qt::StrongFocus);
        // Focus is set before the form exists, so a form that takes focus has to take it from this
        // button, and one that takes none leaves it here.
        before->setFocus();
        auto *column = new QVBoxLayout(&window);
        column->addWidget(before);
        // Created without a parent; adding it to the window's layout makes the window its owner.
        form = new SignInForm(*model, layout);
        column->addWidget(form);
        window.resize(400, 700);
        window.show();
        window.activateWindow();
        // hasFocus() holds only in the active window, so the focus checks depend on this wait. It
        // is an EXPECT because the fatal assertions can't be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Replaces the field's text by single key presses. The events go straight to the field given,
    // whether or not it has the focus.
    void type(QLineEdit *field, const QString &text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }
    // Runs the event loop until the model reaches the state, and returns false after 5 seconds
    // without it; callers assert the result.
    bool waitFor(SignInState::Kind kind)
    {
        return QTest::qWaitFor([&] { return model->signIn().kind == kind; }, 5000);
    }
    void flush() { form->gate()->flush(); }
    // Callers check the number of requests first, since at() needs an existing index. A body that
    // is not a JSON object gives an empty one, so the comparisons fail rather than crash.
    QJsonObject sentBody(int i) const
    {
        return QJsonDocument::fromJson(accounts.server.requests(linkPath).at(i).body).object();
    }
};

} // namespace

TEST(SignInFormView, AnAddressOfSpacesSendsNothingAndFocusesTheEmailField)
{
    FormFixture f;
    EXPECT_TRUE(f.form->nameField()->hasFocus()) << "the full form focuses the name field";
    f.type(f.form->emailField(), QStringLiteral(" \t "));
    // Aims at the middle of the painted face; without a point, mouseClick would take the middle of
    // the whole widget.
    QTest::mouseClick(f.form->sendButton(), Qt::LeftButton, {}, f.form->sendButton()->faceRect().center().toPoint());
    // A request that must not be sent can't be waited for, so a wrong one gets 50 ms to arrive.
    QTest::qWait(50);
    EXPECT_TRUE(f.accounts.server.requests(linkPath).isEmpty());
    EXPECT_EQ(f.model->signIn(), SignInState::idle());
    EXPECT_TRUE(f.form->emailField()->hasFocus());
    EXPECT_TRUE(f.form->failureLine()->isHidden()) << "no message for an empty address";
}

TEST(SignInFormView, TheTypedAddressGoesToTheModelAndTheTextsSurviveTheSentView)
{
    FormFixture f;
    f.type(f.form->nameField(), QStringLiteral("Asha "));
    QTest::keyClick(f.form->nameField(), Qt::Key_Return);
    EXPECT_TRUE(f.form->emailField()->hasFocus()) << "Return in the name field moves to the e-mail field";
    f.type(f.form->emailField(), QStringLiteral(" a@b.c "));
    QTest::keyClick(f.form->emailField(), Qt::Key_Return);
    ASSERT_TRUE(f.waitFor(SignInState::Kind::sent));
    EXPECT_EQ(f.model->signIn(), SignInState::sent("a@b.c"));
    ASSERT_EQ(f.accounts.server.requests(linkPath).size(), 1);
    EXPECT_EQ(f.sentBody(0).value("email").toString(), "a@b.c");
    EXPECT_EQ(f.sentBody(0).value("name").toString(), "Asha");

    f.flush();
    EXPECT_TRUE(f.form->showsSentView());
    EXPECT_EQ(f.form->sentDetailLabel()->text(), "We sent a link to a@b.c.");

    QTest::mouseClick(f.form->differentEmailButton(), Qt::LeftButton);
    // The model is idle at once; the view is checked only after the flush that follows.
    EXPECT_EQ(f.model->signIn(), SignInState::idle());
    f.flush();
    EXPECT_FALSE(f.form->showsSentView());
    EXPECT_EQ(f.form->nameField()->text(), "Asha ");
    EXPECT_EQ(f.form->emailField()->text(), " a@b.c ") << "the typed text, not the sent address";
    EXPECT_TRUE(f.form->nameField()->hasFocus()) << "the entry view came on screen again";
}

TEST(SignInFormView, TheCompactFormTakesNoFocus)
{
    FormFixture f(SignInForm::Layout::compact);
    EXPECT_TRUE(f.before->hasFocus());
    EXPECT_EQ(f.form->titleLabel()->style(), qs::TypeStyle::h2);

    // The key events reach the e-mail field without focusing it, so the focus is still on the
    // button in front of the form.
    f.type(f.form->emailField(), QStringLiteral("a@b.c"));
    f.form->send();
    ASSERT_TRUE(f.waitFor(SignInState::Kind::sent));
    f.flush();
    QTest::mouseClick(f.form->differentEmailButton(), Qt::LeftButton);
    f.flush();
    EXPECT_TRUE(f.before->hasFocus()) << "not even when the entry view comes back";
}

TEST(SignInFormView, ReturnTwiceWhileWorkingSendsOneRequest)
{
    FormFixture f;
    // Holding the server keeps the first request unanswered, so the state stays at working while
    // the second Return and the click are tried.
    f.accounts.server.hold(true);
    f.type(f.form->emailField(), QStringLiteral("a@b.c"));
    QTest::keyClick(f.form->emailField(), Qt::Key_Return);
    ASSERT_TRUE(f.waitFor(SignInState::Kind::working));
    f.flush();
    EXPECT_FALSE(f.form->sendButton()->isEnabled());
    EXPECT_EQ(f.form->sendButton()->title(), "Working…");
    EXPECT_FALSE(f.form->spinner()->isHidden());
    QTest::keyClick(f.form->emailField(), Qt::Key_Return);
    QTest::mouseClick(f.form->sendButton(), Qt::LeftButton, {}, f.form->sendButton()->faceRect().center().toPoint());
    f.accounts.server.hold(false);
    ASSERT_TRUE(f.waitFor(SignInState::Kind::sent));
    // Gives a wrongly sent second request time to be recorded before the count is read.
    QTest::qWait(50);
    EXPECT_EQ(f.accounts.server.requests(linkPath).size(), 1);
}

TEST(SignInFormView, AFailedSendShowsTheMessageAndKeepsTheTexts)
{
    FormFixture f;
    // The server's message differs from the text expected in the form, so the check below fails if
    // the server's wording is passed through.
    f.accounts.server.answer(linkPath, 422, {{"error", "invalid_email"}, {"message", "Bad address"}});
    f.type(f.form->nameField(), QStringLiteral("Asha"));
    f.type(f.form->emailField(), QStringLiteral("not an address"));
    f.form->send();
    ASSERT_TRUE(f.waitFor(SignInState::Kind::failed));
    f.flush();
    EXPECT_FALSE(f.form->failureLine()->isHidden());
    EXPECT_EQ(f.form->failureLine()->label()->text(), "That doesn't look like an email address.");
    EXPECT_EQ(f.form->failureLine()->label()->color(), qs::ColorToken::danger);
    EXPECT_TRUE(f.form->sendButton()->isEnabled());
    EXPECT_EQ(f.form->sendButton()->title(), "Email me a sign-in link");
    EXPECT_EQ(f.form->nameField()->text(), "Asha");
    EXPECT_EQ(f.form->emailField()->text(), "not an address");
}
