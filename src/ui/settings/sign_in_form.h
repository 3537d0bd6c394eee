#pragma once

#include "ui/kit/refresh_gate.h"
#include "ui/settings/sign_in_presenter.h"

#include <QWidget>

namespace qs {

class AppModel;
class LinkButton;
class PrimaryButton;
class SignInField;
class SignInLineEdit;
class SignInSpinner;
class SymbolLine;
class TextLabel;

// Asks for the teacher's name and e-mail address and has the app model e-mail
// a sign-in link, then follows the model's sign-in state. The typed texts live
// as long as the form. The compact form (in the account settings) has a
// smaller title and takes no focus when it comes on screen.
class SignInForm : public QWidget {
    Q_OBJECT
public:
    enum class Layout { full, compact };

    explicit SignInForm(AppModel &model, Layout layout = Layout::full, QWidget *parent = nullptr);

    Layout layoutKind() const { return layout_; }
    // Sends the link for the typed address. Nothing is sent for an address of
    // spaces and tabs (the e-mail field takes the focus) or while a request is
    // under way.
    void send();

    SignInLineEdit *nameField() const;
    SignInLineEdit *emailField() const;
    PrimaryButton *sendButton() const { return sendButton_; }
    SignInSpinner *spinner() const { return spinner_; }
    SymbolLine *failureLine() const { return failure_; }
    TextLabel *titleLabel() const { return title_; }
    TextLabel *sentDetailLabel() const { return sentDetail_; }
    LinkButton *differentEmailButton() const { return differentEmail_; }
    bool showsSentView() const;
    RefreshGate *gate() const { return gate_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    void placeSpinner();
    void focusEntry();

    AppModel &model_;
    Layout layout_;
    QWidget *entry_;
    QWidget *sent_;
    TextLabel *title_;
    SignInField *name_;
    SignInField *email_;
    PrimaryButton *sendButton_;
    SignInSpinner *spinner_;
    SymbolLine *failure_;
    TextLabel *sentDetail_;
    LinkButton *differentEmail_;
    RefreshGate *gate_;
    Presented<SignInFormView> presented_;
};

} // namespace qs
