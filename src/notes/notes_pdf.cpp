/*
 * Lays a class's notes out as pages of simple drawing items, then draws those items either into a
 * PDF through PdfPainter or onto a QPainter. Layout runs on one Canvas: titlePage and then
 * sectionPages measure a block, ask the canvas where it goes, append items and move y down.
 * Drawing starts from finished pages, so both ways of drawing share the same rectangles. Both also
 * rebuild text lines with laidOut, the function that measured them, so lines break where the
 * measured heights assumed. Items are drawn in the order they were added, later ones on top.
 */
#include "notes/notes_pdf.h"

#include "design/font_registry.h"
#include "library/format.h"
#include "notes/pdf_painter.h"
#include "platform/atomic_file.h"
#include "platform/qs_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace qs {

namespace {

// A contents heading starts at x 88, so it ends at 88 + 391 = 479, short of the time column that
// starts at 483.
constexpr double kHeadingWidth = 391;   // contents rows
// Key points start at x 76, and 76 + 463 = 539 is the same right edge that kMargin + kWidth gives.
constexpr double kPointWidth = 463;     // key points
constexpr double kPictureHeight = 300;
// Lies below NotesPDF::kBottom (766), so a block that place() fits on a page ends above the
// footer.
constexpr double kFooterY = 792;        // the footer's wordmark
const QRectF kFooterText{166, 794, 373, 14};
// The family name only the bundle's SemiBold Devanagari face carries.
const QString kDevanagariSemiBoldFamily = QStringLiteral("Noto Sans Devanagari SemiBold");

// Text is measured and laid out as on a 72-dpi page, where a point is a pixel.
const QPaintDevice *pointDevice()
{
    // 2835 dots per metre times 0.0254 is about 72 dots per inch. Without a device of this
    // density, font heights in pixels would not equal points. The image is built on the first call
    // and kept.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(2835);   // 72 dpi
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

// Stacks lines downwards from y 0 until the text runs out. lineSpacing goes between lines but not
// before the first: three lines of 15 with spacing 3 give a height of 15 + 18 + 18 = 51.
std::unique_ptr<QTextLayout> laidOut(const QString &text, const QFont &font, double width, double lineSpacing,
                                     Qt::Alignment alignment, bool wrap, double *height = nullptr)
{
    auto layout = std::make_unique<QTextLayout>(text, font, const_cast<QPaintDevice *>(pointDevice()));
    QTextOption option(alignment);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    bool first = true;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // Has to be set before height() is read, or the leading would be missing from the stacked
        // positions.
        line.setLeadingIncluded(true);
        // Needed for unwrapped text too, because right alignment is worked out against this width.
        line.setLineWidth(width);
        if (!first)
            y += lineSpacing;
        line.setPosition(QPointF(0, y));
        y += line.height();
        first = false;
    }
    layout->endLayout();
    if (height)
        *height = y;
    return layout;
}

// Font, width, spacing and wrap must be those the height was measured with, since drawing lays the
// text out again from the item alone.
NotesPDF::Item textItem(QRectF rect, QString text, QFont font, ColorToken color, double lineSpacing = 0,
                        Qt::Alignment alignment = Qt::AlignLeft, bool wrap = true)
{
    NotesPDF::Item item;
    item.kind = NotesPDF::Item::Kind::text;
    item.rect = rect;
    item.text = std::move(text);
    item.font = std::move(font);
    item.color = color;
    item.lineSpacing = lineSpacing;
    item.alignment = alignment;
    item.wrap = wrap;
    return item;
}

NotesPDF::Item fillItem(QRectF rect, ColorToken color, double radius = 0)
{
    NotesPDF::Item item;
    item.kind = NotesPDF::Item::Kind::fill;
    item.rect = rect;
    item.color = color;
    item.radius = radius;
    return item;
}

// A block that flows down the page at x with the given width.
void block(NotesPDF::Canvas &canvas, const QString &text, const QFont &font, ColorToken color, double after,
           double lineSpacing = 0, double x = NotesPDF::kMargin, double width = NotesPDF::kWidth)
{
    const double height = NotesPDF::blockHeight(text, font, width, lineSpacing);
    // place() may begin a new page, so the block goes at the y it returns, not at the canvas.y
    // from before the call.
    const double y = canvas.place(height);
    canvas.add(textItem(QRectF(x, y, width, height), text, font, color, lineSpacing));
    canvas.y = y + height + after;
}

// Pads with a zero to two digits: 3 gives 03, 12 stays 12, and 100 keeps its three digits.
QString twoDigits(int number) { return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0')); }

// Begins the first page without a footer. Contents rows that no longer fit run on to further
// pages, which place() begins with a footer.
void titlePage(NotesPDF::Canvas &canvas, const NotesDocument &notes, const LectureMeta &meta)
{
    canvas.newPage(false);
    canvas.add(fillItem(QRectF(0, 0, NotesPDF::page.width(), 14), ColorToken::accent));
    canvas.y = 86;
    block(canvas, QStringLiteral("STUDY NOTES"), NotesPDF::font(FontFace::interSemiBold, 12, 2), ColorToken::muted, 14);
    block(canvas, meta.title, NotesPDF::font(FontFace::bricolageExtraBold, 40, -1.2), ColorToken::ink, 14);

    const auto count = notes.sections.size();
    const QString separator = QStringLiteral("  \u00B7  ");
    const QString info = Format::longDate(meta.recordedAt) + separator + Format::duration(meta.duration) + separator
        + QString::number(count) + QStringLiteral(" section") + (count == 1 ? QString() : QStringLiteral("s"));
    block(canvas, info, NotesPDF::font(FontFace::interMedium, 13), ColorToken::muted, 20);

    if (meta.creator && meta.creator->name && !meta.creator->name->isEmpty()) {
        // The info line left a gap of 20 below it. Taking 12 back sets the name 8 points under
        // that line, and the name's own block brings the gap of 20 back before the rule.
        canvas.y -= 12;
        block(canvas, QStringLiteral("By ") + *meta.creator->name, NotesPDF::font(FontFace::interSemiBold, 14),
              ColorToken::ink, 20);
    }

    canvas.add(fillItem(QRectF(NotesPDF::kMargin, canvas.y, NotesPDF::kWidth, 2), ColorToken::ink));
    canvas.y += 24;
    block(canvas, QStringLiteral("IN THIS CLASS"), NotesPDF::font(FontFace::interSemiBold, 11, 1.6), ColorToken::muted,
          14);

    // The large wordmark belongs to the title page even when the contents run on.
    NotesPDF::Page *first = &canvas.result().front();
    NotesPDF::Item mark;
    mark.kind = NotesPDF::Item::Kind::wordmark;
    mark.rect = QRectF(NotesPDF::kMargin, kFooterY, 11.75 * 12, 1.6 * 12);
    mark.size = 12;
    // The pointer into the page vector holds only until another page is begun. It is taken after
    // the blocks above and last used here, before the contents loop, because both may add pages.
    first->items.push_back(mark);

    const QFont headingFont = NotesPDF::font(FontFace::interSemiBold, 14);
    const QFont numberFont = NotesPDF::font(FontFace::bricolageExtraBold, 15);
    const QFont timeFont = NotesPDF::font(FontFace::interRegular, 12);
    for (qsizetype i = 0; i < notes.sections.size(); ++i) {
        const NotesSection &section = notes.sections[i];
        // The heading alone sets the row's height, as it is the part that may wrap; the number and
        // the time are placed relative to its y.
        const double height = NotesPDF::blockHeight(section.heading, headingFont, kHeadingWidth);
        const double y = canvas.place(height);
        canvas.add(textItem(QRectF(NotesPDF::kMargin, y - 1, 30, height + 4), twoDigits(int(i) + 1), numberFont,
                            ColorToken::accent));
        canvas.add(textItem(QRectF(88, y, kHeadingWidth, height), section.heading, headingFont, ColorToken::ink));
        // 483 + 56 = 539, the right margin, so the times of all rows line up on that edge.
        canvas.add(textItem(QRectF(483, y + 1, 56, 18), Format::duration(section.start), timeFont, ColorToken::muted,
                            0, Qt::AlignRight, false));
        canvas.y = y + height + 10;
    }
}

// Starts a fresh page for the section. Blank key points and pictures that can't be read are passed
// over, so a section may end up with just its heading and time pill.
void sectionPages(NotesPDF::Canvas &canvas, const NotesSection &section, int number, const QString &folder)
{
    canvas.newPage(true);
    block(canvas, QStringLiteral("SECTION ") + twoDigits(number), NotesPDF::font(FontFace::interSemiBold, 11, 1.6),
          ColorToken::muted, 8);
    block(canvas, section.heading, NotesPDF::font(FontFace::bricolageExtraBold, 24, -0.5), ColorToken::ink, 12);

    const QFont pillFont = NotesPDF::font(FontFace::interSemiBold, 11);
    const QString watch = QStringLiteral("Watch this part: ") + Format::duration(section.start)
        + QStringLiteral(" \u2013 ") + Format::duration(section.end);
    // Rounded up, plus 10 points of padding on each side. The text box takes the same 20 off
    // again: a text 150.4 wide gets a pill of 171 and a box of 151.
    const double pillWidth = std::ceil(NotesPDF::lineWidth(watch, pillFont)) + 20;
    canvas.add(fillItem(QRectF(NotesPDF::kMargin, canvas.y, pillWidth, 24), ColorToken::highlight, 12));
    canvas.add(textItem(QRectF(NotesPDF::kMargin + 10, canvas.y + 5, pillWidth - 20, 14), watch, pillFont,
                        ColorToken::onHighlight, 0, Qt::AlignLeft, false));
    // The pill is 24 high, which leaves 22 points below it.
    canvas.y += 46;

    // Blank points are dropped before the label is drawn, so that no KEY POINTS label stands over
    // an empty list.
    QStringList points;
    for (const QString &point : section.keyPoints)
        if (!point.trimmed().isEmpty())
            points << point;
    if (!points.isEmpty()) {
        block(canvas, QStringLiteral("KEY POINTS"), NotesPDF::font(FontFace::interSemiBold, 11, 1.6),
              ColorToken::muted, 12);
        const QFont pointFont = NotesPDF::font(FontFace::interRegular, 12.5);
        for (const QString &point : points) {
            // The spacing of 3 must match the one given to the text item below, or the next point
            // would start at the wrong height.
            const double height = NotesPDF::blockHeight(point, pointFont, kPointWidth, 3);
            const double y = canvas.place(height);
            // A 6 by 6 square with radius 3 comes out as a round bullet.
            canvas.add(fillItem(QRectF(58, y + 5, 6, 6), ColorToken::accent, 3));
            canvas.add(textItem(QRectF(76, y, kPointWidth, height), point, pointFont, ColorToken::ink, 3));
            canvas.y = y + height + 9;
        }
        canvas.y += 12;
    }

    for (const QString &path : section.snapshots) {
        const auto file = NotesPDF::pictureFile(folder, path);
        if (!file)
            continue;
        QImageReader reader(*file, "jpeg");
        // Decoded here for its size and to skip a file that isn't a readable JPEG. The item keeps
        // only the path, and the file is read again when drawn.
        const QImage picture = reader.read();
        if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
            continue;
        // The tighter limit wins and the proportions stay. 1600 by 900 gives min(0.333, 0.302), so
        // 483 by about 272; 1000 by 1000 gives 0.3, so 300 by 300, centred at x 147.5. A picture
        // smaller than both limits is enlarged.
        const double scale = std::min(kPictureHeight / picture.height(), NotesPDF::kWidth / picture.width());
        const double width = picture.width() * scale;
        const double height = picture.height() * scale;
        const double y = canvas.place(height);
        NotesPDF::Item item;
        item.kind = NotesPDF::Item::Kind::image;
        item.rect = QRectF(NotesPDF::kMargin + (NotesPDF::kWidth - width) / 2, y, width, height);
        item.file = *file;
        item.color = ColorToken::ink;
        item.lineWidth = 1.2;
        canvas.add(item);
        canvas.y = y + height + 16;
    }
}

void drawText(QPainter &painter, const NotesPDF::Item &item)
{
    if (item.text.isEmpty())
        return;
    const auto layout =
        laidOut(item.text, item.font, item.rect.width(), item.lineSpacing, item.alignment, item.wrap);
    painter.setPen(nsColor(item.color));
    layout->draw(&painter, item.rect.topLeft());
}

// Everything scales with s: a frame 1.3 s wide, a dot centred on its top right corner, a gap of
// 0.45 s and a text box of 10 s. That adds up to the 11.75 s by 1.6 s used for wordmark item
// rectangles.
void drawWordmark(QPainter &painter, QPointF at, double s)
{
    const QRectF box(at.x(), at.y() + 0.15 * s, 1.3 * s, s);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(nsColor(ColorToken::ink), 1.4));
    painter.drawRoundedRect(box, 2.5, 2.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(nsColor(ColorToken::accent));
    painter.drawEllipse(QRectF(box.right() - 0.2 * s, box.top() - 0.2 * s, 0.4 * s, 0.4 * s));
    drawText(painter, textItem(QRectF(box.right() + 0.45 * s, at.y(), 10 * s, 1.6 * s), QStringLiteral("Quillstead"),
                               NotesPDF::font(FontFace::bricolageExtraBold, s, -0.03 * s), ColorToken::ink, 0,
                               Qt::AlignLeft, false));
}

// The PDF's text: Qt's layout decides the lines, as when the page was
// measured; Pango shapes each line where Qt put it.
void drawText(PdfPainter &pdf, const NotesPDF::Item &item)
{
    if (item.text.isEmpty())
        return;
    const auto layout =
        laidOut(item.text, item.font, item.rect.width(), item.lineSpacing, item.alignment, item.wrap);
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        QString part = item.text.mid(line.textStart(), line.textLength());
        // Qt keeps separators and tabs within a line's text. They become spaces here, since each
        // line is handed over singly and must not break again.
        for (QChar &c : part)
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QChar::LineSeparator
                || c == QChar::ParagraphSeparator)
                c = QLatin1Char(' ');
        // A wrapped line's length includes the space it broke at, which would otherwise count
        // towards the width of the shaped line.
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        // The y passed is the baseline, hence the ascent; QTextLayout::draw takes the top left
        // corner instead. line.x() is 0 even for right-aligned text, because laidOut places lines
        // at x 0, so the alignment and box width go along as well.
        pdf.text(part, item.font, nsColor(item.color),
                 QPointF(item.rect.left() + line.x(), item.rect.top() + line.y() + line.ascent()), item.alignment,
                 item.rect.width());
    }
}

