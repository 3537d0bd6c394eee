/*
 * Measures and paints a class tile on top of MediaCard, which places the thumbnail and calls back
 * into pictureRect() and paintOverlay(). Height follows from width: the picture's height at a
 * fixed aspect, plus a text block whose height does not depend on how the title wraps.
 * paintOverlay() steps down the card with the same constants that textBlockHeight() adds up, so
 * the two must change together. New content goes through setContent(), which renews the accessible
 * name, the geometry and the cached face.
 */
#include "ui/kit/lecture_card.h"

#include "design/color_token.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/chip.h"
#include "ui/kit/text.h"
#include "ui/kit/thin_progress_bar.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qs {

namespace {

constexpr double kTextSpacing = 8;
constexpr double kChipSpacing = 6;
constexpr double kChipRowTop = 2;
constexpr double kChipHeight = 24;

} // namespace

QString LectureCard::accessibleLabel(const Content &content)
{
    QStringList parts{content.title, content.subtitle, content.duration};
    for (const StatusChip::Status &status : content.statuses)
        parts << StatusChip::content(status).text;
    // Empty parts go, so no stray commas are read: title "Algebra", no subtitle and duration "45
    // min" give "Algebra, 45 min".
    parts.removeAll(QString());
    return parts.join(QStringLiteral(", "));
}

LectureCard::LectureCard(Content content, QWidget *thumbnail, QWidget *parent)
    : MediaCard(thumbnail, parent), content_(std::move(content))
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(accessibleLabel(content_));
    // From here on paintOverlay() runs only when the cached face is stale, so a change to what it
    // draws must also call invalidateFace(), as setContent() does.
    setFaceCached(true);
}

void LectureCard::setContent(const Content &content)
{
    // Equal content keeps the cached face and spares a new layout.
    if (content == content_)
        return;
    content_ = content;
    setAccessibleName(accessibleLabel(content_));
    updateGeometry();
    invalidateFace();
}

QFont LectureCard::titleFont() const { return textStyle(TypeStyle::bodySemibold, typeScale(this)); }
QFont LectureCard::subtitleFont() const { return textStyle(TypeStyle::small, typeScale(this)); }

QStringList LectureCard::titleLines() const
{
    // The resting face will do here: the lift moves the face but does not change its width, so
    // these lines match those paintOverlay() draws.
    return wrapLines(content_.title, titleFont(), faceRect().width() - 2 * kPadding, 2);
}

double LectureCard::textBlockHeight() const
{
    // Two lines count even for a short title, so cards of one width and the same type scale line
    // up whatever their titles.
    const double title = 2 * QFontMetricsF(titleFont()).height();
    const double subtitle = QFontMetricsF(subtitleFont()).height();
    // The 2 points above the row stay without chips, so a card with no statuses is 24 shorter, not
    // 26.
    const double chips = kChipRowTop + (content_.statuses.empty() ? 0 : kChipHeight);
    return kPadding + title + kTextSpacing + subtitle + kTextSpacing + chips + kPadding;
}

int LectureCard::widthForChips(const std::vector<StatusChip::Status> &statuses, double scale)
{
    if (statuses.empty())
        return 0;
    // Starts one gap below zero because the loop adds a gap after each chip: widths 50 and 70 give
    // -6 + 56 + 76 = 126, which is 50 + 6 + 70.
    double row = -kChipSpacing;
    for (const StatusChip::Status &status : statuses)
        row += Chip::measure(StatusChip::content(status), scale).width() + kChipSpacing;
    const QMarginsF m = faceMargins();
    return int(std::ceil(row + 2 * kPadding + m.left() + m.right()));
}

// Chips never shrink, so a card is never narrower than its chip row.
QSize LectureCard::sizeHint() const
{
    const int width = std::max(280, widthForChips(content_.statuses, typeScale(this)));
    return QSize(width, heightForWidth(width));
}

QSize LectureCard::minimumSizeHint() const
{
    const int width = std::max(160, widthForChips(content_.statuses, typeScale(this)));
    return QSize(width, heightForWidth(width));
}

int LectureCard::heightForWidth(int width) const
{
    const QMarginsF m = faceMargins();
    const double face = width - m.left() - m.right();
    // A face 320 wide gets a picture 200 high (320 / 1.6); the text block and the margins for lift
    // and shadow come on top.
    return int(std::ceil(face / kPictureAspect + textBlockHeight() + m.top() + m.bottom()));
}

