/*
 * Lays out and paints a permission row: an icon, a title over its reason, the status and, unless
 * access is granted, a button. The texts and the button are child widgets; the card, icon and
 * status are painted. frames() works out all positions from a width, and measuring, placing and
 * painting go through it, so they agree. A status change alters the width of the trailing group,
 * and therefore the wrapping of the texts, so setStatus() also runs the layout again.
 */
#include "ui/kit/permission_row.h"

#include "design/metrics.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/secondary_button.h"
#include "ui/kit/text_label.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qs {
namespace {

using namespace metrics;

constexpr int kPadding = 16;
constexpr int kSpacing = 16;
constexpr int kSpacerMinimum = 12;
// Between the texts and the status: the stack's spacing, then the spacer.
constexpr int kGap = kSpacing + kSpacerMinimum;
constexpr int kIcon = 40;
constexpr int kTextSpacing = 2;
constexpr double kIconPoints = 18;
constexpr double kStatusPoints = 14;
constexpr double kStatusSpacing = 4;

} // namespace

PermissionRow::StatusLook PermissionRow::look(Status status)
{
    switch (status) {
    case Status::granted: return {Symbol::checkmarkCircleFill, ColorToken::success, QStringLiteral("Allowed"), false};
    case Status::notGranted: return {Symbol::xmarkCircleFill, ColorToken::danger, QStringLiteral("Not allowed"), true};
    // Leaves the switch, so a value outside the enumerators gets the same look as unknown.
    case Status::unknown: break;
    }
    return {Symbol::questionmarkCircleFill, ColorToken::muted, QStringLiteral("Not asked yet"), true};
}

QString PermissionRow::accessibleLabel(const QString &title, const QString &reason, Status status)
{
    return title + QStringLiteral(". ") + reason + QStringLiteral(". ") + look(status).word;
}

PermissionRow::PermissionRow(const QString &title, const QString &reason, Symbol symbol, Status status,
                             const QString &actionTitle, std::function<void()> openSettings, QWidget *parent)
    : QWidget(parent),
      symbol_(symbol),
      status_(status),
      title_(new TextLabel(title, TypeStyle::bodySemibold, ColorToken::ink, this)),
      reason_(new TextLabel(reason, TypeStyle::small, ColorToken::muted, this)),
      button_(new SecondaryButton(actionTitle, std::nullopt, ControlSize::small, SecondaryButton::Tone::normal, this))
{
    // An empty function is allowed: the click then does nothing.
    connect(button_, &QAbstractButton::clicked, this, [openSettings = std::move(openSettings)] {
        if (openSettings)
            openSettings();
    });
    setAccessibleRole(this, AccessibleRole::group);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Comes last because setStatus() reads the labels and the button; it sets the button's
    // visibility and the first accessible name.
    setStatus(status);
}

void PermissionRow::setStatus(Status status)
{
    status_ = status;
    // Must precede the layout steps below, since trailingWidth() and frames() leave out a hidden
    // button.
    button_->setVisible(look(status).showsButton);
    setAccessibleName(accessibleLabel(title_->text(), reason_->text(), status));
    updateGeometry();
    // The row often keeps its size when the status changes, and Qt then sends no resize event, so
    // the children are placed by a direct call. The null event marks that case.
    if (isVisible())
        resizeEvent(nullptr);
    update();
}

double PermissionRow::statusWidth() const
{
    const QFontMetricsF metrics(textStyle(TypeStyle::smallMedium, typeScale(this)));
    // The width depends on the status word, so "Not asked yet" leaves the texts less room than
    // "Allowed".
    return std::ceil(symbolSide(kStatusPoints) + kStatusSpacing + metrics.horizontalAdvance(look(status_).word));
}

// The status group and the button after it, with the spacing between them.
int PermissionRow::trailingWidth() const
{
    int width = int(statusWidth());
    // isHidden() and not isVisible(): the latter is false until the row itself is shown, and the
    // button would be missing from sizes asked for before that.
    if (!button_->isHidden())
        width += kSpacing + button_->sizeHint().width();
    return width;
}

