/*
 * Paints a source as a button with a thumbnail, a kind symbol, a name, a detail line and an
 * optional mark at the right. One SourceRowState drives both uses: a trailing symbol gives the
 * bordered header look, and the selected flag gives a highlighted list row with a check mark.
 * setState() swaps the state and asks for a repaint, replacing the thumbnail only for a different
 * source. The thumbnail is a widget that is never shown itself; paintEvent() renders it into an
 * image and draws that.
 */
#include "ui/recording/source_row.h"

#include "design/color_token.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/text.h"
#include "ui/recording/recording_texts.h"
#include "ui/views/thumbnails.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qs {
namespace {

constexpr double kPadding = 6;
constexpr QSizeF kThumbnail{56, 35};
constexpr double kThumbnailRadius = 5;
constexpr double kThumbnailBorder = 1.5;
constexpr double kSpacing = 12;
constexpr double kLineSpacing = 1;
constexpr double kKindSpacing = 4;
constexpr double kKindPoints = 10;
constexpr double kChevronPoints = 10;
constexpr double kCheckPoints = 11;
constexpr double kFillRadius = 10;
constexpr double kBorderRadius = 12;
constexpr double kBorderWidth = 2;
constexpr double kSelectedOpacity = 0.35;

} // namespace

Symbol SourceRowState::kindSymbol() const
{
    // A row without a source falls back to the display symbol, matching the "No screen found" text
    // from name().
    return source && source->isWindow ? Symbol::macwindow : Symbol::display;
}

QString SourceRowState::name() const
{
    return source ? source->name : RecordingTexts::noScreen;
}

QString SourceRowState::detail() const
{
    return source ? source->detail : RecordingTexts::allowScreenFirst;
}

// The thumbnail reads state_ and not the parameter, which has been moved from by then; state_ must
// therefore be initialised first.
SourceRow::SourceRow(SourceRowState state, QWidget *parent)
    : QAbstractButton(parent), state_(std::move(state)), thumbnail_(std::make_unique<SourceThumbnail>(state_.source))
{
    // No layout sizes the thumbnail, so it gets its size by hand here and again whenever it is
    // replaced.
    thumbnail_->resize(kThumbnail.toSize());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(state_.name());
}

// Defined here, where SourceThumbnail is a complete type, as unique_ptr needs that to delete it.
SourceRow::~SourceRow() = default;

void SourceRow::setState(const SourceRowState &state)
{
    if (state == state_)
        return;
    // Compared before state_ is overwritten. A change of selection or chevron alone keeps the
    // existing thumbnail.
    if (state.source != state_.source) {
        thumbnail_ = std::make_unique<SourceThumbnail>(state.source);
        thumbnail_->resize(kThumbnail.toSize());
    }
    state_ = state;
    // A row with a trailing symbol keeps its accessible name, because the picker gives its header
    // a longer one that folding must not overwrite.
    if (!state_.trailing)
        setAccessibleName(state_.name());
    update();
}

QSize SourceRow::sizeHint() const
{
    const double scale = typeScale(this);
    const double lines = QFontMetricsF(textStyle(TypeStyle::smallSemibold, scale)).height() + kLineSpacing
                         + QFontMetricsF(textStyle(TypeStyle::caption, scale)).height();
    // The taller of thumbnail and text decides. Text up to 35 high gives 35 + 12 = 47; text of
    // 36.5 gives 48.5, rounded up to 49 so that nothing is cut off.
    const double height = std::max(kThumbnail.height(), lines) + 2 * kPadding;
    return QSize(240, int(std::ceil(height)));
}

QSize SourceRow::minimumSizeHint() const
{
    // Room for the thumbnail and its padding, 56 + 12 = 68; the texts may shrink away completely.
    return QSize(kThumbnail.toSize().width() + 2 * int(kPadding), sizeHint().height());
}

bool SourceRow::hitButton(const QPoint &pos) const
{
    return rect().contains(pos);
}

void SourceRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRectF bounds = rect();
    // Selection wins over the header's surface fill here, whereas the mark below prefers the
    // trailing symbol. A row with neither gets no fill and shows what is behind it.
    if (state_.selected) {
        QColor fill = Palette::highlight();
        fill.setAlphaF(kSelectedOpacity);
        painter.fillPath(roundedRectPath(bounds, kFillRadius, CornerStyle::continuous), fill);
    } else if (state_.trailing) {
        painter.fillPath(roundedRectPath(bounds, kFillRadius, CornerStyle::continuous), Palette::surface());
    }

    // The thumbnail, clipped to its rounded rectangle and outlined inside its edge.
    const QRectF thumb(QPointF(kPadding, (height() - kThumbnail.height()) / 2), kThumbnail);
    // The image is made in device pixels to stay sharp: a ratio of 2 gives 112 by 70 pixels for
    // the 56 by 35 thumbnail. Setting the ratio on the image lets the thumbnail paint in ordinary
    // points.
    const double ratio = effectivePixelRatio(painter);
    QImage picture((kThumbnail * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn on it.
    picture.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is drawn. DrawChildren without the
        // background flag leaves out the widget's window background, so uncovered parts stay
        // transparent.
        QPainter into(&picture);
        thumbnail_->render(&into, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    const QPainterPath thumbPath = roundedRectPath(thumb, kThumbnailRadius, CornerStyle::continuous);
    // Saved and restored so that the clip applies to the picture alone and not to the outline and
    // texts that follow.
    painter.save();
    painter.setClipPath(thumbPath);
    painter.drawImage(thumb, picture);
    painter.restore();
    paintInkBorderedStroke(painter, thumb, kThumbnailRadius, kThumbnailBorder, Palette::ink());

    // The trailing mark.
    double right = width() - kPadding;
    std::optional<Symbol> mark;
    SymbolWeight markWeight = SymbolWeight::bold;
    QColor markColor = Palette::ink();
    double markSide = symbolSide(kChevronPoints);
    if (state_.trailing) {
        mark = state_.trailing;
    } else if (state_.selected) {
        mark = Symbol::checkmark;
        markColor = Palette::accent();
        markSide = symbolSide(kCheckPoints);
    }
    if (mark) {
        const QRectF box(right - markSide, (height() - markSide) / 2, markSide, markSide);
        paintSymbol(painter, *mark, markWeight, box, markColor);
        // The text's right limit moves to 12 before the mark. Without a mark it stays at the row's
        // padding, so the texts gain that room.
        right = box.left() - kSpacing;
    }

    // Kind symbol and name, then the detail.
    const double scale = typeScale(this);
    const QFont nameFont = textStyle(TypeStyle::smallSemibold, scale);
    const QFont detailFont = textStyle(TypeStyle::caption, scale);
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF detailMetrics(detailFont);
    // Texts begin at 6 + 56 + 12 = 74.
    const double left = thumb.right() + kSpacing;
    const double block = nameMetrics.height() + kLineSpacing + detailMetrics.height();
    // Both lines are centred as one block: heights of 16 and 13 make 16 + 1 + 13 = 30, so in a row
    // 48 high the block starts at 9.
    const double top = (height() - block) / 2;
    const double kindSide = symbolSide(kKindPoints);
    paintSymbol(painter, state_.kindSymbol(), SymbolWeight::semibold,
                QRectF(left, top + (nameMetrics.height() - kindSide) / 2, kindSide, kindSide), Palette::ink());
    const double nameLeft = left + kindSide + kKindSpacing;
    painter.setFont(nameFont);
    painter.setPen(Palette::ink());
    // drawText() takes the baseline at this kind of position, so the ascent is added to the line's
    // top. The width is held at 0 or more for rows too narrow for text.
    painter.drawText(QPointF(nameLeft, top + nameMetrics.ascent()),
                     elideGraphemes(state_.name(), nameMetrics, std::max(0.0, right - nameLeft)));
    painter.setFont(detailFont);
    painter.setPen(Palette::muted());
    // The detail starts at left, under the kind symbol, and so has more width than the name.
    painter.drawText(QPointF(left, top + nameMetrics.height() + kLineSpacing + detailMetrics.ascent()),
                     elideGraphemes(state_.detail(), detailMetrics, std::max(0.0, right - left)));

    // Drawn last so that the header's border lies over its fill.
    if (state_.trailing)
        paintInkBorderedStroke(painter, bounds, kBorderRadius, kBorderWidth, Palette::ink());
}

} // namespace qs
