#pragma once

#include "ui/kit/refresh_gate.h"
#include "ui/settings/account_presenter.h"
#include "ui/settings/sign_in_form.h"

#include <QWidget>

namespace qs {

class AppModel;
class Initials;
class InkTextField;
class LectureStore;
class PrimaryButton;
class Scheduler;
class SecondaryButton;
class SignOutConfirmation;
class TextLabel;

// The name that goes on the teacher's classes and notes: a field and "Save".
// The field shows the saved name when the group is made and whenever the saved
// name changes; otherwise it keeps what the teacher typed.
class NameGroup : public QWidget {
    Q_OBJECT
public:
    NameGroup(AppModel &model, const QString &saved, QWidget *parent = nullptr);

    void setSaved(const QString &saved);
    const QString &saved() const { return saved_; }
    // Saves the field's text as typed; the model trims it.
    void save();

    InkTextField *field() const { return field_; }
    SecondaryButton *saveButton() const { return save_; }

private:
    void updateSave();

    AppModel &model_;
    QString saved_;
    InkTextField *field_;
    SecondaryButton *save_;
};

// The account settings for the real library without a signed-in account: the
// compact sign-in form when a server is configured, a retry while a session's
// account has not loaded, or a note that sign-in is not available.
class SignInPanel : public QWidget {
    Q_OBJECT
public:
    explicit SignInPanel(AppModel &model, QWidget *parent = nullptr);

    SignInPanelBody body() const { return body_; }
    void refresh();

    SignInForm *form() const { return form_; }
    TextLabel *titleLabel() const { return title_; }
    TextLabel *bodyLabel() const { return text_; }
    PrimaryButton *tryAgainButton() const { return tryAgain_; }
    SecondaryButton *signOutButton() const { return signOut_; }

private:
    AppModel &model_;
    SignInPanelBody body_ = SignInPanelBody::noServer;
    bool shown_ = false;
    SignInForm *form_;
    QWidget *message_;
    TextLabel *title_;
    TextLabel *text_;
    QWidget *buttons_;
    PrimaryButton *tryAgain_;
    SecondaryButton *signOut_;
};

// The account tab of the settings: who is signed in, "Sign out" behind a
// confirmation and the name group; or the sign-in panel.
class AccountPanel : public QWidget {
    Q_OBJECT
public:
    AccountPanel(AppModel &model, LectureStore &store, Scheduler &scheduler, QWidget *parent = nullptr);

    AccountPanelBody body() const { return body_; }
    SignInPanel *signInPanel() const { return signInPanel_; }
    QWidget *signedInView() const { return signedIn_; }
    QWidget *identityRow() const { return identity_; }
    Initials *initials() const { return initials_; }
    TextLabel *nameLine() const { return name_; }
    TextLabel *emailLine() const { return email_; }
    SecondaryButton *signOutButton() const { return signOut_; }
    NameGroup *nameGroup() const { return nameGroup_; }
    SignOutConfirmation *confirmation() const { return confirmation_; }
    RefreshGate *gate() const { return gate_; }

private:
    void refresh();

    AppModel &model_;
    LectureStore &store_;
    AccountPanelBody body_ = AccountPanelBody::signedIn;
    SignInPanel *signInPanel_;
    QWidget *signedIn_;
    QWidget *identity_;
    Initials *initials_;
    TextLabel *name_;
    TextLabel *email_;
    SecondaryButton *signOut_;
    NameGroup *nameGroup_;
    SignOutConfirmation *confirmation_;
    RefreshGate *gate_;
};

} // namespace qs
