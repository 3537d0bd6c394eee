/*
 * Paints a rounded, bordered fill behind a column of widgets, which owners fill through column().
 */
#include "ui/settings/settings_ink_box.h"

#include "design/metrics.h"
#include "design/shape.h"

#include <QPainter>
#include <QVBoxLayout>

namespace qs {

InkBox::Look InkBox::standard()
{
    return {Palette::surface(), metrics::Radius::card, metrics::Stroke::border, Palette::ink()};
}

InkBox::InkBox(Look look, QMargins padding, QWidget *parent)
    : QWidget(parent), look_(std::move(look)), column_(new QVBoxLayout(this))
{
    column_->setContentsMargins(padding);
    column_->setSpacing(0);
}

void InkBox::setLook(const Look &look)
{
    // Only the painting depends on the look, so a repaint is enough. The padding is set once, in
    // the constructor, and a thicker border does not move the content.
    look_ = look;
    update();
}

void InkBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintInkBordered(painter, QRectF(rect()), look_.fill, look_.cornerRadius, look_.lineWidth, look_.stroke);
}

} // namespace qs
