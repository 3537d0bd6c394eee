/*
 * Builds two sheets that show sign-in and account widgets in fixed states, with no server
 * involved. Each row asks AccountPage::model for a model with a chosen server, session and
 * account, may set a sign-in state on it, and hands it to the widget on show. The client behind
 * the models answers requests with an offline error. The introduction is brought to a chosen
 * moment by advancing a scheduler by hand.
 */
#include "sheet.h"
#include "sheet_models.h"

#include "app/app_model.h"
#include "library/lecture_store.h"
#include "ui/kit/scheduler.h"
#include "ui/settings/account_card.h"
#include "ui/settings/account_panel.h"
#include "ui/settings/sign_in_form.h"
#include "ui/settings/sign_in_gate.h"
#include "ui/settings/sign_in_screen.h"


namespace qsdev {
namespace {

using namespace qs;

// Whether the client is given a server address at all; none is a different case from a server that
// can't be reached.
enum class Server { none, configured };
// Whether the secret store already holds a session when the client is built. The account is passed
// separately, so a session without an account can be shown.
enum class Session { none, stored };

// The sheets' models with an account client that never reaches a server: the
// sheets set the sign-in states and accounts themselves.
class AccountPage : public ModelPage {
public:
    using ModelPage::ModelPage;

    AppModel &model(bool live, Server server = Server::configured, Session session = Session::none,
                    std::optional<Account> account = std::nullopt)
    {
        // A new store for each call, so a session written for one row isn't found by another.
        auto secrets = std::make_shared<MemoryStore>();
        if (session == Session::stored)
            secrets->write(QStringLiteral("session"), QByteArray("sheet"));
        const bool configured = server == Server::configured;
        AccountClient client(
            [configured] {
                // The client gets its address through this function; an empty optional stands for
                // no server.
                return configured ? std::optional<QUrl>(QUrl(QStringLiteral("http://127.0.0.1:9/")))
                                  : std::optional<QUrl>();
            },
            secrets, QStringLiteral("Sheet computer"),
            [](const HttpRequest &, const CancelToken &) -> HttpResponse {
                // Throws in place of connecting, so the address above isn't contacted and the
                // sheets don't depend on the machine's network.
                throw TransportError(TransportError::Kind::Offline);
            });
        AppModel &made = ModelPage::model(live, CaptureEnvironment::samplePermissions(), std::move(client));
        if (account)
            made.store()->setAccount(*account);
        return made;
    }
};

// A nullopt name leaves the account with its address alone, the case shown in the "no name" row.
Account named(const QString &email, std::optional<QString> name)
{
    Account a(email);
    a.name = std::move(name);
    return a;
}

// The gate's introduction as it stands ms after it came on screen.
class IntroAt : public QWidget {
public:
    // The gate is a child of this widget, which deletes it. The scheduler is held by reference and
    // must outlive both.
    IntroAt(AppModel &model, ManualScheduler &scheduler, int ms)
        : scheduler_(scheduler), ms_(ms), gate_(new SignInGate(model, scheduler, this))
    {
    }

protected:
    // There is no layout here, so the gate is stretched over the widget by hand.
    void resizeEvent(QResizeEvent *) override { gate_->setGeometry(rect()); }
    // Children are shown first, so the introduction has started its sequence.
    void showEvent(QShowEvent *) override { scheduler_.advance(ms_); }

private:
    ManualScheduler &scheduler_;
    // Added on each show event: 800 puts the sequence 800 ms in, and hiding and showing the widget
    // again would move it a further 800.
    int ms_;
    SignInGate *gate_;
};

QWidget *sized(QWidget *widget, int width, int height)
{
    widget->setFixedSize(width, height);
    return widget;
}

std::unique_ptr<QWidget> signInSheet()
{
    auto page = std::make_unique<AccountPage>(QStringLiteral("Sign-in screen and introduction"), 1360);
    page->addSection(QStringLiteral("The screen"));
    page->addWide(QStringLiteral("idle"), sized(new SignInScreen(page->model(true)), 1100, 720), 1100);
    AppModel &working = page->model(true);
    // The state is set before the screen is built, on a model requested for this row.
    working.setSignIn(SignInState::working());
    page->addWide(QStringLiteral("working"), sized(new SignInScreen(working), 1100, 720), 1100);
    AppModel &failed = page->model(true);
    failed.setSignIn(SignInState::failed(QStringLiteral("That doesn't look like an email address.")));
    page->addWide(QStringLiteral("failed"), sized(new SignInScreen(failed), 1100, 720), 1100);
    AppModel &sent = page->model(true);
    sent.setSignIn(SignInState::sent(QStringLiteral("priya.sharma.physics@kendriya-vidyalaya-sector-12.edu.in")));
    page->addWide(QStringLiteral("sent, long address"), sized(new SignInScreen(sent), 1100, 720), 1100);
    page->addWide(QStringLiteral("narrow window, 940"), sized(new SignInScreen(page->model(true)), 940, 640), 940);

    page->addSection(QStringLiteral("The form alone"));
    AppModel &hindi = page->model(true);
    hindi.setSignIn(SignInState::failed(
        QStringLiteral("सर्वर से संपर्क नहीं हो सका। कृपया थोड़ी देर बाद फिर से कोशिश करें, या अपना इंटरनेट कनेक्शन जाँचें।")));
    page->addWide(QStringLiteral("failed, Devanagari"), new SignInForm(hindi, SignInForm::Layout::full), 388);
    page->addWide(QStringLiteral("compact, idle"), new SignInForm(page->model(true), SignInForm::Layout::compact),
                  400);
    AppModel &compactSent = page->model(true);
    compactSent.setSignIn(SignInState::sent(QStringLiteral("a@b.c")));
    page->addWide(QStringLiteral("compact, sent"), new SignInForm(compactSent, SignInForm::Layout::compact), 400);

    page->addSection(QStringLiteral("The introduction"));
    // The scheduler is advanced when the widget is shown, so the 800 ms pass at once and nobody
    // has to wait for the last stage.
    page->addWide(QStringLiteral("last stage, 800 ms in"),
                  sized(new IntroAt(page->model(true), page->scheduler(), 800), 1100, 720), 1100);
    return page;
}

std::unique_ptr<QWidget> accountSheet()
{
    auto page = std::make_unique<AccountPage>(QStringLiteral("Account card and account settings"), 1000);
    page->addSection(QStringLiteral("Account card"));
    const Account asha = named(QStringLiteral("asha.verma@school.edu"), QStringLiteral("Asha Verma"));
    {
        AppModel &m = page->model(true, Server::configured, Session::stored, asha);
        page->addWide(QStringLiteral("signed in, named"), new AccountCard(m, *m.store()), 220);
    }
    {
        AppModel &m = page->model(true, Server::configured, Session::stored,
                                  named(QStringLiteral("asha.verma@school.edu"), std::nullopt));
        page->addWide(QStringLiteral("signed in, no name"), new AccountCard(m, *m.store()), 220);
    }
    {
        AppModel &m = page->model(true, Server::configured, Session::stored,
                                  named(QStringLiteral("a.very.long.address.of.a.teacher@an-unusually-long-school.in"),
                                        QStringLiteral("Dr. Rajalakshmi Venkataraghavan Subramaniam")));
        page->addWide(QStringLiteral("long name and address"), new AccountCard(m, *m.store()), 220);
    }
    {
        AppModel &m = page->model(true, Server::configured, Session::stored,
                                  named(QStringLiteral("priya@school.in"), QStringLiteral("प्रिया शर्मा")));
        page->addWide(QStringLiteral("Devanagari name"), new AccountCard(m, *m.store()), 220);
    }
    {
        // A stored session with no account: signed in, but with no name or address to show yet.
        AppModel &m = page->model(true, Server::configured, Session::stored);
        page->addWide(QStringLiteral("session, account not loaded"), new AccountCard(m, *m.store()), 220);
    }
    {
        AppModel &m = page->model(true);
        page->addWide(QStringLiteral("not signed in"), new AccountCard(m, *m.store()), 220);
    }

    page->addSection(QStringLiteral("Account settings"));
    {
        AppModel &m = page->model(true, Server::configured, Session::stored, asha);
        page->addWide(QStringLiteral("signed in, with the name group"), new AccountPanel(m, *m.store(), page->scheduler()), 640);
    }
    {
        // The one row here built with live false, so its account comes from the sample data and
        // not from this sheet.
        AppModel &m = page->model(false);
        page->addWide(QStringLiteral("sample account"), new AccountPanel(m, *m.store(), page->scheduler()), 640);
    }
    {
        // The same session without an account as in the card section; here the offline error from
        // the transport gives the row its case.
        AppModel &m = page->model(true, Server::configured, Session::stored);
        page->addWide(QStringLiteral("can't reach the server"), new AccountPanel(m, *m.store(), page->scheduler()), 640);
    }
    {
        AppModel &m = page->model(true);
        page->addWide(QStringLiteral("sign-in form"), new AccountPanel(m, *m.store(), page->scheduler()), 640);
    }
    {
        // The address function returns nullopt for this model, so there is no server to sign in
        // to.
        AppModel &m = page->model(true, Server::none);
        page->addWide(QStringLiteral("no server"), new AccountPanel(m, *m.store(), page->scheduler()), 640);
    }
    return page;
}

// Constructed before main runs, which adds the sheet to the list. signInSheet is stored as a
// function and not called yet, so no widget is made before the application object exists.
SheetRegistration signIn{{QStringLiteral("signin"),
                          QStringLiteral("the sign-in screen in its states, the compact form, the introduction"),
                          signInSheet}};
SheetRegistration account{{QStringLiteral("account"), QStringLiteral("the account card and the account settings"),
                           accountSheet}};

} // namespace
} // namespace qsdev
