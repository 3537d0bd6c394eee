/*
 * Shows the sign-in state as one of several arrangements of the same widgets. The constructor
 * creates all of them once; refresh() derives a view value from the model and the store, compares
 * it with the last one and then sets visibility and texts. Changes reach refresh() through the
 * gate, which watches the store and the model, so the click handlers never update the card
 * themselves.
 */
#include "ui/settings/account_card.h"

#include "app/app_model.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "library/lecture_store.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/link_button.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"
#include "ui/settings/account_parts.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace qs {

AccountCard::AccountCard(AppModel &model, LectureStore &store, QWidget *parent)
    : QWidget(parent), model_(model), store_(store)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    identity_ = new QWidget(this);
    setAccessibleRole(identity_, AccessibleRole::staticText);
    auto *identity = new QHBoxLayout(identity_);
    identity->setContentsMargins(0, 0, 0, 0);
    identity->setSpacing(8);
    // An empty creator stands in until refresh() has a real one.
    initials_ = new Initials(Creator(), 32, identity_);
    identity->addWidget(initials_, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    name_ = new MiddleElidedLabel(TypeStyle::smallSemibold, ColorToken::ink, identity_);
    email_ = new MiddleElidedLabel(TypeStyle::caption, ColorToken::muted, identity_);
    lines->addWidget(name_);
    lines->addWidget(email_);
    // The stretch gives the name and email lines all the width the initials leave.
    identity->addLayout(lines, 1);
    column->addWidget(identity_);

    state_ = new TextLabel(QString(), TypeStyle::smallSemibold, ColorToken::ink, this);
    column->addWidget(state_);

    links_ = new QWidget(this);
    auto *links = new QHBoxLayout(links_);
    links->setContentsMargins(0, 0, 0, 0);
    account_ = new LinkButton(AccountTexts::account, links_);
    signOut_ = new LinkButton(AccountTexts::signOut, links_);
    links->addWidget(account_, 0, Qt::AlignVCenter);
    links->addStretch(1);
    links->addWidget(signOut_, 0, Qt::AlignVCenter);
    column->addWidget(links_);

    signIn_ = new SecondaryButton(AccountTexts::signIn, Symbol::personCropCircle, ControlSize::small,
                                  SecondaryButton::Tone::normal, this);
    column->addWidget(signIn_, 0, Qt::AlignLeft);

    confirmation_ = new SignOutConfirmation(model_, this);
    connect(account_, &QAbstractButton::clicked, this, [this] { model_.showAccount(); });
    connect(signIn_, &QAbstractButton::clicked, this, [this] { model_.showAccount(); });
    // Goes to the confirmation first, unlike the other two buttons, which lead straight to the
    // account screen.
    connect(signOut_, &QAbstractButton::clicked, confirmation_, &SignOutConfirmation::ask);

    gate_ = new RefreshGate(this, [this] { refresh(); });
    gate_->watch(&store_, &LectureStore::accountChanged);
    gate_->watch(&model_, &AppModel::signInChanged);
    gate_->watch(&model_, &AppModel::showsSampleDataChanged);
    view_.state = AccountCardView::State::signedIn; // differs from any first view, so refresh() sets everything
    view_.displayName = QStringLiteral("\n");
    // Has to come last: it touches every widget made above.
    refresh();
}

void AccountCard::refresh()
{
    const AccountCardView view = accountCard(model_.usesRealAccount(), model_.hasSession(), store_.account());
    // Most of the work is skipped when nothing visible has changed; view_ must therefore hold
    // exactly what the widgets show.
    if (view == view_)
        return;
    view_ = view;
    using State = AccountCardView::State;
    // Shown again only when this card hid itself, so a card not yet placed
    // never opens as a window of its own.
    if (view.state == State::hidden) {
        hiddenHere_ = true;
        hide();
    } else if (hiddenHere_ && parentWidget()) {
        hiddenHere_ = false;
        show();
    }
    // Signed in shows identity and links; session only shows the state line and links; signed out
    // shows the state line and the sign-in button; hidden shows none of them.
    identity_->setVisible(view.state == State::signedIn);
    state_->setVisible(view.state == State::sessionOnly || view.state == State::signedOut);
    links_->setVisible(view.state == State::signedIn || view.state == State::sessionOnly);
    signIn_->setVisible(view.state == State::signedOut);
    // Without a creator the earlier initials stay set.
    if (view.creator)
        initials_->setCreator(*view.creator);
    name_->setText(view.displayName);
    // A missing email clears the text and also hides the line, so it leaves no gap under the name.
    email_->setText(view.emailLine.value_or(QString()));
    email_->setVisible(view.emailLine.has_value());
    identity_->setAccessibleName(view.accessibleName);
    // Every state but session only gets the signed-out text, which does no harm when signed in
    // because the line is hidden then.
    state_->setText(view.state == State::sessionOnly ? AccountTexts::signedIn : AccountTexts::notSignedIn);
    account_->setText(view.state == State::signedIn ? view.accountLink : AccountTexts::account);
    // The link's text may have changed length, so the layout is told to ask for its size again.
    account_->updateGeometry();
}

void AccountCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintInkBordered(painter, QRectF(rect()), Palette::surface(), metrics::Radius::inner, metrics::Stroke::border,
                     Palette::ink());
}

} // namespace qs