// Repeats the QPainter version's measures, so a change to one has to be made in the other or the
// preview and the PDF will differ.
void drawWordmark(PdfPainter &pdf, QPointF at, double s)
{
    const QRectF box(at.x(), at.y() + 0.15 * s, 1.3 * s, s);
    pdf.stroke(box, nsColor(ColorToken::ink), 1.4, 2.5);
    pdf.fillEllipse(QRectF(box.right() - 0.2 * s, box.top() - 0.2 * s, 0.4 * s, 0.4 * s), nsColor(ColorToken::accent));
    drawText(pdf, textItem(QRectF(box.right() + 0.45 * s, at.y(), 10 * s, 1.6 * s), QStringLiteral("Quillstead"),
                           NotesPDF::font(FontFace::bricolageExtraBold, s, -0.03 * s), ColorToken::ink, 0,
                           Qt::AlignLeft, false));
}

// Mirrors NotesPDF::drawPage case by case; a new item kind needs a case in both switches.
void drawPdfPage(PdfPainter &pdf, const NotesPDF::Page &page)
{
    for (const NotesPDF::Item &item : page.items) {
        switch (item.kind) {
        case NotesPDF::Item::Kind::paper:
            pdf.fill(item.rect, Qt::white);
            break;
        case NotesPDF::Item::Kind::fill:
            pdf.fill(item.rect, nsColor(item.color), item.radius);
            break;
        case NotesPDF::Item::Kind::text:
            drawText(pdf, item);
            break;
        case NotesPDF::Item::Kind::image: {
            QFile file(item.file);
            // The file's JPEG bytes are passed on as they are, without decoding them first. The
            // frame is drawn only when the picture was taken, so a file gone since layout leaves
            // an empty space and no outline.
            if (file.open(QIODevice::ReadOnly) && pdf.jpeg(file.readAll(), item.rect))
                pdf.stroke(item.rect, nsColor(item.color), item.lineWidth);
            break;
        }
        case NotesPDF::Item::Kind::wordmark:
            drawWordmark(pdf, item.rect.topLeft(), item.size);
            break;
        }
    }
}

} // namespace

