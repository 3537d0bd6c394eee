/*
 * Stacks widgets over the same rectangle by making them children and resizing them all in
 * resizeEvent(), with no layout of its own.
 */
#include "ui/screenshots/layered_screen.h"

#include <QVBoxLayout>

namespace qs {

LayeredScreen::LayeredScreen(QList<QWidget *> layers, QWidget *parent) : QWidget(parent), layers_(std::move(layers))
{
    for (QWidget *layer : layers_) {
        // A new parent comes first, since raise() orders siblings; raising in list order leaves
        // the last layer on top.
        layer->setParent(this);
        layer->raise();
    }
}

QWidget *LayeredScreen::topTrailing(QWidget *widget, int margin)
{
    auto *layer = new QWidget;
    auto *column = new QVBoxLayout(layer);
    column->setContentsMargins(margin, margin, margin, margin);
    column->addWidget(widget, 0, Qt::AlignTop | Qt::AlignRight);
    column->addStretch(1);
    return layer;
}

void LayeredScreen::resizeEvent(QResizeEvent *)
{
    for (QWidget *layer : layers_)
        layer->setGeometry(rect());
}

} // namespace qs
