/*
 * Shows a countdown number on a round badge over a dimmed backdrop, with a caption card below. The
 * layout places the card but only reserves room for the badge with a spacer, whose geometry is
 * read back when painting. A new number keeps the replaced one and runs a single animator from 0
 * to 1; the scale and opacity of both numbers are derived from that progress at each repaint.
 * Escape reaches the cancel callback through the key handler, so the widget must hold the keyboard
 * focus.
 */
#include "ui/recording/countdown_overlay.h"

#include "design/color_token.h"
#include "design/motion.h"
#include "design/reduce_motion.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/keyboard_shortcut_hint.h"
#include "ui/kit/text_label.h"
#include "ui/recording/recording_texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace qs {
namespace {

constexpr double kCardRadius = 18;

// The caption card: a surface rounded rectangle outlined in ink.
class CaptionCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintInkBordered(painter, rect(), Palette::surface(), kCardRadius, 2, Palette::ink());
    }
};

QFont numberFont()
{
    QFont font = Font::byPostScriptName(QStringLiteral("BricolageGrotesque-ExtraBold"), CountdownOverlay::kNumberSize)
                     .value_or(Font::qs(FontFace::bricolageExtraBold, CountdownOverlay::kNumberSize));
    font.setLetterSpacing(QFont::AbsoluteSpacing, CountdownOverlay::kNumberTracking);
    return font;
}

} // namespace

QString CountdownOverlay::caption(int number)
{
    return RecordingTexts::startsIn + QString::number(number) + QStringLiteral("…");
}

// Ends with the escape hint instead of the ellipsis, so the accessible name also carries the hint.
QString CountdownOverlay::spokenLabel(int number)
{
    return RecordingTexts::startsIn + QString::number(number) + RecordingTexts::escapeHint;
}

const Animation &CountdownOverlay::transitionCurve(bool reduceMotion)
{
    // Static because the function returns a reference, which must outlive the call.
    static const Animation spring = Animation::spring(0.35, 0.6);
    return reduceMotion ? Motion::fade() : spring;
}

// The animator starts at 1, so the first number stands at rest: scale 1.4 - 0.4 * 1 = 1, opacity
// 1, and nothing outgoing.
CountdownOverlay::CountdownOverlay(int number, std::function<void()> cancel, QWidget *parent)
    : QWidget(parent), number_(number), cancel_(std::move(cancel)), transition_(1),
      badgeSpace_(new QSpacerItem(int(kBadge), int(kBadge), QSizePolicy::Fixed, QSizePolicy::Fixed)),
      caption_(new TextLabel(caption(number), TypeStyle::h3, ColorToken::ink))
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(spokenLabel(number));

    auto *column = new QVBoxLayout(this);
    column->setSpacing(24);
    // This stretch and the equal one at the end centre the badge and card vertically.
    column->addStretch(1);
    column->addSpacerItem(badgeSpace_);
    column->addSpacing(24); // a layout puts no spacing next to a spacer item

    auto *card = new CaptionCard;
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(24, 12, 24, 12);
    cardColumn->setSpacing(8);
    caption_->setWrap(TextBlock::Wrap::singleLine);
    cardColumn->addWidget(caption_, 0, Qt::AlignHCenter);
    auto *hintRow = new QHBoxLayout;
    hintRow->setSpacing(8);
    hintRow->addWidget(new KeyboardShortcutHint({RecordingTexts::esc}, RecordingTexts::press));
    auto *toCancel = new TextLabel(RecordingTexts::toCancel, TypeStyle::small, ColorToken::muted);
    toCancel->setWrap(TextBlock::Wrap::singleLine);
    hintRow->addWidget(toCancel);
    cardColumn->addLayout(hintRow);
    cardColumn->setAlignment(hintRow, Qt::AlignHCenter);
    column->addWidget(card, 0, Qt::AlignHCenter);
    column->addStretch(1);

    connect(&transition_, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
}

