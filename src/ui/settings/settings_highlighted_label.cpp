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
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize HighlightedLabel::sizeHint() const
{
    const QSizeF size = text_.size(typeScale(this));
    return QSize(int(std::ceil(size.width() + 2 * kOverhang)), int(std::ceil(size.height())));
}

void HighlightedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    text_.paint(painter, QPointF(kOverhang, 0), typeScale(this));
}

} // namespace qs
