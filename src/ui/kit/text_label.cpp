/*
 * A widget that shows one text block and takes its size from it. Setters store a value, then call
 * updateGeometry when the size may change and update when the pixels do. Size hints, baseline and
 * painting each build a fresh block from the current fields, so no measured value can go stale
 * here. The accessible name is kept equal to the text.
 */
#include "ui/kit/text_label.h"

#include "ui/kit/accessibility.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qs {

TextLabel::TextLabel(const QString &text, TypeStyle style, ColorToken color, QWidget *parent)
    : QWidget(parent), text_(text), style_(style), color_(color)
{
    setAccessibleRole(this, AccessibleRole::staticText);
    setAccessibleName(text_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void TextLabel::setText(const QString &text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void TextLabel::setColor(ColorToken color)
{
    color_ = color;
    update();
}

void TextLabel::setWrap(TextBlock::Wrap wrap)
{
    wrap_ = wrap;
    QSizePolicy policy = sizePolicy();
    // A single line has the same height at any width, so layouts need not ask for height by width
    // then.
    policy.setHeightForWidth(wrap == TextBlock::Wrap::wrap);
    setSizePolicy(policy);
    updateGeometry();
}

void TextLabel::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    // Alignment moves lines within their column without altering its size, so a repaint is enough.
    update();
}

void TextLabel::setMaximumTextWidth(double width)
{
    maximumTextWidth_ = width;
    updateGeometry();
}

void TextLabel::setHeading(bool heading)
{
    setAccessibleRole(this, heading ? AccessibleRole::heading : AccessibleRole::staticText);
}

TextBlock TextLabel::block() const
{
    // The type scale is read at each call, so a changed scale takes effect at the next measurement
    // or paint.
    return TextBlock(text_, textStyle(style_, typeScale(this)), alignment_, wrap_);
}

QSize TextLabel::sizeHint() const
{
    const TextBlock b = block();
    double width = b.idealWidth();
    // The limit is applied before the height is measured. An ideal width of 310 with a limit of
    // 200 gives a hint 200 wide and as tall as the text wrapped at 200.
    if (maximumTextWidth_ > 0)
        width = std::min(width, maximumTextWidth_);
    return QSize(int(std::ceil(width)), int(b.heightForWidth(width)));
}

QSize TextLabel::minimumSizeHint() const
{
    // A single line may shrink to nothing because painting elides it.
    if (wrap_ == TextBlock::Wrap::singleLine)
        return QSize(0, sizeHint().height());
    // Wrapped text can narrow to its longest word; a word wider still breaks.
    return QSize(std::min(sizeHint().width(), 40), sizeHint().height());
}

bool TextLabel::hasHeightForWidth() const { return wrap_ == TextBlock::Wrap::wrap; }

int TextLabel::heightForWidth(int width) const
{
    const double column = maximumTextWidth_ > 0 ? std::min<double>(width, maximumTextWidth_) : width;
    return int(block().heightForWidth(column));
}

double TextLabel::firstBaseline() const { return block().firstBaseline(); }

void TextLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const TextBlock b = block();
    double column = width();
    double x = 0;
    if (maximumTextWidth_ > 0 && column > maximumTextWidth_) {
        // The text column keeps its measure, placed as the text is aligned.
        if (alignment_ & Qt::AlignHCenter)
            x = (column - maximumTextWidth_) / 2;
        else if (alignment_ & Qt::AlignRight)
            x = column - maximumTextWidth_;
        column = maximumTextWidth_;
    }
    b.paint(painter, QPointF(x, 0), column, Palette::of(color_));
}

bool TextLabel::event(QEvent *event)
{
    // Layouts hold on to size hints, so they are told to ask again after these events; the next
    // hint reads the type scale anew.
    if (event->type() == QEvent::DynamicPropertyChange || event->type() == QEvent::ParentChange)
        updateGeometry();
    return QWidget::event(event);
}

} // namespace qs
