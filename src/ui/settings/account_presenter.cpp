/*
 * Decides what the account views show, as functions of their arguments alone that touch no widget
 * and keep no state. The sidebar card, the settings panel and the name field each get their answer
 * from here.
 */
#include "ui/settings/account_presenter.h"

#include "library/grapheme.h"
#include "platform/trim.h"

#include <QStringList>

namespace qs {

QString initialsLetters(const Creator &creator)
{
    // Skipping empty parts makes repeated spaces harmless: "one  two three" gives "OT", and an
    // empty name gives no letters.
    const QStringList words = creator.displayName().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString letters;
    for (qsizetype i = 0; i < words.size() && i < 2; ++i)
        letters += firstGrapheme(words[i]);
    return letters.toUpper();
}

AccountCardView accountCard(bool usesRealAccount, bool hasSession, const Account &account)
{
    AccountCardView view;
    if (!usesRealAccount)
        return view;
    if (!account.email) {
        view.state = hasSession ? AccountCardView::State::sessionOnly : AccountCardView::State::signedOut;
        return view;
    }
    view.state = AccountCardView::State::signedIn;
    view.creator = Creator(account.name, *account.email);
    view.displayName = view.creator->displayName();
    // Left out when equal, so the card does not show the same address twice.
    if (view.displayName != *account.email)
        view.emailLine = *account.email;
    // An empty name counts as none and leads to the link that invites the teacher to add one.
    const bool named = account.name && !account.name->isEmpty();
    view.accountLink = named ? AccountTexts::account : AccountTexts::addYourName;
    view.accessibleName = AccountTexts::signedInAs + view.displayName;
    return view;
}

AccountPanelBody accountPanelBody(bool usesRealAccount, const Account &account)
{
    return usesRealAccount && !account.email ? AccountPanelBody::signInPanel : AccountPanelBody::signedIn;
}

SignInPanelBody signInPanelBody(bool hasSession, bool hasServer)
{
    // A session wins over hasServer, so the form is never offered while one exists.
    if (hasSession)
        return SignInPanelBody::unreachable;
    return hasServer ? SignInPanelBody::form : SignInPanelBody::noServer;
}

QString savedName(const Account &account) { return account.name.value_or(QString()); }

// Only the typed side is trimmed: " One " against a saved "One" leaves "Save" disabled.
bool nameSaveEnabled(const QString &typed, const QString &saved) { return trimSpacesAndTabs(typed) != saved; }

} // namespace qs
