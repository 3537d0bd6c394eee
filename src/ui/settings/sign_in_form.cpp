/*
 * Shows sign-in as two stacked views, one for entering name and e-mail and one for the time after
 * the link was sent, with only one of them visible. The form does not decide on its own which to
 * show: send() and the "different e-mail" link act on AppModel, and its signInChanged signal leads
 * to refresh(), which turns the state into a SignInFormView and applies it. The spinner and the
 * focus rings lie outside the layouts, so the form places the first and paints the second by
 * itself.
 */
#include "ui/settings/sign_in_form.h"

#include "app/app_model.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "platform/trim.h"
#include "ui/kit/link_button.h"
#include "ui/kit/primary_button.h"
#include "ui/kit/symbol.h"
#include "ui/kit/text_label.h"
#include "ui/settings/sign_in_parts.h"

#include <QApplication>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

namespace qs {
namespace {

// The sent view's tile: an envelope on the highlight colour.
class EnvelopeTile : public QWidget {
public:
    explicit EnvelopeTile(QWidget *parent) : QWidget(parent)
    {
        hideFromScreenReaders(this);
        setFixedSize(56, 56);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintInkBordered(painter, QRectF(rect()), Palette::highlight(), metrics::Radius::card,
                         metrics::Stroke::border, Palette::ink());
        const double side = symbolSide(24);
        paintSymbol(painter, Symbol::envelopeBadge, SymbolWeight::semibold,
                    QRectF((width() - side) / 2, (height() - side) / 2, side, side), Palette::onHighlight());
    }
};

// Installs the layout on the owner, which must not have one already, and clears the style's
// default margins so that spacing comes from the given number alone.
QVBoxLayout *column(QWidget *owner, int spacing)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A title and a detail line that wrap and never truncate.
QWidget *heading(QWidget *parent, TextLabel *title, TextLabel *detail)
{
    // Both labels arrive without a parent and are handed to the box here. The caller still has to
    // add the returned box to its own layout.
    auto *box = new QWidget(parent);
    QVBoxLayout *layout = column(box, 8);
    title->setParent(box);
    title->setHeading(true);
    detail->setParent(box);
    layout->addWidget(title);
    layout->addWidget(detail);
    return box;
}

} // namespace

SignInForm::SignInForm(AppModel &model, Layout layout, QWidget *parent)
    : QWidget(parent), model_(model), layout_(layout), entry_(new QWidget(this)), sent_(new QWidget(this))
{
    const TypeStyle titleStyle = layout == Layout::compact ? TypeStyle::h2 : TypeStyle::h1;
    QVBoxLayout *outer = column(this, 0);
    // Room for the focus ring drawn outside the fields.
    outer->setContentsMargins(5, 5, 5, 5);
    outer->addWidget(entry_);
    outer->addWidget(sent_);
    outer->addStretch(1); // room to spare goes below the form, never between its parts

    // The entry view.
    QVBoxLayout *entry = column(entry_, 24);
    title_ = new TextLabel(SignInTexts::title, titleStyle, ColorToken::ink);
    entry->addWidget(heading(entry_, title_, new TextLabel(SignInTexts::detail, TypeStyle::body, ColorToken::muted)));
    auto *fields = new QWidget(entry_);
    QVBoxLayout *fieldColumn = column(fields, 16);
    name_ = new SignInField(SignInTexts::nameLabel, SignInTexts::namePlaceholder, fields);
    email_ = new SignInField(SignInTexts::emailLabel, SignInTexts::emailPlaceholder, fields);
    fieldColumn->addWidget(name_);
    fieldColumn->addWidget(email_);
    entry->addWidget(fields);
    auto *action = new QWidget(entry_);
    QVBoxLayout *actionColumn = column(action, 12);
    sendButton_ = new PrimaryButton(SignInTexts::send, std::nullopt, ControlSize::large, action);
    sendButton_->setStretched(true);
    // A child of the button but in no layout, so placeSpinner() has to move it whenever the
    // button's size or title changes.
    spinner_ = new SignInSpinner(Palette::onAccent(), sendButton_);
    spinner_->hide();
    // Lets eventFilter() see the button's resizes, which the form would not otherwise hear of.
    sendButton_->installEventFilter(this);
    failure_ = new SymbolLine(Symbol::exclamationmarkCircle, QString(), TypeStyle::smallMedium, ColorToken::danger,
                              action);
    failure_->hide();
    actionColumn->addWidget(sendButton_);
    actionColumn->addWidget(failure_);
    entry->addWidget(action);

    // The sent view.
    QVBoxLayout *sent = column(sent_, 24);
    auto *tile = new EnvelopeTile(sent_);
    sent->addWidget(tile);
    sentDetail_ = new TextLabel(QString(), TypeStyle::body, ColorToken::muted);
    sent->addWidget(heading(sent_, new TextLabel(SignInTexts::sentTitle, titleStyle, ColorToken::ink), sentDetail_));
    auto *steps = new QWidget(sent_);
    QVBoxLayout *stepColumn = column(steps, 8);
    stepColumn->addWidget(
        new SymbolLine(Symbol::laptopcomputer, SignInTexts::openWithin, TypeStyle::body, ColorToken::ink, steps));
    stepColumn->addWidget(
        new SymbolLine(Symbol::cursorarrowClick, SignInTexts::clickOpen, TypeStyle::body, ColorToken::ink, steps));
    stepColumn->addWidget(new SymbolLine(Symbol::tray, SignInTexts::lookInSpam, TypeStyle::body, ColorToken::ink, steps));
    sent->addWidget(steps);
    differentEmail_ = new LinkButton(SignInTexts::differentEmail, sent_);
    sent->addWidget(differentEmail_, 0, Qt::AlignLeft);
    sent_->hide();

    connect(name_->edit(), &QLineEdit::returnPressed, this, [this] { email_->edit()->setFocus(Qt::OtherFocusReason); });
    connect(email_->edit(), &QLineEdit::returnPressed, this, &SignInForm::send);
    connect(sendButton_, &QAbstractButton::clicked, this, &SignInForm::send);
    // Only the state is reset here; the switch back to the entry view follows from the change
    // signal. The fields are not cleared, so the typed address can be corrected.
    connect(differentEmail_, &QAbstractButton::clicked, this, [this] { model_.setSignIn(SignInState::idle()); });
    // The focus ring is painted by the form, not by the field, so the form must repaint when a
    // field gains or loses focus.
    for (SignInField *field : {name_, email_})
        connect(field->edit(), &SignInLineEdit::focusChanged, this, qOverload<>(&QWidget::update));

    gate_ = new RefreshGate(this, [this] { refresh(); });
    gate_->watch(&model_, &AppModel::signInChanged);
    // Applies the current state at once, since a sign-in may already be under way or sent when the
    // form is built.
    refresh();
}

SignInLineEdit *SignInForm::nameField() const { return name_->edit(); }
SignInLineEdit *SignInForm::emailField() const { return email_->edit(); }
// Asks for the view's own hidden flag, so the answer is right even while the form or its window is
// not on screen, when isVisible() would be false.
bool SignInForm::showsSentView() const { return !sent_->isHidden(); }

void SignInForm::send()
{
    // One request at a time: Return in the e-mail field works in every state.
    if (model_.signIn().kind == SignInState::Kind::working)
        return;
    // Text of only spaces and tabs counts as empty: the cursor goes back to the field and no
    // request starts. The trimmed copy serves this test alone; the model receives the text as
    // typed.
    if (trimSpacesAndTabs(email_->edit()->text()).isEmpty()) {
        email_->edit()->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The task is not tied to the form: its outcome lands in the model.
    auto task = model_.sendSignInLink(email_->edit()->text(), name_->edit()->text());
}

void SignInForm::refresh()
{
    const SignInFormView view = signInForm(model_.signIn());
    // Has to be read before update(), which replaces the remembered view. It is empty on the first
    // run.
    const std::optional<SignInFormView> before = presented_.last();
    if (!presented_.update(view))
        return;
    sendButton_->setTitle(view.sendTitle);
    sendButton_->setEnabled(view.sendEnabled);
    spinner_->setVisible(view.spinner);
    // Comes after the new title is set, because the position depends on the label's width.
    placeSpinner();
    failure_->setText(view.failure.value_or(QString()));
    failure_->setVisible(view.failure.has_value());
    sentDetail_->setText(view.sentDetail);
    const bool sent = view.body == SignInFormView::Body::sent;
    // Hiding the focused view would pass the focus on to a field by itself.
    QWidget *focused = QApplication::focusWidget();
    // Picks the view about to be hidden: the entry view when the link was sent, else the sent
    // view. Focus elsewhere in the application is left alone.
    if (focused && (sent ? entry_ : sent_)->isAncestorOf(focused))
        focused->clearFocus();
    entry_->setVisible(!sent);
    sent_->setVisible(sent);
    // Focus moves only on the way back from the sent view. A failed attempt stays in the entry
    // view, so the user's place there is kept, and the first refresh moves nothing.
    if (!sent && before && before->body == SignInFormView::Body::sent)
        focusEntry();
}

void SignInForm::focusEntry()
{
    // The compact form does not take the focus by itself; a click or the Tab key still works
    // there.
    if (layout_ == Layout::full && !entry_->isHidden())
        name_->edit()->setFocus(Qt::OtherFocusReason);
}

void SignInForm::placeSpinner()
{
    const QRectF face = sendButton_->faceRect();
    // Puts the spinner 8 to the left of the centred label. With the face centred at 200, a label
    // 100 wide and a side of 16, left is 200 - 50 - 8 - 16 = 126.
    const double left = face.center().x() - sendButton_->labelWidth() / 2 - 8 - SignInSpinner::kSide;
    spinner_->move(int(left), int(face.center().y() - SignInSpinner::kSide / 2.0));
}

bool SignInForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sendButton_ && event->type() == QEvent::Resize)
        placeSpinner();
    // The event is passed on rather than consumed, so the button still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void SignInForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeSpinner();
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored, and should not pull the focus back to the name field.
    if (!event->spontaneous())
        focusEntry();
}

void SignInForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (SignInField *field : {name_, email_}) {
        SignInLineEdit *edit = field->edit();
        // A field in the hidden entry view gets no ring. Visibility is asked relative to the form,
        // so the form's own ancestors play no part.
        if (!edit->hasFocus() || !edit->isVisibleTo(this))
            continue;
        // The edit sits several widgets deep, so its corner is mapped into the form's coordinates
        // before painting.
        const QRectF box(edit->mapTo(this, QPoint(0, 0)), QSizeF(edit->size()));
        paintFocusRing(painter, box, true, metrics::Radius::inner);
    }
}

} // namespace qs
