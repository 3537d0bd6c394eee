/*
 * Stacks a headline, a message and an optional accessory, each centred across the available width.
 * One function computes all rectangles and the total height for a given width; the size queries
 * take their heights from it and the resize handler applies its rectangles, so what is promised
 * and what is placed agree. The widget places its children itself, without a layout.
 */
#include "ui/kit/empty_state.h"

#include "ui/kit/headline_with_mark.h"
#include "ui/kit/text_label.h"

#include <QEvent>

#include <algorithm>

namespace qs {
namespace {

constexpr int kPadding = 32;
constexpr int kSpacing = 16;
constexpr int kAccessoryExtra = 12;
constexpr int kMessageWidth = 440;

} // namespace

EmptyState::EmptyState(const QString &headline, std::optional<QString> highlighted, const QString &message,
                       QWidget *accessory, QWidget *parent)
    : QWidget(parent),
      headline_(new HeadlineWithMark(headline, std::move(highlighted), TypeStyle::display, this)),
      message_(new TextLabel(message, TypeStyle::body, ColorToken::muted, this)),
      accessory_(accessory)
{
    headline_->setAlignment(Qt::AlignHCenter);
    message_->setAlignment(Qt::AlignHCenter);
    message_->setMaximumTextWidth(kMessageWidth);
    if (accessory_) {
        accessory_->setParent(this);
        // No layout watches the accessory, so its layout requests are picked up by the event
        // filter.
        accessory_->installEventFilter(this);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

EmptyState::Frames EmptyState::frames(int width) const
{
    Frames f;
    // At least 1, so a width below the padding never hands the children a zero or negative width.
    const int inner = std::max(1, width - 2 * kPadding);
    const int headlineWidth = std::min(inner, headline_->sizeHint().width());
    f.headline = QRect(kPadding + (inner - headlineWidth) / 2, kPadding, headlineWidth,
                       headline_->heightForWidth(headlineWidth));
    // At width 600 the inner width is 536; a message whose hint is 700 is capped at 440 and starts
    // at 32 + (536 - 440) / 2 = 80.
    const int messageWidth = std::min({inner, kMessageWidth, message_->sizeHint().width()});
    f.message = QRect(kPadding + (inner - messageWidth) / 2, f.headline.bottom() + 1 + kSpacing, messageWidth,
                      message_->heightForWidth(messageWidth));
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the edge where
    // the next gap begins.
    int bottom = f.message.bottom() + 1;
    // isHidden() asks about the accessory itself, so it still counts while the parent is not yet
    // shown. A hidden one takes neither height nor gap.
    if (accessory_ && !accessory_->isHidden()) {
        const QSize size = accessory_->sizeHint();
        const int w = std::min(inner, size.width());
        const int h = accessory_->hasHeightForWidth() ? accessory_->heightForWidth(w) : size.height();
        f.accessory = QRect(kPadding + (inner - w) / 2, bottom + kSpacing + kAccessoryExtra, w, h);
        bottom = f.accessory.bottom() + 1;
    }
    f.height = bottom + kPadding;
    return f;
}

QSize EmptyState::sizeHint() const
{
    int width = std::max(headline_->sizeHint().width(), std::min(kMessageWidth, message_->sizeHint().width()));
    if (accessory_ && !accessory_->isHidden())
        width = std::max(width, accessory_->sizeHint().width());
    width += 2 * kPadding;
    return QSize(width, frames(width).height);
}

QSize EmptyState::minimumSizeHint() const
{
    // Narrower, it grows taller through heightForWidth; the least height is
    // the one at its ideal width.
    return QSize(2 * kPadding + 120, frames(sizeHint().width()).height);
}

int EmptyState::heightForWidth(int width) const { return frames(width).height; }

void EmptyState::resizeEvent(QResizeEvent *event)
{
    // Taller than needed: the stack sits in the middle.
    Frames f = frames(width());
    // With height 500 and a stack of 300 everything moves down by 100. When the widget is too
    // short the shift stays 0, so the top remains in view.
    const int shift = std::max(0, (height() - f.height) / 2);
    headline_->setGeometry(f.headline.translated(0, shift));
    message_->setGeometry(f.message.translated(0, shift));
    if (accessory_)
        accessory_->setGeometry(f.accessory.translated(0, shift));
    QWidget::resizeEvent(event);
}

bool EmptyState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == accessory_ && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

} // namespace qs
