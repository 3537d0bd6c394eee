/*
 * Lays out the pages of a lecture's notes as lists of positioned items and draws those lists in a
 * widget. titlePage and sectionPage move a y cursor down the page, measuring each text through
 * NotesPDF to place what follows. paint draws the items in list order, so later ones cover earlier
 * ones, and lays text out again from the width, spacing and wrapping kept in the item. PDFPage
 * holds one layout, scales the painter from page units to its own width and takes its accessible
 * name from the same list.
 */
#include "ui/lecture/a4_page.h"

#include "design/highlighted_text.h"
#include "library/format.h"
#include "notes/notes_pdf.h"
#include "ui/views/thumbnails.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace qs {

namespace A4Page {

namespace {

constexpr double kWidth = kSize.width() - 2 * kMargin; // 483
constexpr double kRowSpacing = 8;                        // a stack's default spacing

QColor tint(ColorToken token, double opacity = 1)
{
    QColor c = nsColor(token);
    c.setAlphaF(float(opacity));
    return c;
}

struct Measure {
    double width = 0;  // the longest line
    double height = 0;
    double ascent = 0; // of the first line
};

// Empty text is measured as a single space, so it still takes up one line's height. The height is
// the bottom edge of the last line, which includes whatever spacing the layout put between lines.
Measure measure(const QString &text, const QFont &f, double width, double lineSpacing = 0, bool wrap = true)
{
    const auto layout = NotesPDF::textLayout(text.isEmpty() ? QStringLiteral(" ") : text, f, width, lineSpacing,
                                             Qt::AlignLeft, wrap);
    Measure m;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        m.width = std::max(m.width, line.naturalTextWidth());
        m.height = line.y() + line.height();
    }
    if (layout->lineCount() > 0)
        m.ascent = layout->lineAt(0).ascent();
    return m;
}

// The box keeps the given width, not the measured one. paint lays the text out again at that width
// with the same spacing and wrapping, so the lines drawn match the height reserved here.
Item text(const QString &content, const QFont &f, ColorToken color, QPointF at, double width, double lineSpacing = 0,
          bool wrap = true)
{
    Item item;
    item.kind = Item::Kind::text;
    item.text = content;
    item.font = f;
    item.color = tint(color);
    item.lineSpacing = lineSpacing;
    item.wrap = wrap;
    item.rect = QRectF(at, QSizeF(width, measure(content, f, width, lineSpacing, wrap).height));
    return item;
}

Item fill(QRectF rect, QColor color, Item::Kind kind = Item::Kind::fill)
{
    Item item;
    item.kind = kind;
    item.rect = rect;
    item.color = color;
    return item;
}

// A text's natural width, a hair over so that one line never wraps.
double lineWidth(const QString &content, const QFont &f) { return std::ceil(NotesPDF::lineWidth(content, f)) + 1; }

} // namespace

