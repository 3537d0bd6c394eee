/*
 * Puts a video picture in a column and, with inline controls, a row below it that both drives and
 * mirrors a Playback. Changes come in through editTimeChanged and itemChanged to refresh(), which
 * rewrites the button, the scrubber and both time labels; clicks and scrubbing go out through
 * togglePlay() and seek() to the player. followItem() hands the current item of the ItemPlayer to
 * the picture and listens for its end. The time labels measure and paint digits in equal cells, so
 * width() and paintEvent() must keep to the same rule.
 */
#include "ui/lecture/movie_player_view.h"

#include "design/metrics.h"
#include "library/format.h"
#include "reels/movie_player.h"
#include "ui/kit/icon_button.h"
#include "ui/lecture/item_player.h"
#include "ui/lecture/playback.h"
#include "ui/views/scrubber.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qs {
namespace {

constexpr double kPlayButton = 34;
constexpr int kRowSpacing = 12;
constexpr int kRowPaddingX = 16;
constexpr int kRowPaddingY = 12;
// Within this of its end an item counts as played through; play starts it again.
constexpr double kEndSlack = 0.05;

// Digits in a proportional font differ in width, so all ten are measured and the widest sets the
// cell.
double digitCell(const QFontMetricsF &metrics)
{
    double widest = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(d)));
    return widest;
}

// The controls row on the card's surface under a 2-point ink rule.
class ControlsRow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::surface());
        painter.fillRect(QRectF(0, 0, width(), metrics::Stroke::border), Palette::ink());
    }
};

} // namespace

TimeText::TimeText(TypeStyle style, ColorToken color, QWidget *parent) : QWidget(parent), style_(style), color_(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont TimeText::font() const { return textStyle(style_, typeScale(this)); }

double TimeText::width(const QString &text, const QFont &font)
{
    const QFontMetricsF metrics(font);
    const double cell = digitCell(metrics);
    double width = 0;
    for (QChar c : text)
        width += c.isDigit() ? cell : metrics.horizontalAdvance(c);
    return width;
}

void TimeText::setText(const QString &text)
{
    if (text == text_)
        return;
    // Digits share one cell, so going from "16:52" to "16:53" needs no new layout, only a repaint;
    // "9:59" to "10:00" adds a character and does.
    const bool resized = text.size() != text_.size();
    text_ = text;
    setAccessibleName(text_);
    if (resized)
        updateGeometry();
    update();
}

QSize TimeText::sizeHint() const
{
    const QFont f = font();
    return QSize(int(std::ceil(width(text_, f))), int(std::ceil(QFontMetricsF(f).height())));
}

void TimeText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = font();
    const QFontMetricsF metrics(f);
    const double cell = digitCell(metrics);
    painter.setFont(f);
    painter.setPen(Palette::of(color_));
    // Centres the line of text vertically: with a height of 20, a font height of 16 and an ascent
    // of 12, the baseline lies at 2 + 12 = 14.
    const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
    double x = 0;
    for (QChar c : text_) {
        const double advance = metrics.horizontalAdvance(c);
        if (c.isDigit()) {
            // A narrow digit is centred in its cell: with a cell of 8 and an advance of 5 it
            // starts 1.5 to the right, and x still moves on by 8.
            painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(c));
            x += cell;
        } else {
            painter.drawText(QPointF(x, baseline), QString(c));
            x += advance;
        }
    }
}

MoviePlayerView::MoviePlayerView(Playback &playback, ItemPlayer *picture, Controls controls, QWidget *parent)
    : QWidget(parent), playback_(playback), source_(picture), controls_(controls), picture_(new MoviePlayer)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    picture_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    column->addWidget(picture_, 1);
    if (controls_ == Controls::inline_) {
        auto *bar = new ControlsRow;
        auto *row = new QHBoxLayout(bar);
        // The top margin also makes room for the rule that ControlsRow paints along its upper
        // edge.
        row->setContentsMargins(kRowPaddingX, kRowPaddingY + int(metrics::Stroke::border), kRowPaddingX, kRowPaddingY);
        row->setSpacing(kRowSpacing);
        play_ = new IconButton(Symbol::playFill, QStringLiteral("Play"), true, kPlayButton);
        position_ = new TimeText(TypeStyle::smallSemibold, ColorToken::ink);
        scrubber_ = new Scrubber;
        length_ = new TimeText(TypeStyle::small, ColorToken::muted);
        row->addWidget(play_, 0, Qt::AlignVCenter);
        row->addWidget(position_, 0, Qt::AlignVCenter);
        row->addWidget(scrubber_, 1, Qt::AlignVCenter);
        row->addWidget(length_, 0, Qt::AlignVCenter);
        column->addWidget(bar, 0);
        connect(play_, &QAbstractButton::clicked, this, &MoviePlayerView::togglePlay);
        connect(scrubber_, &Scrubber::positionChanged, this, &MoviePlayerView::seek);
    } else {
        // The control pointers stay null in this mode, so code that uses them must check controls_
        // first, as refresh() does.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    connect(&playback_, &Playback::editTimeChanged, this, &MoviePlayerView::refresh);
    connect(&playback_, &Playback::itemChanged, this, &MoviePlayerView::refresh);
    if (source_)
        connect(source_, &ItemPlayer::itemChanged, this, &MoviePlayerView::followItem);
    followItem();
}

double MoviePlayerView::length() const
{
    if (source_ && source_->item())
        return source_->item()->duration();
    if (playback_.timeline())
        return playback_.timeline()->duration();
    return 0;
}

void MoviePlayerView::followItem()
{
    // Drops the connection to the previous item; otherwise its end would still trigger a refresh
    // and connections would pile up with each change. On the first call ended_ is empty and this
    // does nothing.
    disconnect(ended_);
    PlayerItem *item = source_ ? source_->item().get() : nullptr;
    picture_->setItem(source_ ? source_->item() : nullptr);
    if (item)
        ended_ = connect(item, &PlayerItem::ended, this, &MoviePlayerView::refresh);
    refresh();
}

void MoviePlayerView::refresh()
{
    if (controls_ != Controls::inline_)
        return;
    const bool playing = playback_.player().isPlaying();
    play_->setSymbol(playing ? Symbol::pauseFill : Symbol::playFill);
    play_->setLabel(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    const double total = length();
    scrubber_->setDuration(total);
    // While the user drags, the scrubber keeps its own position. The label below reads the
    // scrubber rather than the clock, so it shows the dragged time.
    if (!scrubber_->isDragging())
        scrubber_->setPosition(playback_.editTime());
    position_->setText(Format::duration(scrubber_->position()));
    length_->setText(Format::duration(total));
}

void MoviePlayerView::togglePlay()
{
    PlaybackPlayer &player = playback_.player();
    if (player.isPlaying()) {
        player.pause();
    } else {
        const double total = length();
        // With a total of 60, a player at 59.96 is past 59.95 and starts again from 0. The check
        // on total keeps an unknown length of 0 from counting as the end.
        if (total > 0 && player.currentTime() >= total - kEndSlack)
            seek(0);
        player.play();
    }
    refresh();
}

void MoviePlayerView::seek(double t)
{
    // t is in seconds of the item playing, while setTime() wants source seconds, hence the
    // conversion when there is a timeline. The edit clock only follows on the next tick of
    // Playback, so the label is written here at once.
    playback_.player().seek(t);
    const auto &timeline = playback_.timeline();
    playback_.setTime(timeline ? timeline->sourceTime(t) : t);
    position_->setText(Format::duration(t));
}

} // namespace qs
