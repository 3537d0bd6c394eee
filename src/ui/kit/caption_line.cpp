/*
 * Lays out and paints a caption as centred, wrapping words with the current one on a highlight
 * box. wordSizes measures the words through OutlinedText, and both the height queries and paint
 * pass those sizes with the same spacings to the flow functions, so the reported height and the
 * drawing rest on the same numbers. chunk cuts a word list into pages and does not touch the
 * widget's state.
 */
#include "ui/kit/caption_line.h"

#include "design/color_token.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/flow_layout.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qs {

namespace OutlinedText {

bool hasDevanagari(const QString &text)
{
    for (char32_t c : text.toUcs4())
        if (c >= 0x0900 && c <= 0x097F)
            return true;
    return false;
}

// One Devanagari character switches the whole string to the Devanagari face, drawn at 95%: size 40
// becomes 38.
QFont font(const QString &text, double size)
{
    if (hasDevanagari(text))
        return *Font::byPostScriptName(QStringLiteral("NotoSansDevanagari-SemiBold"), size * 0.95);
    return *Font::byPostScriptName(QStringLiteral("BricolageGrotesque-ExtraBold"), size);
}

// The floor of 1 applies below a size of about 18; size 40 gives 2.2.
double outlineRadius(double size) { return std::max(size * 0.055, 1.0); }

QPainterPath glyphPath(const QString &text, double size)
{
    // Captions repeat the same few words on every frame: keep their paths.
    static QCache<QString, QPainterPath> cache(512);
    // The path depends on size and text, so both are in the key; the newline ends the number,
    // keeping it apart from text that starts with digits.
    const QString key = QString::number(size, 'f', 3) + QLatin1Char('\n') + text;
    if (const QPainterPath *path = cache.object(key))
        return *path;
    auto *path = new QPainterPath;
    path->addText(QPointF(0, 0), font(text, size), text);
    // The cache owns path after insert and may delete it, so the result is copied first.
    const QPainterPath copy = *path;
    cache.insert(key, path);
    return copy;
}

QSizeF measure(const QString &text, double size)
{
    const QFontMetricsF metrics(font(text, size));
    return {metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent()};
}

void paint(QPainter &painter, const QString &text, double size, const QPointF &topLeft, const QColor &fill,
           const QColor &outline)
{
    const QFontMetricsF metrics(font(text, size));
    const QPainterPath path = glyphPath(text, size).translated(topLeft + QPointF(0, metrics.ascent()));
    const double r = outlineRadius(size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (outline.alpha() > 0) {
        painter.setBrush(outline);
        // Sixteen copies, 22.5° apart on a circle of radius r, merge into the outline; the fill
        // must come after them to cover their middle.
        for (int i = 0; i < 16; ++i) {
            const double angle = i * std::numbers::pi / 8;
            painter.drawPath(path.translated(r * std::cos(angle), r * std::sin(angle)));
        }
    }
    painter.setBrush(fill);
    painter.drawPath(path);
    painter.restore();
}

} // namespace OutlinedText

CaptionLine::Page CaptionLine::chunk(const QStringList &words, int current, int size)
{
    if (words.isEmpty())
        return {};
    size = std::max(size, 1);
    const int c = std::clamp(current, 0, int(words.size()) - 1);
    // Integer division finds the page: with ten words, current 5 and size 4, the page starts at 4,
    // holds words 4 to 7 and has index 1.
    const int start = c / size * size;
    const int end = std::min(int(words.size()), start + size);
    return {words.mid(start, end - start), c - start};
}

std::vector<QSizeF> CaptionLine::wordSizes(const QStringList &words, int current, double fontSize)
{
    std::vector<QSizeF> sizes;
    sizes.reserve(std::size_t(words.size()));
    for (int i = 0; i < words.size(); ++i) {
        QSizeF size = OutlinedText::measure(words[i], fontSize);
        // The highlight box needs 0.14 of the font size on either side. paint shifts the word by
        // the same amount, so change both together. At size 50 the word grows by 14.
        if (i == current)
            size.rwidth() += 2 * fontSize * 0.14;
        sizes.push_back(size);
    }
    return sizes;
}

double CaptionLine::heightFor(const QStringList &words, int current, double fontSize, double width)
{
    return flowSize(wordSizes(words, current, fontSize), wordSpacing(fontSize), lineSpacing(fontSize), width).height();
}

void CaptionLine::paint(QPainter &painter, const QRectF &rect, const QStringList &words, int current, double fontSize)
{
    const std::vector<QSizeF> sizes = wordSizes(words, current, fontSize);
    const std::vector<QRectF> placed =
        flowPlace(sizes, wordSpacing(fontSize), lineSpacing(fontSize), FlowAlignment::center, rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < words.size(); ++i) {
        const QRectF box = placed[std::size_t(i)];
        if (i == current) {
            painter.fillPath(roundedRectPath(box, fontSize * 0.18, CornerStyle::continuous), Palette::highlight());
            OutlinedText::paint(painter, words[i], fontSize, box.topLeft() + QPointF(fontSize * 0.14, 0),
                                Palette::onHighlight(), Qt::transparent);
        } else {
            OutlinedText::paint(painter, words[i], fontSize, box.topLeft(), Palette::captionText(),
                                Palette::captionOutline());
        }
    }
    painter.restore();
}

CaptionLine::CaptionLine(QStringList words, int current, double fontSize, QWidget *parent)
    : QWidget(parent), words_(std::move(words)), current_(current), fontSize_(fontSize)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag layouts would ignore heightForWidth, and wrapped lines could get too
    // little room.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CaptionLine::setCaption(const QStringList &words, int current)
{
    if (words == words_ && current == current_)
        return;
    words_ = words;
    current_ = current;
    // The padding moves with the current word, so even a new index alone can change the wrapping
    // and the height.
    updateGeometry();
    update();
}

QSize CaptionLine::sizeHint() const
{
    const QSizeF open = flowSize(wordSizes(words_, current_, fontSize_), wordSpacing(fontSize_),
                                 lineSpacing(fontSize_), std::nullopt);
    return QSize(int(std::ceil(open.width())), int(std::ceil(open.height())));
}

QSize CaptionLine::minimumSizeHint() const
{
    // The narrowest width that still holds the widest word, with the height the caption then
    // needs.
    double widest = 0;
    for (const QSizeF &size : wordSizes(words_, current_, fontSize_))
        widest = std::max(widest, size.width());
    return QSize(int(std::ceil(widest)), heightForWidth(int(std::ceil(widest))));
}

int CaptionLine::heightForWidth(int width) const
{
    return int(std::ceil(heightFor(words_, current_, fontSize_, width)));
}

void CaptionLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), words_, current_, fontSize_);
}

} // namespace qs