QFont font(FontFace face, double size, double tracking)
{
    QFont f = NotesPDF::font(face, size, tracking);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString sectionCount(int count)
{
    return count == 1 ? QStringLiteral("1 section") : QStringLiteral("%1 sections").arg(count);
}

// Pads with zeros to at least two digits and never cuts: 3 gives "03", 12 gives "12" and 100 gives
// "100".
QString twoDigits(int number) { return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')); }

QString metaRow(const Lecture &lecture, const QLocale &locale)
{
    return Format::longDate(lecture.recordedAt, locale) + QStringLiteral(" · ") + Format::duration(lecture.duration)
        + QStringLiteral(" · ") + sectionCount(int(lecture.sections.size()));
}

// Items are placed from top to bottom by advancing y, except the footer, which is measured from
// the bottom edge. Nothing here limits the number of sections, so a long list runs on past the
// page's height.
Layout titlePage(const Lecture &lecture, const QLocale &locale)
{
    Layout items;
    items.push_back(fill(QRectF(0, 0, kSize.width(), 14), tint(ColorToken::accent)));

    double y = 14 + 72;
    // Places one wrapped text at the cursor and leaves 18 points below it; before adds to the gap
    // above. The height has to be read before the item is moved into the list.
    const auto block = [&](const QString &content, const QFont &f, ColorToken color, double before = 0) {
        y += before;
        Item item = text(content, f, color, QPointF(kMargin, y), kWidth);
        y += item.rect.height() + 18;
        items.push_back(std::move(item));
    };
    block(QStringLiteral("STUDY NOTES"), font(FontFace::interSemiBold, 12, 2), ColorToken::muted);
    block(lecture.title, font(FontFace::bricolageExtraBold, 46, -1.4), ColorToken::ink);

    const QFont metaFont = font(FontFace::interMedium, 13);
    const QStringList meta{Format::longDate(lecture.recordedAt, locale), QStringLiteral("·"),
                           Format::duration(lecture.duration), QStringLiteral("·"),
                           sectionCount(int(lecture.sections.size()))};
    // The date, length, section count and the dots between them are separate items in one
    // unwrapped row, each starting where the one before it ended.
    double x = kMargin;
    double metaHeight = 0;
    for (const QString &part : meta) {
        const double w = lineWidth(part, metaFont);
        Item item = text(part, metaFont, ColorToken::muted, QPointF(x, y), w, 0, false);
        metaHeight = std::max(metaHeight, item.rect.height());
        items.push_back(std::move(item));
        // lineWidth includes one spare point against wrapping. Taking it off again leaves a gap of
        // 10: a part with a width of 42 moves x by 51.
        x += w - 1 + 10;
    }
    y += metaHeight + 18;

    // These 8 points add to the 18 above, so the rule has 26 points over it. Below it, 18 plus the
    // caption's own 8 make 26 as well.
    y += 8;
    items.push_back(fill(QRectF(kMargin, y, kWidth, 2), tint(ColorToken::ink)));
    y += 2 + 18;
    block(QStringLiteral("IN THIS CLASS"), font(FontFace::interSemiBold, 11, 1.6), ColorToken::muted, 8);

    const QFont numberFont = font(FontFace::bricolageExtraBold, 15);
    const QFont headingFont = font(FontFace::interSemiBold, 14);
    const QFont timeFont = font(FontFace::interRegular, 12);
    // One number column, so the headings line up whatever the digits.
    double numberWidth = 0;
    for (int i = 0; i < lecture.sections.size(); ++i)
        numberWidth = std::max(numberWidth, lineWidth(twoDigits(i + 1), numberFont));
    for (int i = 0; i < lecture.sections.size(); ++i) {
        const NotesSection &section = lecture.sections.at(i);
        const QString number = twoDigits(i + 1);
        const QString start = Format::duration(section.start);
        const double timeWidth = lineWidth(start, timeFont);
        // The heading gets what the number, the time and two gaps of 8 leave over: with a number
        // column of 20 and a time of 30, that is 483 - 20 - 30 - 16 = 417. The lower bound keeps
        // the layout width positive.
        const double headingWidth = std::max(1.0, kWidth - numberWidth - timeWidth - 2 * kRowSpacing);
        const Measure n = measure(number, numberFont, numberWidth, 0, false);
        const Measure h = measure(section.heading, headingFont, headingWidth);
        const Measure t = measure(start, timeFont, timeWidth, 0, false);
        // Aligned on the first baseline.
        const double baseline = std::max({n.ascent, h.ascent, t.ascent});
        // Each text is moved down by the baseline minus its own ascent. With ascents of 14, 13 and
        // 11 the baseline is 14, and the offsets are 0, 1 and 3.
        items.push_back(text(number, numberFont, ColorToken::accent, QPointF(kMargin, y + baseline - n.ascent),
                             numberWidth, 0, false));
        items.push_back(text(section.heading, headingFont, ColorToken::ink,
                             QPointF(kMargin + numberWidth + kRowSpacing, y + baseline - h.ascent), headingWidth));
        items.push_back(text(start, timeFont, ColorToken::muted,
                             QPointF(kMargin + kWidth - timeWidth, y + baseline - t.ascent), timeWidth, 0, false));
        // The row ends at the lowest bottom edge after those shifts, not at the tallest text. With
        // the offsets 0, 1 and 3 and heights of 18, 34 and 15, the bottoms are 18, 35 and 18, so
        // the next row starts 45 points lower.
        const double height = std::max({baseline - n.ascent + n.height, baseline - h.ascent + h.height,
                                         baseline - t.ascent + t.height});
        y += height + 10;
    }

    // The footer sits at the bottom whatever the content above.
    const QFont footerFont = font(FontFace::interRegular, 10);
    const QString made = QStringLiteral("Made with Quillstead");
    const auto mark = BrandArt::wordmarkMetrics(12);
    const double markHeight = std::max(mark.markSize, QFontMetricsF(BrandArt::wordmarkFont(12)).height());
    const Measure footer = measure(made, footerFont, lineWidth(made, footerFont), 0, false);
    const double rowHeight = std::max(markHeight, footer.height);
    // Keeps the row's bottom edge 36 points above the page's end: a row 16 high starts at 842 - 36
    // - 16 = 790.
    const double top = kSize.height() - 36 - rowHeight;
    // The width stays 0 and the colour unset because paint takes only the left edge and vertical
    // centre from this box. It works out the mark and the name from size and draws the name in
    // ink.
    Item wordmark = fill(QRectF(kMargin, top + (rowHeight - markHeight) / 2, 0, markHeight), QColor(),
                         Item::Kind::wordmark);
    wordmark.size = 12;
    items.push_back(std::move(wordmark));
    const double madeWidth = lineWidth(made, footerFont);
    items.push_back(text(made, footerFont, ColorToken::muted,
                         QPointF(kSize.width() - kMargin - madeWidth, top + (rowHeight - footer.height) / 2),
                         madeWidth, 0, false));
    return items;
}

// Stacks the running head, number, heading, key points, board and badge with the same kind of y
// cursor. Nothing is moved to another page when the content is too tall; PDFPage clips it when
// painting.
Layout sectionPage(const Lecture &lecture, const NotesSection &section, int number)
{
    Layout items;
    double y = 40;

    // Running head: the title, cut at the page number's side.
    const QFont headFont = font(FontFace::interMedium, 10);
    const QString page = QString::number(number + 1);
    const double pageWidth = lineWidth(page, headFont);
    // Not wrapped, so a long title stays on one line and paint clips it at this box, 8 points
    // short of the page number.
    Item title = text(lecture.title, headFont, ColorToken::muted, QPointF(kMargin, y),
                      std::max(1.0, kWidth - pageWidth - kRowSpacing), 0, false);
    Item pageNumber = text(page, headFont, ColorToken::muted, QPointF(kMargin + kWidth - pageWidth, y), pageWidth, 0,
                           false);
    // Both heights are needed here, before the two items are moved into the list.
    y += std::max(title.rect.height(), pageNumber.rect.height()) + 16;
    items.push_back(std::move(title));
    items.push_back(std::move(pageNumber));

    y += 18;
    Item numberItem = text(twoDigits(number), font(FontFace::bricolageExtraBold, 18), ColorToken::accent,
                           QPointF(kMargin, y), kWidth, 0, false);
    y += numberItem.rect.height() + 16;
    items.push_back(std::move(numberItem));

    // The heading, one highlighted line per wrapped line.
    const QFont headingFont = textStyle(TypeStyle::h1);
    // This layout serves only to find where the heading breaks; paint draws each line from its own
    // item. An empty heading is laid out as a space and so still yields one line, whose item has
    // empty text but keeps its height.
    const auto lines = NotesPDF::textLayout(section.heading.isEmpty() ? QStringLiteral(" ") : section.heading,
                                            headingFont, kWidth);
    const double lineHeight = QFontMetricsF(headingFont).height();
    double headingHeight = 0;
    for (int i = 0; i < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        Item item;
        item.kind = Item::Kind::highlighted;
        // The line's start and length index into the heading itself, since that is the string laid
        // out. Trimming drops the space left at a break, which would otherwise be part of the
        // highlighted text.
        item.text = section.heading.mid(line.textStart(), line.textLength()).trimmed();
        // Lines are spaced by the font's own height, not by the positions in the layout: at a
        // height of 50, two lines start at y and y + 50 and take up 100.
        item.rect = QRectF(kMargin, y + i * lineHeight, kWidth, lineHeight);
        headingHeight = (i + 1) * lineHeight;
        items.push_back(std::move(item));
    }
    y += headingHeight + 16;

    if (!section.keyPoints.isEmpty()) {
        const QFont pointFont = font(FontFace::interRegular, 13.5);
        // The bullet is 5 wide with a gap of 10 after it, so the text starts 15 in from the margin
        // and has 468 points left.
        const double pointWidth = kWidth - 5 - 10;
        for (int i = 0; i < section.keyPoints.size(); ++i) {
            const Measure m = measure(section.keyPoints.at(i), pointFont, pointWidth, 3);
            // The bullet's bottom edge on the first baseline.
            items.push_back(fill(QRectF(kMargin, y + m.ascent - 5, 5, 5), tint(ColorToken::ink), Item::Kind::ellipse));
            items.push_back(text(section.keyPoints.at(i), pointFont, ColorToken::ink, QPointF(kMargin + 15, y),
                                 pointWidth, 3));
            // The gap of 10 goes only between points; the last one is followed by the 16 below the
            // loop.
            y += m.height + (i + 1 < section.keyPoints.size() ? 10 : 0);
        }
        y += 16;
    }

    // The board has 22 points above it with or without key points: the block before it, heading or
    // list, has already added 16.
    y += 6;
    Item board = fill(QRectF(kMargin, y, kWidth, 270), QColor(), Item::Kind::board);
    board.sketch = boardSketch(section.topic);
    items.push_back(std::move(board));
    // Shares the board's box and comes after it in the list, so the outline is drawn on top of the
    // sketch.
    Item frame = fill(QRectF(kMargin, y, kWidth, 270), tint(ColorToken::ink), Item::Kind::frame);
    frame.lineWidth = 1.5;
    items.push_back(std::move(frame));
    y += 270 + 16;

    const QFont badgeFont = font(FontFace::interSemiBold, 12);
    const QString watch = QStringLiteral("Watch this part: ") + Format::duration(section.start) + QChar(0x2013)
        + Format::duration(section.end);
    const double side = symbolSide(12);
    const double watchWidth = lineWidth(watch, badgeFont);
    const Measure w = measure(watch, badgeFont, watchWidth, 0, false);
    // The taller of symbol and text sets the height, with 6 points above and below it. Both are
    // then centred in the capsule.
    const double badgeHeight = 6 + std::max(side, w.height) + 6;
    // The width adds up the same pieces the symbol and text positions use: 10, the symbol, 8, the
    // text, 10. A symbol of 14 and a text of 180 make 222. Changing one of these gaps means
    // changing the matching x offsets below.
    items.push_back(fill(QRectF(kMargin, y, 10 + side + 8 + watchWidth + 10, badgeHeight),
                         tint(ColorToken::highlight, 0.35), Item::Kind::capsule));
    Item symbol = fill(QRectF(kMargin + 10, y + (badgeHeight - side) / 2, side, side), tint(ColorToken::accent),
                       Item::Kind::symbol);
    symbol.symbol = Symbol::playCircleFill;
    items.push_back(std::move(symbol));
    items.push_back(text(watch, badgeFont, ColorToken::ink, QPointF(kMargin + 10 + side + 8, y + (badgeHeight - w.height) / 2),
                         watchWidth, 0, false));
    return items;
}

// The outer save and restore give the caller its painter state back. Between items the pen and
// brush carry over, so the cases that draw with them set their own.
void paint(QPainter &painter, const Layout &layout)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Item &item : layout) {
        switch (item.kind) {
        case Item::Kind::fill:
            painter.fillRect(item.rect, item.color);
            break;
        case Item::Kind::ellipse:
            painter.setPen(Qt::NoPen);
            painter.setBrush(item.color);
            painter.drawEllipse(item.rect);
            break;
        case Item::Kind::capsule: {
            QPainterPath path;
            // Half the height as radius makes both ends full half circles.
            const double r = item.rect.height() / 2;
            path.addRoundedRect(item.rect, r, r);
            painter.fillPath(path, item.color);
            break;
        }
        case Item::Kind::frame: {
            // The pen is centred on the path, so the rectangle shrinks by half the line width. At
            // 1.5 it moves in 0.75 on each side, and the stroke's outer edge falls on the item's
            // box.
            const double half = item.lineWidth / 2;
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(item.color, item.lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
            painter.drawRect(item.rect.adjusted(half, half, -half, -half));
            break;
        }
        case Item::Kind::text: {
            if (item.text.isEmpty())
                break;
            const auto lines = NotesPDF::textLayout(item.text, item.font, item.rect.width(), item.lineSpacing,
                                                    Qt::AlignLeft, item.wrap);
            // The clip must not reach the next item, hence the inner save. Intersecting keeps a
            // clip the caller has set, such as PDFPage's cut at the sheet's edge.
            painter.save();
            // A line that does not wrap is cut at its box.
            if (!item.wrap)
                painter.setClipRect(item.rect.adjusted(0, -4, 0, 4), Qt::IntersectClip);
            painter.setPen(item.color);
            lines->draw(&painter, item.rect.topLeft());
            painter.restore();
            break;
        }
        case Item::Kind::highlighted:
            HighlightedText(item.text, TypeStyle::h1, 0.4).paint(painter, item.rect.topLeft());
            break;
        case Item::Kind::board:
            BoardArt::paintBoard(painter, item.rect, item.sketch, false, 0.5);
            break;
        case Item::Kind::symbol:
            paintSymbol(painter, item.symbol, SymbolWeight::regular, item.rect, item.color);
            break;
        case Item::Kind::wordmark: {
            const auto m = BrandArt::wordmarkMetrics(item.size);
            const double middle = item.rect.center().y();
            BrandArt::paintBrandMark(painter, QPointF(item.rect.left(), middle - m.markSize / 2), m.markSize);
            const QFont f = BrandArt::wordmarkFont(item.size);
            const QFontMetricsF metrics(f);
            painter.setFont(f);
            painter.setPen(nsColor(ColorToken::ink));
            // Centres the text's ascent and descent on the middle: with 11 and 3 the baseline lies
            // 4 below it, and the text reaches 7 up and 7 down.
            painter.drawText(QPointF(item.rect.left() + m.markSize + m.gap,
                                     middle + (metrics.ascent() - metrics.descent()) / 2),
                             QString::fromLatin1(BrandArt::kProductName));
            break;
        }
        }
    }
    painter.restore();
}

// Shapes, symbols and boards add nothing. A wrapped heading arrives as one item per line, and the
// joining spaces turn it back into one phrase.
QString spokenText(const Layout &layout)
{
    QStringList parts;
    for (const Item &item : layout) {
        if (item.kind == Item::Kind::text || item.kind == Item::Kind::highlighted)
            parts << item.text;
        else if (item.kind == Item::Kind::wordmark)
            parts << QString::fromLatin1(BrandArt::kProductName);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace A4Page

PDFPage::PDFPage(A4Page::Layout layout, QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setPageLayout(std::move(layout));
}

// The name is read from the member, since the argument has been moved from by then. The widget's
// size does not depend on the layout, so a repaint is enough.
void PDFPage::setPageLayout(A4Page::Layout layout)
{
    layout_ = std::move(layout);
    setAccessibleName(A4Page::spokenText(layout_));
    update();
}

double PDFPage::scale() const { return double(width() - kShadow) / A4Page::kSize.width(); }

// The page is rounded first and the shadow added after: zoom 0.5 gives 298 + 3 by 421 + 3. scale()
// then works from the rounded width, so it can differ slightly from zoom.
void PDFPage::setZoom(double zoom)
{
    setFixedSize(int(std::lround(zoom * A4Page::kSize.width())) + kShadow,
                 int(std::lround(zoom * A4Page::kSize.height())) + kShadow);
}

QSize PDFPage::sizeHint() const { return {int(A4Page::kSize.width()) + kShadow, int(A4Page::kSize.height()) + kShadow}; }

// The shadow is taken off before the proportion is applied and put back after: a width of 300
// gives 297 × 842 / 595, rounded to 420, plus 3.
int PDFPage::heightForWidth(int width) const
{
    return int(std::lround((width - kShadow) * A4Page::kSize.height() / A4Page::kSize.width())) + kShadow;
}

void PDFPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF page(0, 0, width() - kShadow, height() - kShadow);
    QColor shadow = nsColor(ColorToken::ink);
    shadow.setAlphaF(0.18f);
    // Drawn before the white sheet, which covers all of it but the strips at the right and bottom.
    painter.fillRect(page.translated(kShadow, kShadow), shadow);
    painter.fillRect(page, Qt::white);

    painter.save();
    // Content taller than the page is cut at its bottom.
    painter.setClipRect(page);
    // Set after the clip, which is therefore in widget units, and undone before the border, which
    // keeps its width of 1 at any zoom.
    const double s = scale();
    painter.scale(s, s);
    A4Page::paint(painter, layout_);
    painter.restore();

    QColor border = nsColor(ColorToken::ink);
    border.setAlphaF(0.25f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(page.adjusted(0.5, 0.5, -0.5, -0.5));
}

PDFTitlePage::PDFTitlePage(const Lecture &lecture, QWidget *parent) : PDFPage(A4Page::titlePage(lecture), parent) {}

// The layout holds copies of the texts, so a changed lecture shows only once this is called again.
void PDFTitlePage::present(const Lecture &lecture) { setPageLayout(A4Page::titlePage(lecture)); }

PDFSectionPage::PDFSectionPage(const Lecture &lecture, const NotesSection &section, int number, QWidget *parent)
    : PDFPage(A4Page::sectionPage(lecture, section, number), parent)
{
}

void PDFSectionPage::present(const Lecture &lecture, const NotesSection &section, int number)
{
    setPageLayout(A4Page::sectionPage(lecture, section, number));
}

} // namespace qs
