#pragma once

#include "ui/kit/refresh_gate.h"
#include "ui/settings/account_presenter.h"

#include <QWidget>

namespace qs {

class AppModel;
class Initials;
class LectureStore;
class LinkButton;
class MiddleElidedLabel;
class SecondaryButton;
class SignOutConfirmation;
class TextLabel;

// The card at the foot of the sidebar: whether and as whom the teacher is
// signed in, the way to the account settings and to signing out. Absent
// (hidden) for a sample model.
class AccountCard : public QWidget {
    Q_OBJECT
public:
    AccountCard(AppModel &model, LectureStore &store, QWidget *parent = nullptr);

    const AccountCardView &view() const { return view_; }
    Initials *initials() const { return initials_; }
    MiddleElidedLabel *nameLine() const { return name_; }
    MiddleElidedLabel *emailLine() const { return email_; }
    QWidget *identityRow() const { return identity_; }
    TextLabel *stateLine() const { return state_; }
    LinkButton *accountButton() const { return account_; }
    LinkButton *signOutButton() const { return signOut_; }
    SecondaryButton *signInButton() const { return signIn_; }
    SignOutConfirmation *confirmation() const { return confirmation_; }
    RefreshGate *gate() const { return gate_; }

    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    AppModel &model_;
    LectureStore &store_;
    AccountCardView view_;
    bool hiddenHere_ = false;
    QWidget *identity_;
    Initials *initials_;
    MiddleElidedLabel *name_;
    MiddleElidedLabel *email_;
    TextLabel *state_;
    QWidget *links_;
    LinkButton *account_;
    LinkButton *signOut_;
    SecondaryButton *signIn_;
    SignOutConfirmation *confirmation_;
    RefreshGate *gate_;
};

} // namespace qs