void NotesPDF::Canvas::newPage(bool footer)
{
    // Counted before the footer is written, so the footer shows this page's own number. The title
    // page counts as 1, though it shows none.
    ++pages;
    pages_.push_back(Page{footer, {}});
    Item paper;
    paper.kind = Item::Kind::paper;
    paper.rect = QRectF(QPointF(0, 0), page);
    // Goes in first so that the white lies under the page's other items.
    add(paper);
    y = kTop;
    if (!footer)
        return;
    wordmark(QPointF(kMargin, kFooterY), 10);
    const QFont footerFont = font(FontFace::interRegular, 9);
    // Measured at 72 dpi like the rest of the page, so that the cut fits the 373 points of the
    // footer box.
    const QString text = QFontMetricsF(footerFont, pointDevice())
                             .elidedText(running + QStringLiteral("   ") + QString::number(pages), Qt::ElideRight,
                                         kFooterText.width());
    add(textItem(kFooterText, text, footerFont, ColorToken::muted, 0, Qt::AlignRight, false));
}

double NotesPDF::Canvas::place(double height)
{
    // With no page begun yet, one is made first, because add() appends to the last page. A block
    // may end exactly at the bottom: from y 700 a height of 66 stays, while 67 moves whole to a
    // new page at y 56.
    if (pages == 0 || y + height > bottom)
        newPage(true);
    return y;
}

