/*
 * Paints what lies over a reel's picture: length chip, title box, caption page, play badge, a veil
 * for discarded reels and the border. Content arrives through the constructor or setContent(),
 * which also renews the accessible name, and paintOverlay() reads it afresh each time. Nearly all
 * sizes are fractions of the face's width, so the overlay scales with the card. heightForWidth()
 * and faceIn() use the same aspect, the first to ask for a fitting height and the second to fit
 * the face into the space given.
 */
#include "ui/kit/reel_card.h"

#include "design/color_token.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/caption_line.h"
#include "ui/kit/chip.h"
#include "ui/kit/symbol.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qs {

ReelCard::Border ReelCard::border(ReelKeepState state)
{
    // Only a kept reel stands out with the wider accent border; every other state shares the ink
    // one.
    if (state == ReelKeepState::kept)
        return {Palette::accent(), 3};
    return {Palette::ink(), 2};
}

double ReelCard::veilOpacity(ReelKeepState state) { return state == ReelKeepState::discarded ? 0.7 : 0; }

QString ReelCard::accessibleLabel(const Content &content)
{
    return QStringLiteral("Reel, ") + content.duration + QStringLiteral(". Caption: ") +
           content.captionWords.join(QLatin1Char(' '));
}

QFont ReelCard::titleFont(double width)
{
    return *Font::byPostScriptName(QStringLiteral("BricolageGrotesque-ExtraBold"), width * 0.075);
}

ReelCard::ReelCard(Content content, QWidget *frame, QWidget *parent)
    : MediaCard(frame, parent), content_(std::move(content))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(accessibleLabel(content_));
}

void ReelCard::setContent(const Content &content)
{
    // Equal content costs no repaint, so callers may pass the same content repeatedly.
    if (content == content_)
        return;
    content_ = content;
    setAccessibleName(accessibleLabel(content_));
    update();
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->update();
}

QSize ReelCard::sizeHint() const { return QSize(186, heightForWidth(186)); }

int ReelCard::heightForWidth(int width) const
{
    const QMarginsF m = faceMargins();
    const double face = width - m.left() - m.right();
    // The aspect applies to the face alone, so margins are taken off the width first and added to
    // the height after. A face 180 wide gives 320 plus the top and bottom margins, rounded up so
    // that the face isn't squeezed.
    return int(std::ceil(face / kAspect + m.top() + m.bottom()));
}

QRectF ReelCard::faceIn(const QRectF &space) const
{
    // 9:16 fitted and centred.
    double w = space.width();
    double h = w / kAspect;
    // Too tall at full width, so the height decides instead: a space of 180 by 300 would need 320,
    // and the face becomes 168.75 by 300.
    if (h > space.height()) {
        h = space.height();
        w = h * kAspect;
    }
    return QRectF(space.center().x() - w / 2, space.center().y() - h / 2, w, h);
}

void ReelCard::paintOverlay(QPainter &painter, const QRectF &face) const
{
    const double W = face.width();
    const double H = face.height();
    const double pad = W * 0.05;
    const double gap = W * 0.03;
    const QPainterPath shape = roundedRectPath(face, kCornerRadius, CornerStyle::continuous);
    painter.save();
    // Keeps everything up to the matching restore(), above all the square-cornered veil, inside
    // the rounded corners.
    painter.setClipPath(shape);

    // Length, top trailing.
    const Chip::Content chip{content_.duration, std::nullopt, Chip::Tone::inverted, {}, {}, {}};
    // Measured before painting because the chip is aligned to the right edge, and the title box
    // below starts under its height.
    const QSizeF chipSize = Chip::measure(chip, 1.0);
    Chip::paint(painter, chip, QPointF(face.right() - pad - chipSize.width(), face.top() + pad), 1.0);

    // Title box, leading, at most two lines.
    if (content_.titleCard) {
        const QFont font = titleFont(W);
        const QFontMetricsF metrics(font);
        const double padX = W * 0.04;
        const double padY = W * 0.02;
        // With W = 200 this is 200 - 20 - 16 = 164: the face less the outer padding and the box's
        // own padding on both sides.
        const double textWidth = W - 2 * pad - 2 * padX;
        const QStringList lines = wrapLines(*content_.titleCard, font, textWidth, 2);
        double widest = 0;
        for (const QString &line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        // The box hugs its widest line, but never exceeds the text width, even if a line comes out
        // wider. Its height follows the number of lines.
        const QRectF box(face.left() + pad, face.top() + pad + chipSize.height() + gap,
                         std::min(widest, textWidth) + 2 * padX, lines.size() * metrics.height() + 2 * padY);
        painter.fillPath(roundedRectPath(box, W * 0.025, CornerStyle::continuous), Palette::highlight());
        painter.setFont(font);
        painter.setPen(Palette::onHighlight());
        // drawText() takes the baseline and not the top of the text, hence the ascent.
        double y = box.top() + padY + metrics.ascent();
        for (const QString &line : lines) {
            painter.drawText(QPointF(box.left() + padX, y), line);
            y += metrics.height();
        }
    }

    // The caption page, at the bottom.
    const CaptionLine::Page page = CaptionLine::chunk(content_.captionWords, content_.currentWord, kCaptionPage);
    // No words on the page means no caption area at all.
    if (!page.words.isEmpty()) {
        const double fontSize = captionFontSize(W);
        const double width = W - 2 * pad;
        const double height = CaptionLine::heightFor(page.words, page.current, fontSize, width);
        // Anchored at the bottom, so a taller caption grows upwards. The gap below it is the
        // padding plus 8% of the face's height.
        const QRectF area(face.left() + pad, face.bottom() - pad - H * 0.08 - height, width, height);
        CaptionLine::paint(painter, area, page.words, page.current, fontSize);
    }

    // Play badge.
    if (!content_.isPlaying) {
        const double side = W * 0.24;
        const QRectF badge(face.center().x() - side / 2, face.center().y() - side / 2, side, side);
        painter.save();
        painter.setOpacity(0.92);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::surface());
        painter.drawEllipse(badge);
        painter.setPen(QPen(Palette::ink(), 2));
        painter.setBrush(Qt::NoBrush);
        // A stroke of 2 is centred on its path; pulling the path in by 1 keeps the outline within
        // the badge.
        painter.drawEllipse(badge.adjusted(1, 1, -1, -1));
        const double glyph = symbolSide(W * 0.1);
        paintSymbol(painter, Symbol::playFill, SymbolWeight::bold,
                    QRectF(badge.center().x() - glyph / 2, badge.center().y() - glyph / 2, glyph, glyph),
                    Palette::ink());
        painter.restore();
    }

    // Comes after the chip, title, caption and badge so that it fades them all along with the
    // picture.
    if (const double veil = veilOpacity(content_.state); veil > 0) {
        QColor color = Palette::surface();
        color.setAlphaF(float(veil));
        painter.fillRect(face, color);
    }
    painter.restore();

    // Drawn once the clip and the veil are done with, so the border is neither cut at the edge nor
    // faded on a discarded reel.
    const Border line = border(content_.state);
    paintInkBorderedStroke(painter, face, kCornerRadius, line.width, line.color);
}

} // namespace qs
