/*
 * Builds the account tab of the settings and keeps it in step with the model and the store. Both
 * views, signed in and sign-in panel, are created up front; AccountPanel::refresh reads the
 * account, picks the view to show and hands the state on to SignInPanel and NameGroup. It runs
 * once at the end of construction and is the callback of the gate, which watches one store signal
 * and two model signals. Clicks go the other way, into the model, and change no label or field
 * here themselves.
 */
#include "ui/settings/account_panel.h"

#include "app/app_model.h"
#include "design/metrics.h"
#include "library/lecture_store.h"
#include "ui/kit/card.h"
#include "ui/kit/ink_text_field.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/settings/account_parts.h"
#include "ui/settings/settings_group.h"
#include "ui/views/setting_row.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace qs {
namespace {

// Passing owner to the constructor installs the layout on it, so this may run only once per
// widget: Qt refuses a second top-level layout. Without an argument the margins are zero, in place
// of the style's defaults.
QVBoxLayout *column(QWidget *owner, int spacing, const QMargins &margins = {})
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// The field and the button are created without a parent because their container does not exist
// yet. The field starts out with the saved name.
NameGroup::NameGroup(AppModel &model, const QString &saved, QWidget *parent)
    : QWidget(parent), model_(model), saved_(saved), field_(new InkTextField(saved)),
      save_(new SecondaryButton(AccountTexts::save, std::nullopt, ControlSize::small))
{
    field_->setPlaceholderText(SignInTexts::namePlaceholder);
    field_->setAccessibleName(AccountTexts::yourName);
    field_->setFixedWidth(220);
    auto *control = new QWidget;
    auto *row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    field_->setParent(control);
    save_->setParent(control);
    row->addWidget(field_, 0, Qt::AlignVCenter);
    row->addWidget(save_, 0, Qt::AlignVCenter);
    auto *group = new SettingsGroup(AccountTexts::youGroup, this);
    group->addRow(new SettingRow(AccountTexts::yourName, AccountTexts::nameDetail, control));
    QVBoxLayout *layout = column(this, 0);
    layout->addWidget(group);

    connect(field_, &QLineEdit::textChanged, this, &NameGroup::updateSave);
    connect(field_, &QLineEdit::returnPressed, this, &NameGroup::save);
    connect(save_, &QAbstractButton::clicked, this, &NameGroup::save);
    // The field got its text before textChanged was connected, so the button's first state has to
    // be set here.
    updateSave();
}

// The early return protects typing in progress: AccountPanel::refresh calls this on each run,
// mostly with the name already known. With "One" saved and "One Two" typed, another "One" leaves
// the field alone, while a new saved name replaces its text.
void NameGroup::setSaved(const QString &saved)
{
    if (saved == saved_)
        return;
    // Must come before setText, whose textChanged signal runs updateSave, and that compares the
    // field with saved_.
    saved_ = saved;
    field_->setText(saved);
    // Needed as well as the signal: after a save the field often holds the new name already, so
    // setText changes nothing, emits nothing and would leave the button enabled.
    updateSave();
}

// Leaves saved_ untouched, so "Save" does not go grey on the click itself but when setSaved brings
// the new name.
void NameGroup::save()
{
    // Neither kept nor cancelled; the model reports the outcome in a toast.
    auto task = model_.setName(field_->text());
}

void NameGroup::updateSave() { save_->setEnabled(nameSaveEnabled(field_->text(), saved_)); }

// Puts the form and the message into the same card and lets refresh show one of them. The two
// buttons sit inside message_, so hiding the message hides them too.
SignInPanel::SignInPanel(AppModel &model, QWidget *parent) : QWidget(parent), model_(model)
{
    auto *content = new QWidget;
    QVBoxLayout *inner = column(content, 16);
    // A row, so the form's height follows the width it is given, at most 400.
    auto *formRow = new QHBoxLayout;
    form_ = new SignInForm(model_, SignInForm::Layout::compact, content);
    form_->setMaximumWidth(400);
    // The form takes the whole width up to its maximum, and only then does the stretch get
    // anything: at 600 the form is 400 wide and the stretch fills the rest.
    formRow->addWidget(form_, 1);
    formRow->addStretch(0);
    inner->addLayout(formRow);
    message_ = new QWidget(content);
    QVBoxLayout *message = column(message_, 16);
    title_ = new TextLabel(QString(), TypeStyle::h2, ColorToken::ink, message_);
    title_->setHeading(true);
    text_ = new TextLabel(QString(), TypeStyle::body, ColorToken::muted, message_);
    message->addWidget(title_);
    message->addWidget(text_);
    buttons_ = new QWidget(message_);
    auto *buttons = new QHBoxLayout(buttons_);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    tryAgain_ = new PrimaryButton(AccountTexts::tryAgain, std::nullopt, ControlSize::regular, buttons_);
    signOut_ = new SecondaryButton(AccountTexts::signOut, std::nullopt, ControlSize::regular,
                                   SecondaryButton::Tone::normal, buttons_);
    buttons->addWidget(tryAgain_, 0, Qt::AlignVCenter);
    buttons->addWidget(signOut_, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    message->addWidget(buttons_);
    inner->addWidget(message_);

    QVBoxLayout *layout = column(this, 0);
    auto *card = new Card(content, 24, true, false, metrics::Radius::panel, this);
    layout->addWidget(card);
    layout->addSpacing(24);
    layout->addWidget(new PrivacyNote(AccountTexts::privacy, this));
    layout->addStretch(1);

    connect(tryAgain_, &QAbstractButton::clicked, this, [this] { auto task = model_.refreshAccount(); });
    // No confirmation here: the session cannot be used anyway.
    connect(signOut_, &QAbstractButton::clicked, this, [this] { auto task = model_.signOut(); });
    // Has to stay last, since it uses the widgets made above.
    refresh();
}

void SignInPanel::refresh()
{
    const SignInPanelBody body = signInPanelBody(model_.hasSession(), model_.hasServer());
    // body_ starts as noServer, so without shown_ a first result of noServer would look unchanged
    // and return here, leaving the form, the message and the buttons all unhidden and the labels
    // empty.
    if (shown_ && body == body_)
        return;
    shown_ = true;
    body_ = body;
    form_->setVisible(body == SignInPanelBody::form);
    message_->setVisible(body != SignInPanelBody::form);
    // Only unreachable has something to retry or sign out of; noServer shows the same title and
    // text labels without buttons.
    buttons_->setVisible(body == SignInPanelBody::unreachable);
    // For the form these two lines set the texts for noServer as well, which does no harm because
    // message_ is hidden then.
    title_->setText(body == SignInPanelBody::unreachable ? AccountTexts::unreachableTitle : AccountTexts::signInTitle);
    text_->setText(body == SignInPanelBody::unreachable ? AccountTexts::unreachableBody : AccountTexts::noServerBody);
}

AccountPanel::AccountPanel(AppModel &model, LectureStore &store, Scheduler &, QWidget *parent)
    : QWidget(parent), model_(model), store_(store)
{
    signInPanel_ = new SignInPanel(model_, this);
    signedIn_ = new QWidget(this);

    auto *content = new QWidget;
    QVBoxLayout *inner = column(content, 16);
    identity_ = new QWidget(content);
    auto *identity = new QHBoxLayout(identity_);
    identity->setContentsMargins(0, 0, 0, 0);
    identity->setSpacing(16);
    // An empty creator stands in until refresh sets the account's own.
    initials_ = new Initials(Creator(), 44, identity_);
    identity->addWidget(initials_, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    name_ = new TextLabel(QString(), TypeStyle::h3, ColorToken::ink, identity_);
    name_->setWrap(TextBlock::Wrap::singleLine);
    email_ = new TextLabel(QString(), TypeStyle::small, ColorToken::muted, identity_);
    email_->setWrap(TextBlock::Wrap::singleLine);
    lines->addWidget(name_);
    lines->addWidget(email_);
    // The stretch gives the spare width to the two lines of text, which pushes "Sign out" to the
    // end of the row.
    identity->addLayout(lines, 1);
    signOut_ = new SecondaryButton(AccountTexts::signOut, Symbol::rectanglePortraitAndArrowRight, ControlSize::small,
                                   SecondaryButton::Tone::normal, identity_);
    identity->addWidget(signOut_, 0, Qt::AlignVCenter);
    inner->addWidget(identity_);

    QVBoxLayout *view = column(signedIn_, 0);
    view->addWidget(new Card(content, 24, true, false, metrics::Radius::panel, signedIn_));
    view->addSpacing(24);
    // Starts with the store's present name, so the first refresh normally finds it unchanged in
    // setSaved.
    nameGroup_ = new NameGroup(model_, savedName(store_.account()), signedIn_);
    view->addWidget(nameGroup_);
    view->addStretch(1);

    QVBoxLayout *layout = column(this, 0);
    layout->addWidget(signInPanel_);
    layout->addWidget(signedIn_);

    confirmation_ = new SignOutConfirmation(model_, this);
    // Unlike the button of the sign-in panel, this one asks first, because here the click would
    // end a working sign-in.
    connect(signOut_, &QAbstractButton::clicked, confirmation_, &SignOutConfirmation::ask);

    // Created after the widgets, because its callback uses nearly all of them.
    gate_ = new RefreshGate(this, [this] { refresh(); });
    gate_->watch(&store_, &LectureStore::accountChanged);
    gate_->watch(&model_, &AppModel::signInChanged);
    gate_->watch(&model_, &AppModel::showsSampleDataChanged);
    refresh();
}

// Works on one copy of the account, so the choice of view, the identity row and the name group
// agree with each other. Safe to repeat: the parts it calls return early when nothing has changed.
void AccountPanel::refresh()
{
    const Account account = store_.account();
    body_ = accountPanelBody(model_.usesRealAccount(), account);
    signInPanel_->setVisible(body_ == AccountPanelBody::signInPanel);
    signedIn_->setVisible(body_ == AccountPanelBody::signedIn);
    // Runs even while the panel is hidden, so it already has the right card when it is next shown.
    signInPanel_->refresh();
    // Tested apart from body_, since the signed-in view is also chosen without an e-mail when the
    // real account is not in use. The labels then keep their old texts, unseen.
    identity_->setVisible(account.email.has_value());
    if (account.email) {
        const Creator creator(account.name, *account.email);
        initials_->setCreator(creator);
        name_->setText(creator.displayName());
        email_->setText(AccountTexts::signedInAs + *account.email);
    }
    // Depends on the session and not on the e-mail, so the row above and this group can be visible
    // independently.
    nameGroup_->setVisible(model_.hasSession());
    nameGroup_->setSaved(savedName(account));
}

} // namespace qs
