#pragma once

#include "library/lecture.h"
#include "library/server_access.h"

#include <QString>

#include <optional>

namespace qs {

// The texts of the account card, the account settings and the sign-out
// confirmation.
struct AccountTexts {
    static inline const QString signOut = QStringLiteral("Sign out");
    static inline const QString cancel = QStringLiteral("Cancel");
    static inline const QString account = QStringLiteral("Account");
    static inline const QString addYourName = QStringLiteral("Add your name");
    static inline const QString signIn = QStringLiteral("Sign in");
    static inline const QString signedIn = QStringLiteral("Signed in");
    static inline const QString notSignedIn = QStringLiteral("Not signed in");
    static inline const QString signedInAs = QStringLiteral("Signed in as ");
    static inline const QString confirmTitle = QStringLiteral("Sign out of Quillstead?");
    static inline const QString confirmMessage = QStringLiteral(
        "Your classes stay on this computer. New recordings won't carry your name until you sign in again.");
    static inline const QString youGroup = QStringLiteral("You");
    static inline const QString yourName = QStringLiteral("Your name");
    static inline const QString nameDetail = QStringLiteral("Shown on the classes you record, and on their notes PDF.");
    static inline const QString save = QStringLiteral("Save");
    static inline const QString unreachableTitle = QStringLiteral("Can't reach the server");
    static inline const QString unreachableBody = QStringLiteral(
        "You're signed in. AI notes come back as soon as the Quillstead server answers again.");
    static inline const QString tryAgain = QStringLiteral("Try again");
    static inline const QString signInTitle = QStringLiteral("Sign in to Quillstead");
    static inline const QString noServerBody = QStringLiteral(
        "Sign-in isn't available yet: there is no Quillstead server. Recording, captions, reels and basic notes all "
        "work without it.");
    static inline const QString privacy =
        QStringLiteral("For AI notes, only the transcript text of a lecture is sent, never your video or audio.");
};

// The monogram of a teacher: the first user-perceived character of each of the
// first two words of the display name (split at " " only), upper-cased.
QString initialsLetters(const Creator &creator);

// The account card at the foot of the sidebar.
struct AccountCardView {
    enum class State { hidden, signedIn, sessionOnly, signedOut };
    State state = State::hidden;
    // Signed in only: who, the e-mail line when it differs from the display
    // name, and the link's title.
    std::optional<Creator> creator;
    QString displayName;
    std::optional<QString> emailLine;
    QString accountLink;
    QString accessibleName;

    bool operator==(const AccountCardView &) const = default;
};
AccountCardView accountCard(bool usesRealAccount, bool hasSession, const Account &account);

// The account settings: the signed-in view, or the sign-in panel for the real
// library without a signed-in account.
enum class AccountPanelBody { signedIn, signInPanel };
AccountPanelBody accountPanelBody(bool usesRealAccount, const Account &account);

// The card of the sign-in panel, by the first condition that holds.
enum class SignInPanelBody { unreachable, form, noServer };
SignInPanelBody signInPanelBody(bool hasSession, bool hasServer);

// The name the account carries: its name, or "" without one.
QString savedName(const Account &account);
// "Save" is enabled unless the field, spaces and tabs trimmed, equals saved.
bool nameSaveEnabled(const QString &typed, const QString &saved);

} // namespace qs