void CountdownOverlay::setNumber(int number)
{
    // Setting the same number again must not restart the transition or make the number its own
    // predecessor.
    if (number == number_)
        return;
    // Saved before number_ is overwritten. A change in mid-transition drops the number that was
    // still fading out.
    previous_ = number_;
    number_ = number;
    caption_->setText(caption(number));
    setAccessibleName(spokenLabel(number));
    // Read once per change, so a running transition keeps one look to its end.
    reduced_ = reduceMotion();
    transition_.setValue(0);
    transition_.animateTo(1, transitionCurve(reduced_));
    update();
}

void CountdownOverlay::setBackdrop(const QPixmap &backdrop)
{
    backdrop_ = backdrop;
    update();
}

CountdownOverlay::NumberLook CountdownOverlay::incoming() const
{
    // The spring can overshoot 1. Opacity is clamped, but the scale follows the raw value: t = 0.5
    // gives scale 1.2 and opacity 0.5, t = 1.1 gives 0.96 and 1.
    const double t = transition_.value();
    const double opacity = std::clamp(t, 0.0, 1.0);
    if (reduced_)
        return {1.0, opacity};
    return {kEnterScale - (kEnterScale - 1) * t, opacity};
}

std::optional<CountdownOverlay::NumberLook> CountdownOverlay::outgoing() const
{
    const double t = transition_.value();
    // Reaching 1 is not enough to end it, since a spring may pass 1 before it settles.
    if (!previous_ || (!transition_.isRunning() && t >= 1))
        return std::nullopt;
    const double opacity = std::clamp(1 - t, 0.0, 1.0);
    if (reduced_)
        return NumberLook{1.0, opacity};
    return NumberLook{1 + (kEnterScale - 1) * t, opacity};
}

QRectF CountdownOverlay::badgeRect() const
{
    // Only the vertical position comes from the layout; the badge is centred by the widget's
    // width, so a width of 1280 puts its left edge at (1280 - 260) / 2 = 510.
    const QRect space = badgeSpace_->geometry();
    return QRectF((width() - kBadge) / 2, space.top(), kBadge, kBadge);
}

void CountdownOverlay::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // Repeats from a held key are swallowed without a second cancel, and the event is accepted
        // either way so that it does not travel on to the parent.
        if (!event->isAutoRepeat() && cancel_)
            cancel_();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CountdownOverlay::paintNumber(QPainter &painter, int number, const NumberLook &look) const
{
    if (look.opacity <= 0)
        return;
    const QRectF badge = badgeRect();
    painter.save();
    painter.setOpacity(look.opacity);
    // Moving the origin to the badge's centre first makes the number scale about that point
    // instead of the widget's corner.
    painter.translate(badge.center());
    painter.scale(look.scale, look.scale);
    painter.setFont(numberFont());
    painter.setPen(Palette::accent());
    // Centred on the badge and never clipped: a two-digit number may overflow it.
    const QRectF box(-width(), -kBadge, 2.0 * width(), 2 * kBadge);
    painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, QString::number(number));
    painter.restore();
}

void CountdownOverlay::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    if (!backdrop_.isNull())
        painter.drawPixmap(rect(), backdrop_);
    QColor scrim = Palette::captionOutline();
    scrim.setAlphaF(kScrimOpacity);
    painter.fillRect(rect(), scrim);

    const QRectF badge = badgeRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::ink());
    // The shadow is the same circle moved 8 right and 8 down, drawn first so that the badge covers
    // the rest of it.
    painter.drawEllipse(badge.translated(kBadgeShadow, kBadgeShadow));
    paintInkBordered(painter, badge, Palette::surface(), 999, 3, Palette::ink());
    // The old number goes below the new one. previous_ holds a value here because outgoing()
    // returns nothing without it.
    if (const auto old = outgoing())
        paintNumber(painter, *previous_, *old);
    paintNumber(painter, number_, incoming());
}

} // namespace qs
