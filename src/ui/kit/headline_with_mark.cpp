/*
 * Splits a headline around one marked phrase, measures it and paints it with the phrase on a band.
 * setContent stores the result of split in parts_, and the measuring methods and paintEvent work
 * from it; without parts the text is drawn as one ordinary TextBlock. layoutFor chooses the
 * arrangement from the widget's full width, and heightForWidth and paintEvent both ask it, so the
 * height reported fits what is painted. Fonts are derived from the current type scale on each call
 * and not cached.
 */
#include "ui/kit/headline_with_mark.h"

#include "design/color_token.h"
#include "design/highlighted_text.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/text.h"
#include "ui/kit/text_block.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qs {
namespace {

constexpr double kBand = 0.4;
constexpr double kOverhang = 3; // the band reaches this far beyond the mark
// Gap between the leading lines and the mark's row. It is used only in the two-line layout, by
// both heightForWidth and paintEvent.
constexpr double kLineSpacing = 4;

} // namespace

// With text "Learn a word today" and "word" highlighted, the parts are "Learn a", "word" and "
// today". The trailing part keeps its own space, while the leading one loses it and
// leadingWithSpace puts it back.
std::optional<HeadlineWithMark::Parts> HeadlineWithMark::split(const QString &text,
                                                               const std::optional<QString> &highlighted)
{
    if (!highlighted)
        return std::nullopt;
    const std::optional<TextRange> found = findCanonical(text, *highlighted);
    if (!found)
        return std::nullopt;
    // The trailing part starts after the length found in the text, not the length of highlighted:
    // canonically equivalent strings can differ in length, as a precomposed letter is one unit and
    // its decomposed form two.
    return Parts{trimSpacesAndTabs(text.left(found->start)), *highlighted,
                 text.mid(found->start + found->length)};
}

HeadlineWithMark::HeadlineWithMark(const QString &text, std::optional<QString> highlighted, TypeStyle style,
                                   QWidget *parent)
    : QWidget(parent), style_(style)
{
    setAccessibleRole(this, AccessibleRole::heading);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setContent(text, std::move(highlighted));
}

void HeadlineWithMark::setContent(const QString &text, std::optional<QString> highlighted)
{
    text_ = text;
    highlighted_ = std::move(highlighted);
    parts_ = split(text_, highlighted_);
    setAccessibleName(text_);
    // Width and height both follow from the text, so the layout must ask for them again; a repaint
    // alone would keep the old size.
    updateGeometry();
    update();
}

// Moves the plain text and the one-line row. The two-line layout centres both of its parts
// whatever is set here.
void HeadlineWithMark::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

QFont HeadlineWithMark::font() const { return textStyle(style_, typeScale(this)); }

// One line of the style, tall enough for a fallback face of another script.
double HeadlineWithMark::lineHeight() const
{
    // Newlines become spaces so the sample is measured as a single row, and the huge width keeps
    // the column from limiting it. The larger of the two heights wins, so a taller fallback face
    // raises the row.
    const QString sample = parts_ ? parts_->leading + parts_->marked + parts_->trailing : text_;
    return std::max(QFontMetricsF(font()).height(),
                    TextBlock(QString(sample).replace(QLatin1Char('\n'), QLatin1Char(' ')), font(),
                              Qt::AlignLeft, TextBlock::Wrap::singleLine)
                        .heightForWidth(1e6));
}

double HeadlineWithMark::advance(const QString &text) const { return QFontMetricsF(font()).horizontalAdvance(text); }

// One space separates the leading words from the mark, however many split trimmed. With no leading
// part the result is empty, so the row begins at the mark itself.
QString HeadlineWithMark::leadingWithSpace() const
{
    if (!parts_ || parts_->leading.isEmpty())
        return {};
    return parts_->leading + QLatin1Char(' ');
}

double HeadlineWithMark::oneLineWidth() const
{
    if (!parts_)
        return std::ceil(TextBlock(text_, font()).idealWidth() + 2 * kOverhang);
    // Rounded up after adding 3 points each side, so an advance of 200.3 gives 207. Being whole,
    // the value survives the cast in sizeHint, and layoutFor at that width still answers oneLine.
    return std::ceil(advance(leadingWithSpace() + parts_->marked + parts_->trailing) + 2 * kOverhang);
}

