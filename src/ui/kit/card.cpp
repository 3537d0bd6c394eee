/*
 * Lays out and paints a bordered panel around one content widget, and shifts panel and content
 * together on hover when elevated. The margins fix the resting face, the animated lift offsets it,
 * and painting and content placement both start from that offset face, so they move in step. Size
 * queries use only the resting margins, so hovering does not change the space the card asks for.
 */
#include "ui/kit/card.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/reduce_motion.h"
#include "design/shape.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace qs {

using namespace metrics;

Card::Card(QWidget *content, double padding, bool elevated, bool interactive, double cornerRadius, QWidget *parent)
    : QWidget(parent), content_(content), padding_(padding), elevated_(elevated), interactive_(interactive),
      cornerRadius_(cornerRadius), shadow_(cornerRadius, interactive, false, true), lift_(0, this)
{
    if (content_) {
        content_->setParent(this);
        content_->installEventFilter(this);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The content is a child widget with its own geometry, so a repaint alone would leave it
    // behind while the face moves.
    connect(&lift_, &Animator::valueChanged, this, [this] {
        placeContent();
        update();
    });
}

QMarginsF Card::faceMargins() const
{
    if (!elevated_)
        return {};
    const double lift = interactive_ ? HardShadow::hoverLift : 0;
    return QMarginsF(lift, lift, HardShadow::offset, HardShadow::offset);
}

QPointF Card::faceOffset() const { return QPointF(-lift_.value(), -lift_.value()); }

QRectF Card::faceRect() const { return QRectF(rect()).marginsRemoved(faceMargins()); }

QSize Card::sizeHint() const
{
    const QMarginsF m = faceMargins();
    const QSize inner = content_ ? content_->sizeHint() : QSize();
    const int width = int(std::ceil(inner.width() + 2 * padding_ + m.left() + m.right()));
    return QSize(width, heightForWidth(width));
}

QSize Card::minimumSizeHint() const
{
    const QMarginsF m = faceMargins();
    const QSize inner = content_ ? content_->minimumSizeHint() : QSize();
    return QSize(int(std::ceil(inner.width() + 2 * padding_ + m.left() + m.right())),
                 heightForWidth(sizeHint().width()));
}

bool Card::hasHeightForWidth() const { return true; }

// The content is asked at the width left inside padding and margins. A flat card 200 wide with
// padding 16 asks at 168; an answer of 40 makes the card 72 high.
int Card::heightForWidth(int width) const
{
    const QMarginsF m = faceMargins();
    const int innerWidth = int(width - 2 * padding_ - m.left() - m.right());
    int inner = 0;
    if (content_)
        inner = content_->hasHeightForWidth() ? content_->heightForWidth(innerWidth) : content_->sizeHint().height();
    return int(std::ceil(inner + 2 * padding_ + m.top() + m.bottom()));
}

void Card::placeContent()
{
    if (!content_)
        return;
    const QRectF inner =
        faceRect().translated(faceOffset()).adjusted(padding_, padding_, -padding_, -padding_);
    // The offset can be fractional during the animation; the aligned rectangle is the smallest
    // whole-pixel one that holds the inner area.
    content_->setGeometry(inner.toAlignedRect());
}

void Card::resizeEvent(QResizeEvent *event)
{
    placeContent();
    QWidget::resizeEvent(event);
}

bool Card::eventFilter(QObject *watched, QEvent *event)
{
    // The card has no layout of its own, so a layout request from the content must be passed on by
    // hand for the parent to query the card's size again.
    if (watched == content_ && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

void Card::hoverChanged(bool hovering)
{
    // Set before the elevated check because isHovered() reads it for flat cards too.
    shadow_.setHovering(hovering);
    if (!elevated_)
        return;
    const bool reduced = reduceMotion();
    lift_.animateTo(shadow_.lift(reduced), HardShadowModifier::animation(reduced));
}

void Card::enterEvent(QEnterEvent *event)
{
    hoverChanged(true);
    QWidget::enterEvent(event);
}

void Card::leaveEvent(QEvent *event)
{
    hoverChanged(false);
    QWidget::leaveEvent(event);
}

void Card::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rest = faceRect();
    if (elevated_)
        shadow_.paintShadow(painter, rest);
    paintInkBordered(painter, rest.translated(faceOffset()), Palette::surface(), cornerRadius_, Stroke::border,
                     Palette::ink());
}

} // namespace qs
