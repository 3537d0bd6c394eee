/*
 * Holds the small pieces of the account views: two widgets that paint themselves and the question
 * asked before signing out. The widgets keep their content, compare it in their setters and
 * repaint only when it differs. The confirmation keeps a guarded pointer to its open box, which
 * both prevents a second box and tells whether one is open.
 */
#include "ui/settings/account_parts.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "ui/settings/account_presenter.h"
#include "ui/settings/sign_in_parts.h"

#include <QPushButton>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qs {

Initials::Initials(const Creator &creator, double size, QWidget *parent)
    : QWidget(parent), size_(size), letters_(initialsLetters(creator))
{
    hideFromScreenReaders(this);
    setFixedSize(sizeHint());
}

// Compares letters, not creators, so another teacher with the same initials causes no repaint.
void Initials::setCreator(const Creator &creator)
{
    const QString letters = initialsLetters(creator);
    if (letters == letters_)
        return;
    letters_ = letters;
    update();
}

QSize Initials::sizeHint() const
{
    // Rounded up so that a fractional size is not clipped at the right and bottom.
    const int side = int(std::ceil(size_));
    return QSize(side, side);
}

void Initials::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, size_, size_);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::highlight());
    painter.drawEllipse(circle);
    QFont font = QWidget::font();
    // At size 44 this is 16.72, rounded to 17 pixels. The lower bound of 1 is there because Qt
    // rejects a pixel size of zero.
    font.setPixelSize(std::max(1, int(std::lround(size_ * 0.38))));
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Palette::onHighlight());
    painter.drawText(circle, Qt::AlignCenter, letters_);
    // The ring lies inside the circle's edge.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::ink(), 1.5));
    // A pen 1.5 wide reaches 0.75 to each side of its path, so at size 44 the path runs from 0.75
    // to 43.25 and the ring from 0 to 44.
    painter.drawEllipse(circle.adjusted(0.75, 0.75, -0.75, -0.75));
}

MiddleElidedLabel::MiddleElidedLabel(TypeStyle style, ColorToken color, QWidget *parent)
    : QWidget(parent), style_(style), color_(color)
{
    // Ignored lets the layout give any width, however long the text; the height stays that of the
    // hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

// Worked out afresh on each call, so measuring, cutting and painting use the same font.
QFont MiddleElidedLabel::font() const { return textStyle(style_, typeScale(this)); }

void MiddleElidedLabel::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    // Screen readers get the whole text even when the drawn one is cut.
    setAccessibleName(text);
    updateGeometry();
    update();
}

QString MiddleElidedLabel::shownText() const
{
    return QFontMetricsF(font()).elidedText(text_, Qt::ElideMiddle, width());
}

QSize MiddleElidedLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return QSize(int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height())));
}

QSize MiddleElidedLabel::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void MiddleElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(Palette::of(color_));
    const QFontMetricsF metrics(font());
    // The point given to drawText is on the baseline, so the ascent puts the top of the line at 0.
    painter.drawText(QPointF(0, metrics.ascent()), shownText());
}

SignOutConfirmation::SignOutConfirmation(AppModel &model, QWidget *owner)
    : QObject(owner), model_(model), owner_(owner)
{
}

void SignOutConfirmation::ask()
{
    // box_ turns null by itself once the closed box is deleted, so a later click can ask again.
    if (box_)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, AccountTexts::confirmTitle, AccountTexts::confirmTitle,
                                QMessageBox::NoButton, owner_->window());
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(AccountTexts::confirmMessage);
    box->setWindowModality(Qt::WindowModal);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *signOut = box->addButton(AccountTexts::signOut, QMessageBox::DestructiveRole);
    QPushButton *cancel = box->addButton(AccountTexts::cancel, QMessageBox::RejectRole);
    // Cancel answers both Return and Escape, so signing out takes a deliberate choice.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The box stays open while the event loop runs, so the handler checks that the model still
    // exists.
    QPointer<AppModel> model(&model_);
    connect(box, &QMessageBox::buttonClicked, this, [model, signOut](QAbstractButton *clicked) {
        if (clicked != signOut || !model)
            return;
        // Not kept or cancelled: the model signs out when the server has answered.
        auto task = model->signOut();
    });
    box_ = box;
    box->open();
}

} // namespace qs