void NotesPDF::Canvas::wordmark(QPointF at, double size)
{
    Item item;
    item.kind = Item::Kind::wordmark;
    item.rect = QRectF(at, QSizeF(11.75 * size, 1.6 * size));
    item.size = size;
    add(item);
}

QFont NotesPDF::font(FontFace face, double size, double letterSpacing)
{
    // Looks the family up first, so a missing face falls back to the system font instead of
    // whatever Qt would substitute for an unknown name.
    QFont font = QFontDatabase::families().contains(familyName(face))
        ? Font::byPostScriptName(rawValue(face), size).value_or(QFont())
        : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // Hindi is set in the bundle's Devanagari face nearest in weight. From
    // Medium up that is the SemiBold face, asked for by its own family name so
    // that a heavier face of the system is never taken in measuring.
    font.setFamilies({font.family(), font.weight() >= QFont::Medium ? kDevanagariSemiBoldFamily
                                                                     : familyName(FontFace::devanagariSemiBold)});
    // Set again for all cases, as the fallback fonts above come with a size of their own.
    font.setPointSizeF(size);
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

std::unique_ptr<QTextLayout> NotesPDF::textLayout(const QString &text, const QFont &font, double width,
                                                  double lineSpacing, Qt::Alignment alignment, bool wrap)
{
    return laidOut(text, font, width, lineSpacing, alignment, wrap);
}

// The measuring pass behind page placement: it lays the text out, keeps only the height and drops
// the layout. A height of 33.2 gives 34 + 1 = 35.
double NotesPDF::blockHeight(const QString &text, const QFont &font, double width, double lineSpacing)
{
    double height = 0;
    laidOut(text, font, width, lineSpacing, Qt::AlignLeft, true, &height);
    return std::ceil(height) + 1;
}

double NotesPDF::lineWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font, pointDevice()).horizontalAdvance(text);
}

