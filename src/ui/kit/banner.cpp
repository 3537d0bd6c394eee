/*
 * Lays out and paints a message strip: a badge, a title over an optional message, and optional
 * action widgets at the right. frames computes the geometry for a given width, and the size hints,
 * resizeEvent and paintEvent all use it, so measuring, placing and painting agree. The banner has
 * no layout of its own; only the actions sit in one. Changes to them must therefore be passed on
 * with updateGeometry.
 */
#include "ui/kit/banner.h"

#include "design/metrics.h"
#include "design/shape.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/text_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qs {
namespace {

using namespace metrics;

constexpr int kPaddingH = 16;
constexpr int kPaddingV = 12;
constexpr int kSpacing = 16;
constexpr int kSpacerMinimum = 12;
constexpr int kBadge = 36;
constexpr int kTextSpacing = 2;
constexpr int kActionSpacing = 8;
constexpr double kSymbolPoints = 18;

} // namespace

Banner::KindLook Banner::look(Kind kind)
{
    switch (kind) {
    case Kind::info: return {Symbol::info, ColorToken::ink, ColorToken::background, ColorToken::ink};
    case Kind::warning:
        return {Symbol::exclamationmark, ColorToken::onHighlight, ColorToken::highlight, ColorToken::ink};
    // Error leaves the switch and takes the look below, which also serves values outside the
    // enumerators.
    case Kind::error: break;
    }
    return {Symbol::xmark, ColorToken::danger, ColorToken::background, ColorToken::danger};
}

// An override changes the symbol only; the colours still follow the kind.
Symbol Banner::badgeSymbol(Kind kind, std::optional<Symbol> override) { return override.value_or(look(kind).symbol); }

Banner::Banner(const QString &title, const QString &message, Kind kind, std::optional<Symbol> symbol, QWidget *parent)
    : QWidget(parent),
      kind_(kind),
      symbol_(symbol),
      title_(new TextLabel(title, TypeStyle::bodySemibold, ColorToken::ink, this)),
      message_(new TextLabel(message, TypeStyle::small, ColorToken::muted, this)),
      actions_(new QWidget(this)),
      actionsLayout_(new QHBoxLayout(actions_))
{
    actionsLayout_->setContentsMargins(0, 0, 0, 0);
    actionsLayout_->setSpacing(kActionSpacing);
    // Lets eventFilter notice when an action's size changes.
    actions_->installEventFilter(this);
    actions_->hide();
    // An empty message is hidden, and frames then leaves out both its height and the gap above it.
    message_->setVisible(!message.isEmpty());
    setAccessibleRole(this, AccessibleRole::group);
    setAccessibleName(title);
    setAccessibleDescription(message);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void Banner::addAction(QWidget *action)
{
    // The layout makes the action a child of actions_, which deletes it along with the banner.
    actionsLayout_->addWidget(action, 0, Qt::AlignVCenter);
    actions_->show();
    updateGeometry();
}

bool Banner::hasActions() const { return actionsLayout_->count() > 0; }

// Places everything around one middle line. At width 500 the text starts at 16 + 36 + 16 = 68 and
// gets 500 - 68 - 16 - 12 = 404; actions 100 wide cut that to 288 and start at 384. With a title
// 20 high and a message 30 high the text is 52 high, the banner 52 + 24 = 76, the middle 38, the
// badge top 20 and the message top 34.
Banner::Frames Banner::frames(int width) const
{
    Frames f;
    const QSize actions = hasActions() ? actions_->sizeHint() : QSize(0, 0);
    int textLeft = kPaddingH + kBadge + kSpacing;
    int textWidth = width - textLeft - kPaddingH - kSpacerMinimum;
    if (hasActions())
        textWidth -= kSpacing + actions.width();
    // The floor keeps the width positive when the banner is narrower than its fixed parts.
    textWidth = std::max(textWidth, 40);
    const int titleHeight = title_->heightForWidth(textWidth);
    // isHidden is used because isVisible is also false while the banner itself isn't shown, which
    // would drop the message from early measurements.
    const int messageHeight = message_->isHidden() ? 0 : message_->heightForWidth(textWidth);
    const int textHeight = titleHeight + (message_->isHidden() ? 0 : kTextSpacing + messageHeight);
    const int inner = std::max({kBadge, textHeight, actions.height()});
    f.height = inner + 2 * kPaddingV;
    const double middle = kPaddingV + inner / 2.0;
    f.badge = QRectF(kPaddingH, middle - kBadge / 2.0, kBadge, kBadge);
    const int textTop = int(std::round(middle - textHeight / 2.0));
    f.title = QRect(textLeft, textTop, textWidth, titleHeight);
    f.message = QRect(textLeft, textTop + titleHeight + kTextSpacing, textWidth, messageHeight);
    if (hasActions())
        f.actions = QRect(width - kPaddingH - actions.width(), int(std::round(middle - actions.height() / 2.0)),
                          actions.width(), actions.height());
    return f;
}

QSize Banner::sizeHint() const
{
    // The message counts for at most 480, so a long one wraps instead of widening the banner; the
    // title has no such cap. A title of 200 and a message of 900 give 68 + 480 + 12 + 16 = 576.
    int width = kPaddingH + kBadge + kSpacing +
                std::max(title_->sizeHint().width(), std::min(message_->sizeHint().width(), 480)) + kSpacerMinimum +
                kPaddingH;
    if (hasActions())
        width += kSpacing + actions_->sizeHint().width();
    return QSize(width, frames(width).height);
}

QSize Banner::minimumSizeHint() const
{
    // Reserves 80 for the text, which makes 176 without actions.
    int width = kPaddingH + kBadge + kSpacing + 80 + kSpacerMinimum + kPaddingH;
    if (hasActions())
        width += kSpacing + actions_->sizeHint().width();
    // The height is the one at the preferred width, not at this minimum; heightForWidth answers
    // for narrower widths.
    return QSize(width, frames(sizeHint().width()).height);
}

int Banner::heightForWidth(int width) const { return frames(width).height; }

void Banner::resizeEvent(QResizeEvent *event)
{
    const Frames f = frames(width());
    title_->setGeometry(f.title);
    message_->setGeometry(f.message);
    actions_->setGeometry(f.actions);
    QWidget::resizeEvent(event);
}

bool Banner::eventFilter(QObject *watched, QEvent *event)
{
    // A child that changes its size hint sends a layout request to actions_ and no further, since
    // the banner has no layout. Without this the banner's parent would keep the old size.
    if (watched == actions_ && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::eventFilter(watched, event);
}

void Banner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KindLook kindLook = look(kind_);
    paintInkBordered(painter, QRectF(rect()), Palette::surface(), Radius::card, Stroke::border,
                     Palette::of(kindLook.outline));
    // Same width and same calculation as in resizeEvent, so the painted badge lines up with the
    // labels.
    const Frames f = frames(width());
    paintInkBordered(painter, f.badge, Palette::of(kindLook.badgeFill), Radius::pill, Stroke::hairline, Palette::ink());
    const double side = symbolSide(kSymbolPoints);
    // Centres the symbol's square on the badge by stepping back half a side from its centre.
    paintSymbol(painter, symbol(), SymbolWeight::medium,
                QRectF(f.badge.center().x() - side / 2, f.badge.center().y() - side / 2, side, side),
                Palette::of(kindLook.symbolColor));
}

} // namespace qs
