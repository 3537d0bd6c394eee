/*
 * Measures and paints one line of highlighted text that shrinks evenly when space is short.
 * sizeHint gives the natural size at the current type scale; heightForWidth and paintEvent both
 * take their ratio from it, so the height asked for matches what is drawn.
 */
#include "ui/settings/settings_highlighted_label.h"

#include <QPainter>

#include <cmath>

namespace qs {
namespace {
// The band reaches 3 points past the text on each side.
constexpr double kOverhang = 3;
} // namespace

HighlightedLabel::HighlightedLabel(const QString &text, TypeStyle style, double band, QWidget *parent)
    : QWidget(parent), text_(text, style, band)
{
    setAccessibleName(text_.accessibleName());
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// A natural size of 200 by 30 at width 150 needs 22.5, rounded up to 23. Extra width adds no
// height.
int HighlightedLabel::heightForWidth(int width) const
{
    const QSize natural = sizeHint();
    return width >= natural.width() ? natural.height() : int(std::ceil(natural.height() * width / double(natural.width())));
}

QSize HighlightedLabel::minimumSizeHint() const { return QSize(sizeHint().width() / 2, sizeHint().height()); }

QSize HighlightedLabel::sizeHint() const
{
    const QSizeF size = text_.size(typeScale(this));
    return QSize(int(std::ceil(size.width() + 2 * kOverhang)), int(std::ceil(size.height())));
}

void HighlightedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double natural = sizeHint().width();
    // At most 1, so text is never enlarged. The overhang shrinks too, as the painter is scaled
    // first.
    const double fit = natural > width() ? width() / natural : 1.0;
    painter.scale(fit, fit);
    text_.paint(painter, QPointF(kOverhang, 0), typeScale(this));
}

} // namespace qs
