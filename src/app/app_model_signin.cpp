/*
 * Signs the user in and out through emailed links, keeps the account in the store and puts the
 * teacher's name on classes. Blocking client calls run on accountPool_ with a copy of the client
 * and a cancel token, and come back as an Outcome that the waiting coroutine applies.
 * readStoredSession makes that pool, so it has to run before the other account calls.
 * sessionStored_ remembers whether there is a session, and sessionChanges_ lets a slow read notice
 * that a sign-in or sign-out has overtaken it. A link goes through open, which checks it, to
 * finishSignIn, which exchanges its token.
 */
#include "app/app_model.h"

#include "library/lecture_meta.h"
#include "library/server_access.h"
#include "platform/qs_error.h"
#include "platform/trim.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QUrl>
#include <QtConcurrent>

#include <exception>

namespace qs {
namespace {

// The account client blocks its caller (the server, the keyring), so its calls
// run on a worker thread. The error comes back as it was thrown, not wrapped by
// the thread pool. The futures are made before the co_await: GCC 12 destroys a
// closure made inside a co_await expression twice.
template <class T>
struct Outcome {
    // A set value means success; otherwise error holds what was thrown.
    std::optional<T> value;
    std::exception_ptr error;
    // Filled in only by refreshAccount and setName, and there only after an error; elsewhere it
    // stays false and means nothing.
    bool sessionAfter = false; // a session is stored once the call is over
};

// The call runs on another thread after this function has returned, so it must own copies of what
// it needs and not reach into the model.
template <class T, class F>
QFuture<Outcome<T>> offThread(QThreadPool *pool, F call)
{
    return QtConcurrent::run(pool, [call = std::move(call)]() -> Outcome<T> {
        try {
            return {call(), {}};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    });
}

// Stands in for the result of a call that returns nothing, so a set value still means success.
struct Done {};

template <class F>
QFuture<Outcome<Done>> offThreadVoid(QThreadPool *pool, F call)
{
    return QtConcurrent::run(pool, [call = std::move(call)]() -> Outcome<Done> {
        try {
            call();
            return {Done{}, {}};
        } catch (...) {
            return {std::nullopt, std::current_exception()};
        }
    });
}

// status < 0: not a ServerError.
struct ErrorText {
    int status = -1;
    QString text;
};

// Any other error carries a library's text, never shown: the fallback is.
ErrorText describeError(const std::exception_ptr &error, const QString &fallback)
{
    // The status lets callers replace the text for one particular answer, such as 422. Errors from
    // elsewhere get -1, which matches no such test.
    try {
        std::rethrow_exception(error);
    } catch (const ServerError &e) {
        return {e.status(), e.message()};
    } catch (...) {
    }
    return {-1, userMessage(error, fallback)};
}

// The token of a sign-in link, compared as written: the scheme exactly
// "quillstead", the authority exactly "signin", and the first "token" query
// item with a value (which may be empty).
std::optional<QString> signInToken(const QString &link)
{
    const QString prefix = QStringLiteral("quillstead://signin");
    if (!link.startsWith(prefix))
        return std::nullopt;
    // For a rest of "/?token=abc#x", the "#x" is cut off, the query becomes "token=abc" and the
    // result is "abc". A rest such as ".other?token=abc" is refused, because the host goes on
    // after the prefix.
    QString rest = link.mid(prefix.size());
    if (!rest.isEmpty() && rest[0] != QLatin1Char('/') && rest[0] != QLatin1Char('?') && rest[0] != QLatin1Char('#'))
        return std::nullopt; // a longer host, a port or other authority parts
    // The fragment is cut before the question mark is looked for, so one inside the fragment
    // doesn't begin a query.
    const qsizetype fragment = rest.indexOf(QLatin1Char('#'));
    if (fragment >= 0)
        rest.truncate(fragment);
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    if (question < 0)
        return std::nullopt;
    const QStringList items = rest.mid(question + 1).split(QLatin1Char('&'));
    for (const QString &item : items) {
        // Only the first equals sign separates, so a token may contain others. The name is decoded
        // before it is compared, and a plus sign in the value stays a plus.
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString name = QUrl::fromPercentEncoding((equals < 0 ? item : item.left(equals)).toUtf8());
        if (name != QLatin1String("token"))
            continue;
        if (equals < 0)
            return std::nullopt;
        return QUrl::fromPercentEncoding(item.mid(equals + 1).toUtf8());
    }
    return std::nullopt;
}

// A class whose folder did not take the teacher's name.
QString nameNotSavedText(const std::optional<Lecture> &lecture)
{
    return QStringLiteral("Your name couldn't be saved with “%1”.")
        .arg(lecture ? lecture->title : QStringLiteral("a class"));
}

} // namespace

// Sample data and a missing engine both keep the real account out of use.
bool AppModel::usesRealAccount() const
{
    return engine_ && !showsSampleData_;
}

bool AppModel::hasServer() const
{
    return usesRealAccount() && accounts_ && accounts_->isConfigured();
}

// Answered from memory, without asking the client, so it can be called on the model's own thread
// without blocking.
bool AppModel::hasSession() const
{
    return hasServer() && sessionStored_;
}

void AppModel::setSessionStored(bool stored)
{
    sessionStored_ = stored;
    // Counted even if the value stays the same: what matters to a read in progress is that an
    // operation ended.
    ++sessionChanges_;
}

void AppModel::readStoredSession()
{
    if (!accounts_)
        return;
    accountPool_ = std::make_unique<QThreadPool>();
    accountPool_->setMaxThreadCount(4);
    QPointer<AppModel> self(this);
    sessionRead_ = TaskHandle::start([self](TaskHandle &) -> QCoro::Task<void> {
        if (!self)
            co_return;
        // The client, token and counter are copied before the wait, so the worker never touches
        // the model.
        const AccountClient client = *self->accounts_;
        const CancelToken cancel = self->accountWork_.token();
        const int changes = self->sessionChanges_;
        QFuture<Outcome<bool>> reading =
            offThread<bool>(self->accountPool_.get(), [client, cancel] { return client.access(cancel).has_value(); });
        // This read sets the flag directly and not through setSessionStored, so it doesn't count
        // as a change itself.
        const Outcome<bool> stored = co_await reading;
        // An account operation that ended meanwhile knows better.
        if (self && stored.value && self->sessionChanges_ == changes)
            self->sessionStored_ = *stored.value;
    });
}

// May suspend while the first read is running, so callers must test the model again afterwards.
QCoro::Task<void> AppModel::waitForSessionRead()
{
    if (sessionRead_ && !sessionRead_->isFinished())
        co_await TaskHandle::wait(sessionRead_);
}

// With no configured server, or with sample data on, nobody is asked to sign in and recording
// stays open to all.
bool AppModel::requiresSignIn() const
{
    return hasServer() && !hasSession();
}

bool AppModel::deviceIDChangesEachLaunch() const
{
    return accounts_ && accounts_->deviceIDLastsThisRunOnly();
}

std::optional<QString> AppModel::keyringNotice() const
{
    // Either one is enough for the notice: a device ID or a session that lasts only for this run.
    if (!deviceIDChangesEachLaunch() && !(accounts_ && accounts_->sessionLastsThisRunOnly()))
        return std::nullopt;
    return noKeyringNotice;
}

bool AppModel::hasOpenLinkRequest() const
{
    // A missing or unreadable date counts as no request.
    const std::optional<QDateTime> at = parseIsoDate(defaults_->value(signInRequestKey).toString());
    if (!at)
        return false;
    const qint64 age = at->secsTo(seams_.clock.now());
    // A negative age, as after the clock was set back, is refused too. An age of exactly
    // signInRequestSeconds still passes.
    return age >= 0 && age <= signInRequestSeconds;
}

// Works in two steps: the remembered account is shown first, then the server is asked for the
// current one. Without a session it ends after the first.
QCoro::Task<void> AppModel::refreshAccount()
{
    if (!usesRealAccount() || !accounts_)
        co_return;
    const AccountClient client = *accounts_;
    const CancelToken cancel = accountWork_.token();
    QPointer<AppModel> self(this);
    struct Stored {
        bool session = false;
        std::optional<Account> remembered;
    };
    const int changes = sessionChanges_;
    QFuture<Outcome<Stored>> reading = offThread<Stored>(accountPool_.get(), [client, cancel] {
        Stored stored;
        stored.session = client.access(cancel).has_value();
        if (stored.session)
            stored.remembered = client.rememberedAccount(cancel);
        return stored;
    });
    const Outcome<Stored> stored = co_await reading;
    if (!self || !stored.value || showsSampleData_)
        co_return; // sample data came on during the read
    if (sessionChanges_ == changes) // else a sign-in or sign-out ended during the read
        setSessionStored(stored.value->session);
    store_->setAccount(stored.value->remembered.value_or(Account::signedOut()));
    if (!sessionStored_)
        co_return;
    // Not run through offThread, because after an error the same worker also has to look whether
    // the session is still there.
    QFuture<Outcome<Account>> fetching = QtConcurrent::run(accountPool_.get(), [client, cancel] {
        Outcome<Account> outcome;
        try {
            outcome.value = client.account(cancel);
        } catch (...) {
            outcome.error = std::current_exception();
            outcome.sessionAfter = client.access(cancel).has_value();
        }
        return outcome;
    });
    const Outcome<Account> fetched = co_await fetching;
    if (!self)
        co_return;
    if (fetched.value) {
        if (showsSampleData_)
            co_return; // sample data came on during the fetch
        store_->setAccount(*fetched.value);
        carryName();
        co_return;
    }
    // The user counts as signed out only if the session is gone after the error. Any other
    // failure, such as a lost connection, leaves the remembered account in place without a
    // message, and a cancelled call proves nothing.
    if (!fetched.sessionAfter && !cancel.isCancelled()) {
        setSessionStored(false);
        store_->setAccount(Account::signedOut());
        show(QStringLiteral("You were signed out on this computer. Sign in again to continue."), ToastKind::info);
    }
}

// Puts the account's current name on the classes that carry its email address under another name.
// Returns false if a class couldn't be updated, after showing an error for it; the rest are still
// tried.
bool AppModel::carryName()
{
    const Account account = store_->account();
    if (!account.email || !account.name)
        return true;
    // The ids are collected first, so that update() doesn't change the list while it is being
    // walked.
    QList<QUuid> changed;
    for (const Lecture &lecture : store_->lectures())
        if (lecture.creator && lecture.creator->email == *account.email && lecture.creator->name != account.name)
            changed << lecture.id;
    bool carried = true;
    for (const QUuid &id : changed) {
        if (!store_->update(id, [&](Lecture &lecture) { lecture.creator = Creator(account.name, *account.email); })) {
            carried = false;
            show(nameNotSavedText(store_->lecture(id)), ToastKind::error);
            continue;
        }
        // Redrawn only after the new name is stored in the class.
        redrawNotesPDF(id);
    }
    return carried;
}

QCoro::Task<void> AppModel::sendSignInLink(const QString &email, const QString &name)
{
    const QString address = trimSpacesAndTabs(email);
    if (!usesRealAccount() || !accounts_ || !accounts_->isConfigured() || address.isEmpty())
        co_return;
    setSignIn(SignInState::working());
    const QString trimmedName = trimSpacesAndTabs(name);
    const AccountClient client = *accounts_;
    // Taken before sending, so the time a link stays acceptable runs from the request and not from
    // the server's answer.
    const QDateTime askedAt = seams_.clock.now();
    QPointer<AppModel> self(this);
    const CancelToken cancel = accountWork_.token();
    QFuture<Outcome<Done>> sending = offThreadVoid(
        accountPool_.get(), [client, address, trimmedName, cancel] { client.requestLink(address, trimmedName, cancel); });
    const Outcome<Done> sent = co_await sending;
    if (!self)
        co_return;
    if (sent.value) {
        // Recorded only once the link was sent; open() accepts a link only while this request is
        // recent.
        writeSetting(signInRequestKey, isoDateText(askedAt));
        setSignIn(SignInState::sent(address));
        co_return;
    }
    const ErrorText error =
        describeError(sent.error, QStringLiteral("The sign-in link couldn't be sent. Try again."));
    setSignIn(SignInState::failed(error.status == 422 ? QStringLiteral("That doesn't look like an email address.")
                                                      : error.text));
}

QCoro::Task<void> AppModel::open(const QString &link)
{
    // A link of another form is ignored without a message.
    const std::optional<QString> token = signInToken(link);
    if (!token)
        co_return;
    if (usesRealAccount() && accounts_ && accounts_->isConfigured()) {
        // Only the answer to this device's own recent request, never over a
        // session, and one link at a time.
        QPointer<AppModel> self(this);
        // Until the stored session has been read, hasSession() could miss one, and the link would
        // then replace it.
        co_await waitForSessionRead();
        if (!self || exchanging_ || hasSession() || !hasOpenLinkRequest())
            co_return;
    }
    // Without a configured server the link only brings up the account page, as finishSignIn
    // returns at once.
    showAccount();
    co_await finishSignIn(*token);
}

void AppModel::showAccount()
{
    setOpenLectureID(std::nullopt);
    setSettingsTab(SettingsTab::account);
    setSidebar(SidebarItem::settings);
    setAttention(attention_ + 1);
}

QCoro::Task<void> AppModel::finishSignIn(const QString &token)
{
    if (!usesRealAccount() || !accounts_ || !accounts_->isConfigured())
        co_return;
    setSignIn(SignInState::working());
    QPointer<AppModel> self(this);
    // Set before the first wait, so that open() turns away a second link arriving meanwhile.
    exchanging_ = true;
    co_await waitForSessionRead();
    if (!self)
        co_return;
    // Must be read after the stored session is known and before the new one is set, since a stored
    // session makes it false.
    const bool wasRequired = requiresSignIn();
    const AccountClient client = *accounts_;
    const CancelToken cancel = accountWork_.token();
    QFuture<Outcome<Account>> exchanging =
        offThread<Account>(accountPool_.get(), [client, token, cancel] { return client.signIn(token, cancel); });
    const Outcome<Account> signedIn = co_await exchanging;
    if (!self)
        co_return;
    exchanging_ = false;
    if (!signedIn.value) {
        // The request is spent: a new link must be asked for.
        removeSetting(signInRequestKey);
        const ErrorText error =
            describeError(signedIn.error, QStringLiteral("Signing in didn't work. Ask for a new link."));
        setSignIn(SignInState::failed(error.text));
        co_return;
    }
    removeSetting(signInRequestKey);
    setSessionStored(true);
    const Account account = *signedIn.value;
    store_->setAccount(account);
    setSignIn(SignInState::idle());
    // Goes to the library only if the sign-in was holding the user back; otherwise the settings
    // page stays.
    if (wasRequired)
        setSidebar(SidebarItem::library);
    // carryName has already shown an error, which a success message would replace.
    if (!carryName())
        co_return;
    const QString who = account.email ? Creator(account.name, *account.email).displayName() : QStringLiteral("you");
    if (client.sessionLastsThisRunOnly())
        show(QStringLiteral("Signed in as ") + who
                 + QStringLiteral(" until Quillstead quits: this computer has no keyring to keep the sign-in."),
             ToastKind::info);
    else
        show(QStringLiteral("Signed in as ") + who + QStringLiteral("."), ToastKind::success);
}

QCoro::Task<void> AppModel::signOut()
{
    QPointer<AppModel> self(this);
    if (accounts_) {
        const AccountClient client = *accounts_;
        const CancelToken cancel = accountWork_.token();
        QFuture<Outcome<Done>> signingOut =
            offThreadVoid(accountPool_.get(), [client, cancel] { client.signOut(cancel); });
        // The outcome isn't looked at: the model forgets the session and the account even if the
        // call threw.
        co_await signingOut;
        if (!self)
            co_return;
        setSessionStored(false);
    }
    removeSetting(signInRequestKey);
    store_->setAccount(Account::signedOut());
    setSignIn(SignInState::idle());
}

// Returns true once the server has taken the name, even if one of the classes couldn't be updated.
QCoro::Task<bool> AppModel::setName(const QString &name)
{
    QPointer<AppModel> self(this);
    co_await waitForSessionRead();
    if (!self || !hasSession() || !accounts_)
        co_return false;
    const QString trimmed = name.trimmed();
    const AccountClient client = *accounts_;
    const CancelToken cancel = accountWork_.token();
    QFuture<Outcome<Account>> renaming = QtConcurrent::run(accountPool_.get(), [client, trimmed, cancel] {
        Outcome<Account> outcome;
        try {
            outcome.value = client.setName(trimmed, cancel);
        } catch (...) {
            outcome.error = std::current_exception();
            // Asked in the same worker run, so a refused name can be told apart from a session
            // that has ended.
            outcome.sessionAfter = client.access(cancel).has_value();
        }
        return outcome;
    });
    const Outcome<Account> renamed = co_await renaming;
    if (!self)
        co_return false;
    if (renamed.value) {
        store_->setAccount(*renamed.value);
        // If a class failed, carryName's error stays up instead of the success message.
        if (carryName())
            show(QStringLiteral("Name saved."), ToastKind::success);
        co_return true;
    }
    if (!renamed.sessionAfter && !cancel.isCancelled())
        setSessionStored(false); // the server ended the session
    const ErrorText error = describeError(renamed.error, QStringLiteral("Your name couldn't be saved. Try again."));
    // Here 422 means the name was refused, while in sendSignInLink the same status concerns the
    // address.
    show(error.status == 422 ? QStringLiteral("Use up to 60 letters for your name.") : error.text, ToastKind::error);
    co_return false;
}

// Puts the signed-in teacher on a class that has no creator yet. An existing creator is never
// replaced, and without an account email nothing happens.
void AppModel::claim(const QUuid &lecture)
{
    if (!engine_ || showsSampleData_)
        return;
    const Account account = store_->account();
    if (!account.email)
        return;
    const std::optional<Lecture> found = store_->lecture(lecture);
    if (found && found->creator)
        return;
    if (!store_->update(lecture, [&](Lecture &l) { l.creator = Creator(account.name, *account.email); })) {
        show(nameNotSavedText(store_->lecture(lecture)), ToastKind::error);
        return;
    }
    redrawNotesPDF(lecture);
}

} // namespace qs