std::optional<QString> NotesPDF::pictureFile(const QString &folder, const QString &path)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path) || path.contains(QLatin1Char('\\')))
        return std::nullopt;
    // Compared part by part, so a file name that merely contains two dots, such as a..b.jpg, still
    // passes.
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.contains(QStringLiteral("..")))
        return std::nullopt;
    // Canonical paths have symbolic links resolved, so a link inside the folder that leads out of
    // it fails the prefix test below. A file that doesn't exist gives an empty path.
    const QString base = QFileInfo(folder).canonicalFilePath();
    const QString target = QFileInfo(QDir(folder).filePath(path)).canonicalFilePath();
    // The added slash keeps a sibling with a longer name out: /a/class2/x.jpg starts with /a/class
    // but not with /a/class/.
    if (base.isEmpty() || target.isEmpty() || !target.startsWith(base + QLatin1Char('/')))
        return std::nullopt;
    return target;
}

std::vector<NotesPDF::Page> NotesPDF::layout(const NotesDocument &notes, const LectureMeta &meta,
                                             const QString &folder)
{
    // Comes before titlePage, which looks faces up in the font database and measures with them at
    // once.
    FontRegistry::registerAll();
    Canvas canvas(meta.title);
    titlePage(canvas, notes, meta);
    for (qsizetype i = 0; i < notes.sections.size(); ++i)
        sectionPages(canvas, notes.sections[i], int(i) + 1, folder);
    // result() returns a reference, so without the move all pages would be copied.
    return std::move(canvas.result());
}

