/*
 * Gives a QLineEdit its own ink-bordered box: paintEvent draws the box, then lets QLineEdit draw
 * the text over it. The style lives in a free function so other line edits can share it, and
 * event() applies it again when the field is reparented or polished.
 */
#include "ui/kit/ink_text_field.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "design/type_style.h"

#include <QEvent>
#include <QPainter>

namespace qs {
namespace {

constexpr int kInset = 12;

} // namespace

InkTextField::InkTextField(const QString &text, QWidget *parent) : QLineEdit(text, parent)
{
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setTextMargins(kInset, 0, kInset, 0);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    applyStyle();
}

void applyInkFieldStyle(QLineEdit *field)
{
    field->setFont(textStyle(TypeStyle::body, typeScale(field)));
    QPalette p = field->palette();
    p.setColor(QPalette::Text, Palette::ink());
    // With an opaque base, QLineEdit's own background could cover the box painted beneath it.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    p.setColor(QPalette::PlaceholderText, Palette::muted());
    field->setPalette(p);
}

void InkTextField::applyStyle() { applyInkFieldStyle(this); }

QSize InkTextField::sizeHint() const { return QSize(200, kHeight); }
// The two insets plus 20 points for text, 44 in all.
QSize InkTextField::minimumSizeHint() const { return QSize(2 * kInset + 20, kHeight); }

bool InkTextField::event(QEvent *event)
{
    // A type scale set on an ancestor after construction reaches the field here.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish)
        applyStyle();
    return QLineEdit::event(event);
}

void InkTextField::paintEvent(QPaintEvent *event)
{
    {
        // The block ends this painter before QLineEdit::paintEvent opens its own; a widget can
        // have only one active painter at a time.
        QPainter painter(this);
        paintInkBordered(painter, QRectF(rect()), Palette::surface(), metrics::Radius::inner, metrics::Stroke::border,
                         Palette::ink());
    }
    QLineEdit::paintEvent(event);
}

} // namespace qs