HeadlineWithMark::Layout HeadlineWithMark::layoutFor(double width) const
{
    if (!parts_)
        return Layout::plain;
    // Both sides include the overhang, so pass the widget's full width here and not the inner
    // column. An exact fit counts as one line.
    return oneLineWidth() <= width ? Layout::oneLine : Layout::twoLines;
}

QSize HeadlineWithMark::sizeHint() const
{
    const int width = int(oneLineWidth());
    return QSize(width, heightForWidth(width));
}

QSize HeadlineWithMark::minimumSizeHint() const { return QSize(0, int(std::ceil(lineHeight()))); }

int HeadlineWithMark::heightForWidth(int width) const
{
    // The inner column, kept at 1 or more so that a tiny widget never gives TextBlock a zero or
    // negative width: a width of 4 would otherwise give -2.
    const double column = std::max(1.0, width - 2 * kOverhang);
    const double row = lineHeight();
    switch (layoutFor(width)) {
    case Layout::plain: return int(std::ceil(TextBlock(text_, font(), alignment_).heightForWidth(column)));
    case Layout::oneLine: return int(std::ceil(row));
    case Layout::twoLines: break;
    }
    // A headline that begins with its mark has nothing to put above it, so even the two-line
    // layout is a single row.
    if (parts_->leading.isEmpty())
        return int(std::ceil(row));
    const double leading = TextBlock(parts_->leading, font(), Qt::AlignHCenter).heightForWidth(column);
    // A leading part 60 high and a row of 30 give 60 + 4 + 30 = 94. The mark and trailing text
    // count as one row and are not wrapped.
    return int(std::ceil(leading + kLineSpacing + row));
}

double HeadlineWithMark::firstBaseline() const { return TextBlock(text_, font()).firstBaseline(); }

void HeadlineWithMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = font();
    const double column = std::max(1.0, width() - 2 * kOverhang);
    const double scale = typeScale(this);
    const Layout layout = layoutFor(width());
    if (layout == Layout::plain) {
        TextBlock(text_, f, alignment_).paint(painter, QPointF(kOverhang, 0), column, Palette::ink());
        return;
    }
    const HighlightedText mark(parts_->marked, style_, kBand);
    const double markWidth = mark.size(scale).width();
    // Draws before, mark and trailing text from left to right on a shared baseline, moving x on by
    // each width. When centred, a row of 200 in a column of 300 starts at 3 + 50 = 53.
    const auto paintRow = [&](const QString &before, double y, bool centred) {
        const double rowWidth = advance(before) + markWidth + advance(parts_->trailing);
        double x = kOverhang;
        if (centred || (alignment_ & Qt::AlignHCenter))
            x = kOverhang + (column - rowWidth) / 2;
        // One baseline for the row, low enough for a fallback face's ascent.
        const QFontMetricsF metrics(f);
        const double baseline =
            y + TextBlock(before + parts_->marked + parts_->trailing, f, Qt::AlignLeft, TextBlock::Wrap::singleLine)
                    .firstBaseline();
        painter.setFont(f);
        painter.setPen(Palette::ink());
        if (!before.isEmpty())
            painter.drawText(QPointF(x, baseline), before);
        x += advance(before);
        // The mark is placed by its top, so the baseline is turned into one by taking off the
        // font's ascent: baseline 30 and ascent 24 give 6.
        mark.paint(painter, QPointF(x, baseline - metrics.ascent()), scale);
        x += markWidth;
        // Set again because mark.paint was handed the same painter and may have left another font
        // or pen.
        painter.setFont(f);
        painter.setPen(Palette::ink());
        if (!parts_->trailing.isEmpty())
            painter.drawText(QPointF(x, baseline), parts_->trailing);
    };
    if (layout == Layout::oneLine) {
        paintRow(leadingWithSpace(), 0, false);
        return;
    }
    double y = 0;
    if (!parts_->leading.isEmpty()) {
        const TextBlock leading(parts_->leading, f, Qt::AlignHCenter);
        leading.paint(painter, QPointF(kOverhang, 0), column, Palette::ink());
        // Must match the sum in heightForWidth, or the mark's row would fall outside the height
        // reserved for it.
        y = leading.heightForWidth(column) + kLineSpacing;
    }
    // The leading words are already drawn above, so this row gets none.
    paintRow(QString(), y, true);
}

} // namespace qs