void NotesPDF::drawPage(QPainter &painter, const Page &page)
{
    // Paired with restore() at the end, so the caller's pen, brush and render hints come back
    // unchanged.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const Item &item : page.items) {
        switch (item.kind) {
        case Item::Kind::paper:
            painter.fillRect(item.rect, Qt::white);
            break;
        case Item::Kind::fill:
            painter.setPen(Qt::NoPen);
            painter.setBrush(nsColor(item.color));
            if (item.radius > 0)
                painter.drawRoundedRect(item.rect, item.radius, item.radius);
            else
                painter.drawRect(item.rect);
            break;
        case Item::Kind::text:
            drawText(painter, item);
            break;
        case Item::Kind::image: {
            QImageReader reader(item.file, "jpeg");
            const QImage picture = reader.read();
            // Leaves the switch before the frame is drawn, so an unreadable picture shows no
            // outline.
            if (picture.isNull())
                break;
            painter.drawImage(item.rect, picture);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(nsColor(item.color), item.lineWidth));
            painter.drawRect(item.rect);
            break;
        }
        case Item::Kind::wordmark:
            drawWordmark(painter, item.rect.topLeft(), item.size);
            break;
        }
    }
    painter.restore();
}

// Layout finishes before the PDF is begun. Each page is closed with endPage() before the next is
// drawn, and finish() comes last to give the bytes.
NotesPDF::Rendered NotesPDF::render(const NotesDocument &notes, const LectureMeta &meta, const QString &folder)
{
    const std::vector<Page> pages = layout(notes, meta, folder);
    PdfPainter pdf(page, FontRegistry::fontFiles(), meta.title, QStringLiteral("Quillstead"));
    for (const Page &p : pages) {
        drawPdfPage(pdf, p);
        pdf.endPage();
    }
    return {pdf.finish(), int(pages.size())};
}

int NotesPDF::write(const NotesDocument &notes, const LectureMeta &meta, const QString &folder, const QString &target)
{
    // The whole PDF is made in memory first, so an exception while rendering leaves an existing
    // target file as it was.
    const Rendered pdf = render(notes, meta, folder);
    writeFileAtomically(target, pdf.data);
    return pdf.pages;
}

} // namespace qs
