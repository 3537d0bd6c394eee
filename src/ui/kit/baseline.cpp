/*
 * Finds the first text baseline of a widget by trying sources in turn, going down into containers,
 * so text in mixed widgets can be lined up; null gives 0.
 */
#include "ui/kit/baseline.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QStyle>

namespace qs {

double firstBaseline(const QWidget *widget)
{
    if (!widget)
        return 0;
    if (const auto *provider = dynamic_cast<const BaselineProvider *>(widget))
        return provider->firstBaseline();
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        const QFontMetricsF metrics(label->font());
        const QRect inner = label->contentsRect();
        if (label->alignment() & Qt::AlignTop)
            return inner.top() + metrics.ascent();
        // QRect::bottom() is top + height − 1, so the + 1 restores the true lower edge.
        if (label->alignment() & Qt::AlignBottom)
            return inner.bottom() + 1 - metrics.descent();
        return inner.top() + (inner.height() - metrics.height()) / 2 + metrics.ascent();
    }
    // Adding the child's y turns its answer into this widget's coordinates.
    for (const QObject *child : widget->children()) {
        const auto *w = qobject_cast<const QWidget *>(child);
        if (w && !w->isHidden() && !w->isWindow())
            return w->y() + firstBaseline(w);
    }
    // Callers lay out widgets at their ideal size, so that is the height to halve.
    return widget->sizeHint().height() / 2.0;
}

} // namespace qs
