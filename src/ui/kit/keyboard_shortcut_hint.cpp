/*
 * Paints an optional label followed by a row of key caps, each over a solid shadow, and builds an
 * accessible name in which modifier symbols become words. setKeys replaces the keys, renews that
 * name and asks for a new size, while the label stays as constructed. sizeHint and paintEvent each
 * walk the keys with capSize and the same spacings, so a change to one must be made in the other.
 */
#include "ui/kit/keyboard_shortcut_hint.h"

#include "design/color_token.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/accessibility.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qs {
namespace {

// Serves twice: as the least width of a cap before its padding and as the least height of the
// whole cap.
constexpr double kCapMinimum = 24;
constexpr double kCapPadding = 3;
constexpr double kCapSpacing = 3;
constexpr double kLabelSpacing = 8;
constexpr double kCapRadius = 6;
constexpr double kCapOutline = 1.5;
constexpr double kCapShadow = 2;

// Turns four modifier symbols into key names for the accessible name alone; the caps still draw
// the symbols as given. Other keys pass through unchanged, so "K" stays "K".
QString spokenKey(const QString &key)
{
    if (key == QStringLiteral("\u2318"))
        return QStringLiteral("Ctrl");
    if (key == QStringLiteral("\u2325"))
        return QStringLiteral("Alt");
    if (key == QStringLiteral("\u21E7"))
        return QStringLiteral("Shift");
    if (key == QStringLiteral("\u2303"))
        return QStringLiteral("Super");
    return key;
}

} // namespace

KeyboardShortcutHint::KeyboardShortcutHint(const QStringList &keys, std::optional<QString> label, QWidget *parent)
    : QWidget(parent), label_(std::move(label))
{
    setAccessibleRole(this, AccessibleRole::staticText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Needs label_ to be set already, since the accessible name is built from it.
    setKeys(keys);
}

QString KeyboardShortcutHint::spokenLabel(const QStringList &keys, const std::optional<QString> &label)
{
    QStringList spoken;
    for (const QString &key : keys)
        spoken << spokenKey(key);
    // Label "Search" with the keys "Shift" and "K" gives "Search shortcut Shift K", and without a
    // label "shortcut Shift K".
    const QString prefix = label ? *label + QLatin1Char(' ') : QString();
    return prefix + QStringLiteral("shortcut ") + spoken.join(QLatin1Char(' '));
}

QSizeF KeyboardShortcutHint::capSize(const QString &key, double typeScale)
{
    const QFontMetricsF metrics(textStyle(TypeStyle::smallSemibold, typeScale));
    const double text = std::ceil(metrics.horizontalAdvance(key));
    // Text 8 wide is raised to 24 and padded to 30, and text 40 wide gives 46. Padding applies to
    // the width only.
    return QSizeF(std::max(kCapMinimum, text) + 2 * kCapPadding, std::max(kCapMinimum, std::ceil(metrics.height())));
}

void KeyboardShortcutHint::setKeys(const QStringList &keys)
{
    keys_ = keys;
    setAccessibleName(spokenLabel(keys_, label_));
    updateGeometry();
    update();
}

double KeyboardShortcutHint::labelWidth() const
{
    if (!label_)
        return 0;
    return std::ceil(QFontMetricsF(textStyle(TypeStyle::small, typeScale(this))).horizontalAdvance(*label_));
}

QSize KeyboardShortcutHint::sizeHint() const
{
    const double scale = typeScale(this);
    double width = labelWidth();
    double height = std::ceil(QFontMetricsF(textStyle(TypeStyle::small, scale)).height());
    double caps = 0;
    for (const QString &key : keys_) {
        const QSizeF cap = capSize(key, scale);
        // The spacing goes between caps and not before the first: two caps of 30 make 63.
        caps += (caps > 0 ? kCapSpacing : 0) + cap.width();
        height = std::max(height, cap.height());
    }
    // The gap counts only when there are both a label and caps to separate.
    if (label_ && !keys_.isEmpty())
        width += kLabelSpacing;
    width += caps;
    // The caps' shadow hangs below the row.
    return QSize(int(std::ceil(width)), int(std::ceil(height + kCapShadow)));
}

QSize KeyboardShortcutHint::minimumSizeHint() const { return sizeHint(); }

void KeyboardShortcutHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double scale = typeScale(this);
    // The middle of the row without its shadow: at height 26 it is 12, so a cap of 24 spans 0 to
    // 24 and its shadow reaches 26.
    const double middle = (height() - kCapShadow) / 2.0;
    double x = 0;
    if (label_) {
        const QFont font = textStyle(TypeStyle::small, scale);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(Palette::muted());
        painter.drawText(QPointF(0, middle - metrics.height() / 2 + metrics.ascent()), *label_);
        x += labelWidth() + kLabelSpacing;
    }
    const QFont font = textStyle(TypeStyle::smallSemibold, scale);
    const QFontMetricsF metrics(font);
    for (const QString &key : keys_) {
        const QSizeF size = capSize(key, scale);
        const QRectF cap(x, middle - size.height() / 2, size.width(), size.height());
        // The shadow goes first so the cap covers all of it but the strip showing below.
        painter.fillPath(roundedRectPath(cap.translated(0, kCapShadow), kCapRadius, CornerStyle::continuous),
                         Palette::ink());
        paintInkBordered(painter, cap, Palette::surface(), kCapRadius, kCapOutline, Palette::ink());
        painter.setFont(font);
        painter.setPen(Palette::ink());
        // Centred by the key's own advance, since the padding and the minimum width can leave the
        // cap much wider than its text.
        painter.drawText(QPointF(cap.center().x() - metrics.horizontalAdvance(key) / 2,
                                 cap.center().y() - metrics.height() / 2 + metrics.ascent()),
                         key);
        // The spacing after the last cap is not in sizeHint; nothing is drawn beyond it.
        x += size.width() + kCapSpacing;
    }
}

} // namespace qs