PermissionRow::Frames PermissionRow::frames(int width) const
{
    Frames f;
    const int textLeft = kPadding + kIcon + kSpacing;
    const int trailing = trailingWidth();
    // The texts get what the fixed parts leave. A row 600 wide with a trailing group of 200 gives
    // 600 - 72 - 28 - 200 - 16 = 284. In a very narrow row they stop shrinking at 40.
    const int textWidth = std::max(40, width - textLeft - kGap - trailing - kPadding);
    const int titleHeight = title_->heightForWidth(textWidth);
    const int reasonHeight = reason_->heightForWidth(textWidth);
    const int textHeight = titleHeight + kTextSpacing + reasonHeight;
    const QFontMetricsF metrics(textStyle(TypeStyle::smallMedium, typeScale(this)));
    const double statusHeight = std::max<double>(symbolSide(kStatusPoints), metrics.height());
    const int buttonHeight = button_->isHidden() ? 0 : button_->sizeHint().height();
    // The tallest part sets the height and the others are centred on it: an inner height of 44
    // makes the row 76 high with its middle at 38, and the 40-point icon starts at 18.
    const int inner = std::max({kIcon, textHeight, int(std::ceil(statusHeight)), buttonHeight});
    f.height = inner + 2 * kPadding;
    const double middle = kPadding + inner / 2.0;
    f.icon = QRectF(kPadding, middle - kIcon / 2.0, kIcon, kIcon);
    const int textTop = int(std::round(middle - textHeight / 2.0));
    f.title = QRect(textLeft, textTop, textWidth, titleHeight);
    f.reason = QRect(textLeft, textTop + titleHeight + kTextSpacing, textWidth, reasonHeight);
    const double right = width - kPadding;
    const double statusLeft = right - trailing;
    // The status starts the trailing group and the button ends it at the right padding, so the
    // spacing counted in trailingWidth() falls between them.
    f.status = QRectF(statusLeft, middle - statusHeight / 2, statusWidth(), statusHeight);
    // Without a button its frame stays an empty rectangle, which resizeEvent() passes on to the
    // hidden widget.
    if (!button_->isHidden()) {
        const QSize size = button_->sizeHint();
        f.button = QRect(int(right) - size.width(), int(std::round(middle - size.height() / 2.0)), size.width(),
                         size.height());
    }
    return f;
}

QSize PermissionRow::sizeHint() const
{
    // The title can widen the row beyond 280 for the texts; the reason does not, and wraps
    // instead.
    const int width = kPadding + kIcon + kSpacing + std::max(title_->sizeHint().width(), 280) + kGap + trailingWidth() + kPadding;
    return QSize(width, frames(width).height);
}

QSize PermissionRow::minimumSizeHint() const
{
    const int width = kPadding + kIcon + kSpacing + 40 + kGap + trailingWidth() + kPadding;
    // The height is the one at the preferred width, not at this minimum width, where wrapped texts
    // may need more; heightForWidth() reports that.
    return QSize(width, frames(sizeHint().width()).height);
}

int PermissionRow::heightForWidth(int width) const { return frames(width).height; }

void PermissionRow::resizeEvent(QResizeEvent *event)
{
    const Frames f = frames(width());
    title_->setGeometry(f.title);
    reason_->setGeometry(f.reason);
    button_->setGeometry(f.button);
    // Null when called from setStatus(), where there is no event to hand on.
    if (event)
        QWidget::resizeEvent(event);
}

void PermissionRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintInkBordered(painter, QRectF(rect()), Palette::surface(), Radius::card, Stroke::border, Palette::ink());
    // Worked out anew from the current width, so the painted parts line up with the children
    // placed in resizeEvent().
    const Frames f = frames(width());
    paintInkBordered(painter, f.icon, Palette::background(), Radius::pill, Stroke::border, Palette::ink());
    const double iconSide = symbolSide(kIconPoints);
    paintSymbol(painter, symbol_, SymbolWeight::medium,
                QRectF(f.icon.center().x() - iconSide / 2, f.icon.center().y() - iconSide / 2, iconSide, iconSide),
                Palette::ink());

    const StatusLook statusLook = look(status_);
    const double side = symbolSide(kStatusPoints);
    paintSymbol(painter, statusLook.symbol, SymbolWeight::semibold,
                QRectF(f.status.left(), f.status.center().y() - side / 2, side, side), Palette::of(statusLook.color));
    const QFont font = textStyle(TypeStyle::smallMedium, typeScale(this));
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    // Only the symbol carries the status colour; the word stays in ink.
    painter.setPen(Palette::ink());
    // Centres the line of text on the status group, then goes down to its baseline: with middle
    // 38, height 16 and ascent 12 it is 38 - 8 + 12 = 42.
    painter.drawText(QPointF(f.status.left() + side + kStatusSpacing,
                             f.status.center().y() - metrics.height() / 2 + metrics.ascent()),
                     statusLook.word);
}

} // namespace qs
