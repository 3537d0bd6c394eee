/*
 * Draws the tagline and the sign-in card straight onto the widgets, with no child widgets or
 * layouts. Measuring and painting share the same helpers, so the line break assumed for a size is
 * also the one drawn. The card is worked out from the bottom up: the height of the text block
 * fixes where the tagline starts, and the room left above goes to the illustration, whose board
 * and reel sizes come from showcaseGeometry. No measurement is kept between paints, so a resize
 * needs no invalidation.
 */
#include "ui/settings/sign_in_showcase.h"

#include "design/color_token.h"
#include "design/hard_shadow_modifier.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/board_art.h"
#include "ui/views/tagline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <functional>

namespace qs {
namespace {

constexpr double kPadding = 24;
constexpr double kSpacing = 32;
constexpr double kTaglinePoints = 34;

QFont taglineFont(double points) { return Font::qs(FontFace::bricolageBold, points); }

// The clip, border and shadow of the board and reel cards.
void paintFramed(QPainter &painter, const QRectF &rect, const std::function<void()> &content)
{
    // The order matters: the shadow is painted before the clip is set, which would cut it off, and
    // the border after restore, so that content can't cover it and the clip can't halve it. The
    // restore also undoes any pen, brush or font that content sets.
    const double radius = metrics::Radius::card;
    HardShadowModifier(radius, false, false, true).paintShadow(painter, rect);
    painter.save();
    const QPainterPath shape = roundedRectPath(rect, radius);
    // IntersectClip keeps a clip the painter already has; the default operation would replace it.
    painter.setClipPath(shape, Qt::IntersectClip);
    content();
    painter.restore();
    paintInkBorderedStroke(painter, rect, radius, metrics::Stroke::border, Palette::ink());
}

} // namespace

namespace TaglineArt {
namespace {

struct Parts {
    double first;  // width of the first sentence
    double second; // width of the second with its highlight
    double height; // of one line
    double gap;
    // An exact fit counts as fitting, and an infinite width gives one line.
    bool fits(double width) const { return first + gap + second <= width; }
};

Parts measure(double points)
{
    const QFontMetricsF metrics(taglineFont(points));
    // The second width includes a quarter of the point size on both sides: at 34 points that is
    // 8.5 each, 17 in all, with a gap of 10.2.
    return {metrics.horizontalAdvance(Tagline::first),
            metrics.horizontalAdvance(Tagline::second) + 2 * 0.25 * points, metrics.height(), 0.3 * points};
}

} // namespace

QSizeF size(double points, double width)
{
    const Parts p = measure(points);
    if (p.fits(width))
        return {p.first + p.gap + p.second, p.height};
    // Stacked, the wider sentence sets the width, and the lines stand 0.3 of the gap apart, about
    // 3 at 34 points.
    return {std::max(p.first, p.second), 2 * p.height + 0.3 * p.gap};
}

void paint(QPainter &painter, const QRectF &rect, double points)
{
    const QFont font = taglineFont(points);
    const QFontMetricsF metrics(font);
    const Parts p = measure(points);
    const bool oneLine = p.fits(rect.width());
    // One line centres the whole run, two lines centre each sentence by itself. With a run of 400
    // in a width of 600, the first sentence starts 100 in from the left.
    QPointF first(rect.left() + (rect.width() - (oneLine ? p.first + p.gap + p.second : p.first)) / 2, rect.top());
    QPointF second = oneLine ? QPointF(first.x() + p.first + p.gap, rect.top())
                             : QPointF(rect.left() + (rect.width() - p.second) / 2,
                                       rect.top() + p.height + 0.3 * p.gap);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    painter.setPen(Palette::ink());
    // drawText takes a point on the baseline, so the ascent is added to the top of the line.
    painter.drawText(QPointF(first.x(), first.y() + metrics.ascent()), Tagline::first);
    // Must equal the side padding counted in measure, or the sentence sits off centre in its
    // highlight.
    const double pad = 0.25 * points;
    // The highlight goes down before its text and without a pen, which would otherwise outline it
    // in ink.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::highlight());
    painter.drawPath(roundedRectPath(QRectF(second, QSizeF(p.second, p.height)), 6));
    painter.setPen(Palette::ink());
    painter.drawText(QPointF(second.x() + pad, second.y() + metrics.ascent()), Tagline::second);
    painter.restore();
}

} // namespace TaglineArt

TaglineView::TaglineView(double points, QWidget *parent) : QWidget(parent), points_(points)
{
    setAccessibleName(Tagline::spoken());
    setAccessibleRole(this, AccessibleRole::staticText);
}

QSize TaglineView::sizeHint() const
{
    // Without a width the size is that of one line. Rounding up keeps a widget of this size wide
    // enough for that line to fit.
    const QSizeF s = TaglineArt::size(points_);
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

void TaglineView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    TaglineArt::paint(painter, QRectF(rect()), points_);
}

Showcase::Showcase(QWidget *parent) : QWidget(parent)
{
    setAccessibleRole(this, AccessibleRole::staticText);
    // The painted words are not widgets a screen reader could find, so the name carries the whole
    // text.
    setAccessibleName(Tagline::spoken() + QLatin1Char(' ') + SignInTexts::showcaseSpokenTail);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

TextBlock Showcase::line() const
{
    // Built anew on each call, so it follows the current type scale.
    return TextBlock(SignInTexts::showcaseLine, textStyle(TypeStyle::body, typeScale(this)), Qt::AlignHCenter);
}

double Showcase::blockHeight() const
{
    // The text is inset by 24 inside the padding of 24: a card 640 wide leaves 544. The floor of 1
    // keeps the width positive on a very narrow card.
    const double inner = std::max(1.0, width() - 2 * kPadding - 2 * 24);
    return TaglineArt::size(kTaglinePoints, inner).height() + 12 + line().heightForWidth(inner);
}

QRectF Showcase::illustrationArea() const
{
    // A flexible spacer of no height and the gaps of the column stand above it.
    const double top = kPadding + kSpacing;
    // For a card 640 high with a block of 100, the area runs from 56 to 452. When the block leaves
    // no room, the height stops at zero instead of going negative.
    const double bottom = height() - kPadding - 32 - blockHeight() - kSpacing;
    return QRectF(kPadding, top, std::max(0.0, width() - 2 * kPadding), std::max(0.0, bottom - top));
}

void Showcase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintInkBordered(painter, QRectF(rect()), Palette::surface(), metrics::Radius::panel, metrics::Stroke::border,
                     Palette::ink());

    const QRectF area = illustrationArea();
    const ShowcaseGeometry g = showcaseGeometry(area.size());
    const double w = g.boardWidth;
    const double r = g.reelWidth;
    // A title strip of 30, a rule of 2, then a board 1.6 times as wide as high: a width of 320
    // gives 232.
    const double boardHeight = 30 + 2 + w / 1.6;
    // The box around both cards, with the board at its top left and the reel at its bottom right.
    // Centring this box, not the board, keeps the pair in the middle.
    const QSizeF layer(w + g.boardTrailing, std::max(boardHeight + g.boardBelow, g.reelHeight));
    const QPointF origin(area.center().x() - layer.width() / 2, area.center().y() - layer.height() / 2);
    // Without room for a board both cards are skipped; the tagline and the line are still painted.
    if (w > 0) {
        const QRectF board(origin, QSizeF(w, boardHeight));
        paintFramed(painter, board, [&] {
            painter.fillRect(QRectF(board.left(), board.top(), w, 30), Palette::surface());
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Palette::ink(), 1.5));
            // The inset of 0.75 is half the pen, so a circle of 8.5 measures 10 across with its
            // stroke. They start 12, 28 and 44 from the left.
            for (int i = 0; i < 3; ++i)
                painter.drawEllipse(QRectF(board.left() + 12 + i * 16 + 0.75, board.top() + 10 + 0.75, 8.5, 8.5));
            painter.fillRect(QRectF(board.left(), board.top() + 30, w, 2), Palette::ink());
            BoardArt::paintBoard(painter, QRectF(board.left(), board.top() + 32, w, w / 1.6),
                                 BoardSketch::recursionTree, true, 0.5);
        });
        // Painted after the board, so it lies on top where the two overlap.
        const QRectF reel(origin.x() + layer.width() - r, origin.y() + layer.height() - g.reelHeight, r,
                          g.reelHeight);
        paintFramed(painter, reel, [&] {
            BoardArt::paintReelBoard(painter, reel, BoardSketch::recursionTree, 0.5, 2.9);
            const QFont font = Font::qs(FontFace::bricolageExtraBold, g.captionPoints);
            const QFontMetricsF metrics(font);
            const QString caption = SignInTexts::captionFirst + QLatin1Char('\n') + SignInTexts::captionSecond;
            const double textWidth = std::max(metrics.horizontalAdvance(SignInTexts::captionFirst),
                                              metrics.horizontalAdvance(SignInTexts::captionSecond));
            // The wider line plus 8 on both sides, and two lines plus 3 above and below; the text
            // rectangle below takes off the same margins.
            const QSizeF box(textWidth + 16, 2 * metrics.height() + 6);
            const QRectF back(reel.center().x() - box.width() / 2, reel.bottom() - g.captionLift - box.height(),
                              box.width(), box.height());
            painter.setPen(Qt::NoPen);
            painter.setBrush(Palette::highlight());
            painter.drawPath(roundedRectPath(back, 8));
            painter.setFont(font);
            painter.setPen(Palette::onHighlight());
            painter.drawText(back.adjusted(8, 3, -8, -3), Qt::AlignHCenter | Qt::AlignVCenter, caption);
        });
    }

    // Repeats the sum in illustrationArea without the last spacing; change both together or the
    // picture and the text drift apart.
    const double blockTop = height() - kPadding - 32 - blockHeight();
    const QRectF inner(kPadding + 24, blockTop, width() - 2 * kPadding - 48, blockHeight());
    TaglineArt::paint(painter, inner, kTaglinePoints);
    // Measuring at the width just painted gives the tagline's height whether it took one line or
    // two; the 12 is the one counted in blockHeight.
    line().paint(painter,
                 QPointF(inner.left(), blockTop + TaglineArt::size(kTaglinePoints, inner.width()).height() + 12),
                 inner.width(), Palette::muted());
}

} // namespace qs