QRectF LectureCard::pictureRect(const QRectF &face) const
{
    return QRectF(face.topLeft(), QSizeF(face.width(), face.width() / kPictureAspect));
}

void LectureCard::paintOverlay(QPainter &painter, const QRectF &face) const
{
    // The face passed in already carries the hover offset, so everything below is placed from it
    // and not from faceRect().
    const QRectF picture = pictureRect(face);
    const double scale = typeScale(this);

    // Over the picture: length, progress, then the rule on top of both.
    const Chip::Content chip{content_.duration, std::nullopt, Chip::Tone::inverted, {}, {}, {}};
    const QSizeF chipSize = Chip::measure(chip, scale);
    painter.save();
    // Keeps the progress track and the rule, which run the full width of the picture, inside the
    // card's rounded outline.
    painter.setClipPath(roundedRectPath(face, kCornerRadius, CornerStyle::continuous));
    Chip::paint(painter, chip, QPointF(picture.right() - 8 - chipSize.width(), picture.bottom() - 8 - chipSize.height()),
                scale);
    if (content_.progress) {
        const QRectF track(picture.left(), picture.bottom() - kProgressHeight, picture.width(), kProgressHeight);
        painter.fillPath(roundedRectPath(track, kProgressHeight / 2, CornerStyle::continuous), Palette::line());
        const double fill = ThinProgressBar::fillWidth(track.width(), kProgressHeight, *content_.progress);
        painter.fillPath(roundedRectPath(QRectF(track.topLeft(), QSizeF(fill, kProgressHeight)), kProgressHeight / 2,
                                         CornerStyle::continuous),
                         Palette::accent());
    }
    // Covers the lower 2 of the progress bar's 5 points, so 3 stay in view.
    painter.fillRect(QRectF(picture.left(), picture.bottom() - kRule, picture.width(), kRule), Palette::ink());
    painter.restore();

    // Text block.
    const double left = face.left() + kPadding;
    const double width = face.width() - 2 * kPadding;
    double y = picture.bottom() + kPadding;
    const QFont title = titleFont();
    const QFontMetricsF titleMetrics(title);
    painter.setFont(title);
    painter.setPen(Palette::ink());
    double lineTop = y;
    // Wrapping shapes the whole title: it is done again only when the title, its font or the width change.
    if (wrapped_.title != content_.title || wrapped_.font != title || wrapped_.width != width)
        wrapped_ = {content_.title, title, width, wrapLines(content_.title, title, width, 2)};
    for (const QString &line : wrapped_.lines) {
        // drawText() takes a baseline, so the ascent is added to the top of the line.
        painter.drawText(QPointF(left, lineTop + titleMetrics.ascent()), line);
        lineTop += titleMetrics.height();
    }
    // Moves on by two lines even when the title filled one, which keeps the subtitle at the height
    // textBlockHeight() counted on.
    y += 2 * titleMetrics.height() + kTextSpacing;

    const QFont subtitle = subtitleFont();
    const QFontMetricsF subtitleMetrics(subtitle);
    painter.setFont(subtitle);
    painter.setPen(Palette::muted());
    painter.drawText(QPointF(left, y + subtitleMetrics.ascent()), elideGraphemes(content_.subtitle, subtitleMetrics, width));
    y += subtitleMetrics.height() + kTextSpacing + kChipRowTop;

    // A row too long for a card laid out narrower than its minimum is cut by the card's edge.
    painter.save();
    painter.setClipPath(roundedRectPath(face.adjusted(2, 2, -2, -2), kCornerRadius - 2, CornerStyle::continuous));
    double x = left;
    for (const StatusChip::Status &status : content_.statuses) {
        const Chip::Content chipContent = StatusChip::content(status);
        Chip::paint(painter, chipContent, QPointF(x, y), scale);
        // The same step as in widthForChips(); if they differ, the minimum width no longer fits
        // the row.
        x += Chip::measure(chipContent, scale).width() + kChipSpacing;
    }
    painter.restore();

    // Comes last so that the border lies over the edges of whatever was drawn before it.
    paintInkBorderedStroke(painter, face, kCornerRadius, 2, Palette::ink());
}

} // namespace qs
