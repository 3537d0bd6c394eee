/*
 * Measures and paints a block of plain text through QTextLayout. Measuring and painting both go
 * through one layout routine, so the height reported for a width is the height painted at that
 * width. The layout is built anew on each call and nothing is cached in the block, which makes
 * repeated measuring cost a full layout.
 */
#include "ui/kit/text_block.h"

#include "ui/kit/text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qs {
namespace {

// Lays the text out in layout and answers its height. Lines take the height
// of the faces they use, so a fallback face for another script is not cut.
double layOut(QTextLayout &layout, double width, Qt::Alignment alignment, TextBlock::Wrap wrap)
{
    QTextOption option(alignment);
    option.setWrapMode(wrap == TextBlock::Wrap::wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                                     : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    double y = 0;
    layout.beginLayout();
    for (;;) {
        // createLine gives an invalid line once the text is used up. A line's height is known only
        // after its width is set, so the width comes first and y moves on last.
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A zero or negative width, as a widget may have before it is laid out, still gets a
        // column of one pixel.
        line.setLineWidth(std::max(width, 1.0));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

QString layoutText(const QString &text)
{
    QString copy = text;
    // QTextLayout does not break lines at a newline character but does at U+2028. The swap is one
    // unit for one, so positions stay the same.
    copy.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return copy;
}

} // namespace

TextBlock::TextBlock(QString text, QFont font, Qt::Alignment alignment, Wrap wrap)
    : text_(std::move(text)), font_(std::move(font)), alignment_(alignment), wrap_(wrap)
{
}

double TextBlock::idealWidth() const
{
    QTextLayout layout(layoutText(text_), font_);
    // At a width of 1e6 practically only the text's own line breaks end a line. Left alignment is
    // enough here because the natural width leaves out the empty space beside a line.
    layOut(layout, 1e6, Qt::AlignLeft, Wrap::wrap);
    double widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i)
        widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
    return std::ceil(widest);
}

double TextBlock::heightForWidth(double width) const
{
    // Empty text is measured as one space, so an empty block keeps the height of a line and does
    // not collapse to 0. A single-line block ignores the width given.
    QTextLayout layout(layoutText(text_.isEmpty() ? QStringLiteral(" ") : text_), font_);
    return std::ceil(layOut(layout, wrap_ == Wrap::wrap ? width : 1e6, alignment_, wrap_));
}

int TextBlock::lineCount(double width) const
{
    if (text_.isEmpty())
        return 1;
    QTextLayout layout(layoutText(text_), font_);
    layOut(layout, wrap_ == Wrap::wrap ? width : 1e6, alignment_, wrap_);
    return layout.lineCount();
}

double TextBlock::firstBaseline() const
{
    QTextLayout layout(layoutText(text_.isEmpty() ? QStringLiteral(" ") : text_), font_);
    layOut(layout, 1e6, Qt::AlignLeft, Wrap::singleLine);
    return layout.lineCount() > 0 ? layout.lineAt(0).ascent() : QFontMetricsF(font_).ascent();
}

void TextBlock::paint(QPainter &painter, const QPointF &topLeft, double width, const QColor &color) const
{
    // Eliding has to happen before layout, because NoWrap by itself lets a long line run past
    // width.
    const QString shown =
        wrap_ == Wrap::singleLine ? elideGraphemes(text_, QFontMetricsF(font_), width) : text_;
    QTextLayout layout(layoutText(shown), font_);
    layOut(layout, width, alignment_, wrap_);
    painter.save();
    painter.setPen(color);
    layout.draw(&painter, topLeft);
    painter.restore();
}

} // namespace qs
