/*
 * Checks the functions that turn account, sign-in and intro state into plain values for the views
 * to show; no widget is created. The tests are tables: a row holds the inputs and the expected
 * result, and a trace names the row when a check fails. The account tests cover initials, card,
 * panel and the Save rule. The sign-in tests cover the form, the choice between intro and screen,
 * and the sizes and motion of the intro.
 */
#include "ui/settings/account_presenter.h"
#include "ui/settings/sign_in_presenter.h"

#include <gtest/gtest.h>

using namespace qs;

namespace {

// A missing name stays nullopt, which the presenters treat differently from a saved name that
// happens to equal the address.
Account account(std::optional<QString> email, std::optional<QString> name)
{
    Account a(std::move(email));
    a.name = std::move(name);
    return a;
}

} // namespace

TEST(AccountPresenter, InitialsOfTheDisplayName)
{
    struct Row {
        const char *why;
        std::optional<QString> name;
        QString email;
        QString letters;
    };
    // The name is split at plain spaces, empty pieces are dropped and the first character of the
    // first two words is upper-cased: "  asha   verma  " gives "asha" and "verma", so "AV". The
    // address steps in only for a missing or empty name; three spaces are neither, and leave no
    // word to take a letter from. A character here is what a reader sees as one, so an accent or
    // an emoji sequence is not cut apart. Upper-casing may lengthen the result, as ß becomes SS.
    const Row rows[] = {
        {"two words", "asha verma", "a@b.c", "AV"},
        {"one word", "asha", "a@b.c", "A"},
        {"three words: the first two", "Asha Rani Verma", "a@b.c", "AR"},
        {"runs of spaces and spaces round the name", "  asha   verma  ", "a@b.c", "AV"},
        {"a tab is not a word break", "asha\tverma", "a@b.c", "A"},
        {"no name: the e-mail address", std::nullopt, "teacher@school.in", "T"},
        {"an empty name: the e-mail address", "", "teacher@school.in", "T"},
        {"spaces only: not empty, so no letters", "   ", "teacher@school.in", ""},
        {"a combining sequence stays whole", QString::fromUtf8("e\u0301mile zola"), "a@b.c",
         QString::fromUtf8("E\u0301Z")},
        {"an emoji", QString::fromUtf8("👩🏽‍🏫 asha"), "a@b.c", QString::fromUtf8("👩🏽‍🏫A")},
        {"full upper-casing", QString::fromUtf8("ßara ǆura"), "a@b.c", QString::fromUtf8("SSǄ")},
        {"Devanagari has no case", QString::fromUtf8("आशा वर्मा"), "a@b.c", QString::fromUtf8("आव")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(initialsLetters(Creator(row.name, row.email)), row.letters);
    }
}

TEST(AccountPresenter, CardStates)
{
    using State = AccountCardView::State;
    struct Row {
        const char *why;
        bool real;
        bool session;
        Account account;
        State state;
        QString displayName;
        std::optional<QString> emailLine;
        QString link;
    };
    // A sample model hides the card before session or account count. For a real model a signed-in
    // account gives the full card, and without one the session decides between sessionOnly and
    // signedOut. The link depends on whether a name is saved, not on what is displayed: a name
    // equal to the address still gives "Account", though the second line is dropped as a repeat.
    const Row rows[] = {
        {"named account", true, true, account("a@b.c", "Asha Verma"), State::signedIn, "Asha Verma", "a@b.c",
         "Account"},
        {"no name: the address alone", true, true, account("a@b.c", std::nullopt), State::signedIn, "a@b.c",
         std::nullopt, "Add your name"},
        {"the name equals the address: one line", true, true, account("a@b.c", "a@b.c"), State::signedIn, "a@b.c",
         std::nullopt, "Account"},
        {"a session without an account", true, true, Account::signedOut(), State::sessionOnly, "", std::nullopt, ""},
        {"signed out", true, false, Account::signedOut(), State::signedOut, "", std::nullopt, ""},
        {"sample model: no card, whatever the account", false, true, account("a@b.c", "Asha"), State::hidden, "",
         std::nullopt, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        const AccountCardView view = accountCard(row.real, row.session, row.account);
        EXPECT_EQ(view.state, row.state);
        EXPECT_EQ(view.displayName, row.displayName);
        EXPECT_EQ(view.emailLine, row.emailLine);
        EXPECT_EQ(view.accountLink, row.link);
        // The spoken name is checked just for signed-in cards; the other rows have no display name
        // to put in it.
        if (row.state == State::signedIn) {
            EXPECT_EQ(view.accessibleName, "Signed in as " + row.displayName);
        }
    }
}

TEST(AccountPresenter, PanelBodies)
{
    struct Row {
        const char *why;
        bool real;
        bool session;
        bool server;
        Account account;
        AccountPanelBody body;
        std::optional<SignInPanelBody> signIn; // for the sign-in panel only
    };
    // The choice has two stages. accountPanelBody() looks at the model kind and the account alone,
    // so a session whose account is missing still lands on the sign-in panel. signInPanelBody()
    // then uses session and server to pick unreachable, form or noServer.
    const Row rows[] = {
        {"signed in", true, true, true, account("a@b.c", "Asha"), AccountPanelBody::signedIn, std::nullopt},
        {"a session whose account did not load", true, true, true, Account::signedOut(),
         AccountPanelBody::signInPanel, SignInPanelBody::unreachable},
        {"a server and no session: the form", true, false, true, Account::signedOut(), AccountPanelBody::signInPanel,
         SignInPanelBody::form},
        {"no server", true, false, false, Account::signedOut(), AccountPanelBody::signInPanel,
         SignInPanelBody::noServer},
        {"sample model: the signed-in view, even signed out", false, false, false, Account::signedOut(),
         AccountPanelBody::signedIn, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(accountPanelBody(row.real, row.account), row.body);
        // Rows that end in the signed-in view hold nullopt here, since the second stage does not
        // apply to them.
        if (row.signIn) {
            EXPECT_EQ(signInPanelBody(row.session, row.server), *row.signIn);
        }
    }
}

TEST(AccountPresenter, SaveIsEnabledUnlessTheTrimmedNameIsTheSavedOne)
{
    struct Row {
        const char *why;
        QString typed;
        QString saved;
        bool enabled;
    };
    // Trimming takes off spaces and tabs but not line breaks: " \tAsha\t " becomes "Asha" and
    // equals the saved name, while "Asha\n" stays different and enables Save. An emptied field is
    // a real change for a named account, because it removes the name.
    const Row rows[] = {
        {"unchanged", "Asha", "Asha", false},
        {"spaces and tabs round an equal name", " \tAsha\t ", "Asha", false},
        {"a trailing line break is not trimmed here", "Asha\n", "Asha", true},
        {"cleared", "", "Asha", true},
        {"spaces only for an account without a name", "   ", "", false},
        {"a new name", "Asha Verma", "Asha", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(nameSaveEnabled(row.typed, row.saved), row.enabled);
    }
    // A missing name counts as the empty string, which is why three spaces typed for a nameless
    // account leave Save disabled.
    EXPECT_EQ(savedName(account("a@b.c", std::nullopt)), "");
}

TEST(SignInPresenter, FormByState)
{
    struct Row {
        const char *why;
        SignInState state;
        SignInFormView::Body body;
        bool spinner;
        QString title;
        bool enabled;
        std::optional<QString> failure;
        QString sentDetail;
    };
    // Working is the one state that disables the button and changes its title. A failure keeps the
    // entry body with the button enabled, so the user can try again at once. The sent row still
    // carries the normal title, although the body has changed.
    const Row rows[] = {
        {"idle", SignInState::idle(), SignInFormView::Body::entry, false, "Email me a sign-in link", true,
         std::nullopt, ""},
        {"working", SignInState::working(), SignInFormView::Body::entry, true, "Working…", false, std::nullopt, ""},
        {"failed", SignInState::failed("You're offline."), SignInFormView::Body::entry, false,
         "Email me a sign-in link", true, "You're offline.", ""},
        {"sent", SignInState::sent("a@b.c"), SignInFormView::Body::sent, false, "Email me a sign-in link", true,
         std::nullopt, "We sent a link to a@b.c."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        const SignInFormView view = signInForm(row.state);
        EXPECT_EQ(view.body, row.body);
        EXPECT_EQ(view.spinner, row.spinner);
        EXPECT_EQ(view.sendTitle, row.title);
        EXPECT_EQ(view.sendEnabled, row.enabled);
        EXPECT_EQ(view.failure, row.failure);
        EXPECT_EQ(view.sentDetail, row.sentDetail);
    }
}

TEST(SignInPresenter, GateChild)
{
    struct Row {
        bool introShown;
        SignInState state;
        GateChild child;
    };
    // The intro needs both conditions: not shown before and an idle state. A sign-in already
    // working, sent or failed goes straight to the screen, so its progress is not hidden behind
    // the intro.
    const Row rows[] = {
        {false, SignInState::idle(), GateChild::intro},
        {false, SignInState::working(), GateChild::screen},
        {false, SignInState::sent("a@b.c"), GateChild::screen},
        {false, SignInState::failed("x"), GateChild::screen},
        {true, SignInState::idle(), GateChild::screen},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.state.kind));
        SCOPED_TRACE(row.introShown);
        EXPECT_EQ(gateChild(row.introShown, row.state), row.child);
    }
}

TEST(SignInPresenter, ShowcaseGeometry)
{
    struct Row {
        const char *why;
        QSizeF area;
        double board;
        double caption;
    };
    // The board is the smallest of 0.76 W, 1.15 H and 620. For 400 by 900 that is 304 out of 304,
    // 1035 and 620; for 1600 by 1200 it is 620 out of 1216, 1380 and 620. The caption is 0.075 of
    // the reel width but at least 10 points, so the largest board gives 13.95.
    const Row rows[] = {
        {"tall and narrow: 0.76 W", {400, 900}, 304, 10},          // reel 91.2: caption 6.84 → 10
        {"wide and low: 1.15 H", {1000, 300}, 345, 10},            // reel 103.5: 7.76 → 10
        {"large: 620 at most", {1600, 1200}, 620, 0.075 * 186},     // reel 186
        {"very small: the caption keeps 10 points", {60, 40}, 45.6, 10},
        {"no room", {0, 0}, 0, 10},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why);
        const ShowcaseGeometry g = showcaseGeometry(row.area);
        EXPECT_DOUBLE_EQ(g.boardWidth, row.board);
        EXPECT_DOUBLE_EQ(g.reelWidth, 0.3 * row.board);
        // Evaluated from the left in doubles. Bracketing 16 / 9 would make it an integer division
        // with the result 1.
        EXPECT_DOUBLE_EQ(g.reelHeight, 0.3 * row.board * 16 / 9);
        EXPECT_DOUBLE_EQ(g.captionPoints, row.caption);
        // The offsets scale with the reel, not the area: a 186 wide reel gives 167.4, 102.3 and
        // 7.44.
        EXPECT_DOUBLE_EQ(g.boardTrailing, 0.9 * 0.3 * row.board);
        EXPECT_DOUBLE_EQ(g.boardBelow, 0.55 * 0.3 * row.board);
        EXPECT_DOUBLE_EQ(g.captionLift, 0.04 * 0.3 * row.board);
    }
    EXPECT_DOUBLE_EQ(showcaseGeometry({1600, 1200}).reelWidth, 186);
}

TEST(SignInPresenter, IntroBlocksGrowRiseOrOnlyFade)
{
    struct Row {
        IntroBlock block;
        double progress;
        bool reduced;
        IntroBlockLook look;
    };
    // The look is opacity, scale and slide. The mark grows from 0.82 and does not slide; title and
    // line slide from 10 to 0 at full scale. Reduced motion leaves the fade alone. Past 1 the
    // opacity stops at 1 while the slide goes on to about -0.4, and the expected value repeats
    // that arithmetic because a literal -0.4 would lack its rounding.
    const Row rows[] = {
        {IntroBlock::mark, 0, false, {0, 0.82, 0}},  {IntroBlock::mark, 1, false, {1, 1, 0}},
        {IntroBlock::mark, 0, true, {0, 1, 0}},      {IntroBlock::title, 0, false, {0, 1, 10}},
        {IntroBlock::title, 1, false, {1, 1, 0}},    {IntroBlock::line, 0, true, {0, 1, 0}},
        {IntroBlock::line, 1.04, false, {1, 1, 10 * (1 - 1.04)}}, // a spring's overshoot
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(int(row.block));
        SCOPED_TRACE(row.progress);
        SCOPED_TRACE(row.reduced);
        const IntroBlockLook look = introBlockLook(row.block, row.progress, row.reduced);
        EXPECT_DOUBLE_EQ(look.opacity, row.look.opacity);
        EXPECT_DOUBLE_EQ(look.scale, row.look.scale);
        EXPECT_DOUBLE_EQ(look.slide, row.look.slide);
    }
}
