/*
 * Derives what a sample lecture's video tab shows and lays it out: a mock 16:9 player with
 * controls above three feature cards on the left, a transcript panel on the right. Store and model
 * signals pass through the refresh gate into refresh, which looks the lecture up again and pushes
 * it into the widgets; the two edit switches call refresh directly and then emit their own signal.
 * The position takes a shorter path, from the scrubber to setPosition to showPosition. All widgets
 * must be built before the first refresh, because it and fitPlayer dereference the member
 * pointers.
 */
#include "ui/lecture/full_video_tab.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "design/hard_shadow_modifier.h"
#include "design/metrics.h"
#include "design/shape.h"
#include "library/format.h"
#include "library/lecture_store.h"
#include "ui/kit/caption_line.h"
#include "ui/kit/chip.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/refresh_gate.h"
#include "ui/kit/segmented_pills.h"
#include "ui/kit/text_label.h"
#include "ui/lecture/edit_feature.h"
#include "ui/lecture/sample_transcript_panel.h"
#include "ui/views/scrubber.h"
#include "ui/views/thumbnails.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qs {

namespace FullVideo {

// Walks the tokens in transcript order and returns at the sixth hit, so the rest is not scanned. A
// transcript that ends sooner gives fewer words, possibly none. While fillers are cut, a skipped
// filler does not use up one of the six places; the next word takes it.
QStringList captionWords(const Lecture &lecture, bool cutFillers)
{
    QStringList words;
    for (const TranscriptParagraph &paragraph : lecture.transcript(lecture.script))
        for (const TranscriptToken &token : paragraph.tokens) {
            if (!token.isWord() || token.start < kCaptionFrom || (cutFillers && token.isFiller))
                continue;
            words << token.text;
            if (words.size() == kCaptionWords)
                return words;
        }
    return words;
}

double shownLength(const Lecture &lecture, bool cutFillers)
{
    return cutFillers ? lecture.duration - lecture.fillerSavings : lecture.duration;
}

QList<double> chapters(const Lecture &lecture)
{
    QList<double> starts;
    starts.reserve(lecture.sections.size());
    for (const NotesSection &section : lecture.sections)
        starts << section.start;
    return starts;
}

QString speedDetail(double speedUpFactor)
{
    return QStringLiteral("11 stretches at ") + (speedUpFactor == 2.0 ? QStringLiteral("2x") : QStringLiteral("1.5x"));
}

QString captionsToast(CaptionScript script)
{
    return QStringLiteral("Saved captions.srt (") + spokenName(script) + QStringLiteral(")");
}

QString videoToast(bool cutFillers)
{
    return cutFillers ? QStringLiteral("Exporting the filler-cut version…") : QStringLiteral("Exporting the full video…");
}

} // namespace FullVideo

namespace {

constexpr double kAspect = 16.0 / 9.0;
// Shared by the card's face, its border and the picture's clip, which have to agree or the board
// would show outside the rounded corners.
constexpr double kCardRadius = 18;
constexpr double kBorder = 2;
constexpr int kBadgePadding = 12;
constexpr int kCaptionSide = 48;
constexpr int kCaptionBottom = 24;
constexpr double kDimmed = 0.45;

const QString kPlay = QStringLiteral("Play");
const QString kPauseLabel = QStringLiteral("Pause");
const QString kBeforeAfter = QStringLiteral("Before and after");

// Text whose digits sit in cells as wide as the widest digit, so a running
// clock does not shift.
class ClockText : public TextLabel {
public:
    using TextLabel::TextLabel;

    // Measures all ten digits, since a proportional font may give them different widths. With a
    // widest digit of 9 px and a colon of 3 px, "16:52" takes 4 * 9 + 3 = 39 px, and so does
    // "11:11".
    static double cell(const QFontMetricsF &metrics)
    {
        double widest = 0;
        for (char c = '0'; c <= '9'; ++c)
            widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(c)));
        return widest;
    }
    // Has to add up the same cells that paintEvent steps through; otherwise the size hint would
    // not fit the drawn text.
    double textWidth() const
    {
        const QFontMetricsF metrics(textStyle(style(), typeScale(this)));
        double width = 0;
        for (const QChar c : text())
            width += c.isDigit() ? cell(metrics) : metrics.horizontalAdvance(c);
        return width;
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(textStyle(style(), typeScale(this)));
        return QSize(int(std::ceil(textWidth())), int(std::ceil(metrics.height())));
    }
    // Equal to the hint, so the layout does not squeeze the clock below its text; the scrubber,
    // which has the row's stretch, absorbs the difference.
    QSize minimumSizeHint() const override { return sizeHint(); }
    bool hasHeightForWidth() const override { return false; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = textStyle(style(), typeScale(this));
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(Palette::of(color()));
        const double digit = cell(metrics);
        double x = 0;
        // Centres the line vertically: in a height of 20 with a line height of 16 and an ascent of
        // 12, the baseline is at 2 + 12 = 14.
        const double baseline = (height() - metrics.height()) / 2 + metrics.ascent();
        for (const QChar c : text()) {
            const double advance = metrics.horizontalAdvance(c);
            const double width = c.isDigit() ? digit : advance;
            // A digit narrower than its cell is centred in it: a 5 px digit in a 9 px cell starts
            // 2 px in. For other characters width equals advance, so the shift is 0.
            painter.drawText(QPointF(x + (width - advance) / 2, baseline), QString(c));
            x += width;
        }
    }
};

// The player's card: surface on the hard shadow, the ink border drawn over
// the content by an overlay.
class PlayerCard : public QWidget {
public:
    explicit PlayerCard(QWidget *parent) : QWidget(parent), shadow_(kCardRadius, false, false, true)
    {
        // Created before the card's content, and later siblings stack above earlier ones, so
        // raiseBorder has to run once the content is in.
        border_ = new Border(this);
    }
    // The widget's rectangle less the strip at the right and bottom that the hard shadow needs.
    // buildPlayer gives its layout matching margins, which keeps the content off the shadow.
    QRectF face() const
    {
        return QRectF(rect()).adjusted(0, 0, -metrics::HardShadow::offset, -metrics::HardShadow::offset);
    }
    void raiseBorder() { border_->raise(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        shadow_.paintShadow(painter, face());
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::surface());
        painter.drawPath(roundedRectPath(face(), kCardRadius));
    }
    // The border is in no layout, so it has to follow the face by hand.
    void resizeEvent(QResizeEvent *) override { border_->setGeometry(face().toRect()); }

private:
    class Border : public QWidget {
    public:
        // The border lies over the whole face; without this attribute it would take the clicks
        // meant for the play button, scrubber and pills.
        explicit Border(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            paintInkBorderedStroke(painter, QRectF(rect()), kCardRadius, kBorder, Palette::ink());
        }
    };
    HardShadowModifier shadow_;
    Border *border_;
};

// A filled rule of fixed thickness.
class Rule : public QWidget {
public:
    Rule(Qt::Orientation orientation, int thickness, ColorToken color, QWidget *parent)
        : QWidget(parent), color_(color)
    {
        if (orientation == Qt::Horizontal) {
            setFixedHeight(thickness);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else {
            setFixedWidth(thickness);
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Palette::of(color_));
    }

private:
    ColorToken color_;
};

} // namespace

// Starts with the badges showing, which matches zoomed_ being true: setZoomed returns early on an
// equal value and relies on the two agreeing. The caption stays hidden until setCaption brings
// words.
MockVideoArea::MockVideoArea(BoardSketch sketch, QWidget *parent)
    : QWidget(parent),
      sketch_(sketch),
      badges_(new QWidget(this)),
      caption_(new CaptionLine({}, FullVideo::kCaptionCurrent, FullVideo::kCaptionFontSize, this))
{
    auto *row = new QHBoxLayout(badges_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new Chip(QStringLiteral("Zoom 1.7x"), Symbol::plusMagnifyingglass, Chip::Tone::inverted));
    row->addWidget(new Chip(QStringLiteral("2x"), std::nullopt, Chip::Tone::highlight));
    caption_->hide();
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MockVideoArea::setSketch(BoardSketch sketch)
{
    if (sketch == sketch_)
        return;
    sketch_ = sketch;
    update();
}

void MockVideoArea::setZoomed(bool zoomed)
{
    if (zoomed == zoomed_)
        return;
    zoomed_ = zoomed;
    badges_->setVisible(zoomed);
    update();
}

// An empty list still shows the caption widget; only nullopt hides it. New words can change the
// caption's height, so it is placed again without waiting for a resize.
void MockVideoArea::setCaption(const std::optional<QStringList> &words)
{
    caption_->setVisible(words.has_value());
    if (words)
        caption_->setCaption(*words, FullVideo::kCaptionCurrent);
    place();
}

// QTransform applies the last call to a point first, so a point p goes to anchor + zoom * (p -
// anchor) and the anchor itself stays put. At 640 x 360 the anchor is (352, 270); zoomed by 1.7,
// the left edge moves to -246.4 and the right edge to 841.6, so the board still covers the whole
// picture.
QTransform MockVideoArea::boardTransform(const QSizeF &size, bool zoomed)
{
    const double zoom = zoomed ? FullVideo::kZoom : 1.0;
    const QPointF anchor(size.width() * FullVideo::kZoomAnchorX, size.height() * FullVideo::kZoomAnchorY);
    QTransform transform;
    transform.translate(anchor.x(), anchor.y());
    transform.scale(zoom, zoom);
    transform.translate(-anchor.x(), -anchor.y());
    return transform;
}

QSize MockVideoArea::sizeHint() const { return QSize(640, heightForWidth(640)); }

QSize MockVideoArea::minimumSizeHint() const { return QSize(160, heightForWidth(160)); }

// Gives the height to the layout and to both size hints: 640 wide is 360 high, 160 wide is 90.
int MockVideoArea::heightForWidth(int width) const { return int(std::round(width / kAspect)); }

// Pins the badges to the top left and the caption to the bottom. The caption's bottom edge is
// fixed, so a taller caption grows upwards. Its width is the picture's less 48 px a side, 544 of
// 640, and stops at 0 in a picture narrower than 96 px.
void MockVideoArea::place()
{
    badges_->setGeometry(QRect(QPoint(kBadgePadding, kBadgePadding), badges_->sizeHint()));
    const int width = std::max(0, this->width() - 2 * kCaptionSide);
    const int height = caption_->heightForWidth(width);
    caption_->setGeometry(kCaptionSide, this->height() - kCaptionBottom - height, width, height);
}

void MockVideoArea::resizeEvent(QResizeEvent *) { place(); }

void MockVideoArea::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The card's rounded top corners clip the picture.
    painter.setClipPath(roundedRectPath(QRectF(0, 0, width(), height() + kCardRadius), kCardRadius));
    // Set after the clip, so the clip keeps the widget's size while only the board is scaled. The
    // clip's rectangle runs 18 px past the bottom edge, which puts its lower rounded corners out
    // of view and leaves the picture square where it meets the rule.
    painter.setTransform(boardTransform(size(), zoomed_), true);
    BoardArt::paintBoard(painter, QRectF(rect()), sketch_, true, 0.5);
}

FullVideoTab::FullVideoTab(AppModel &model, LectureStore &store, Scheduler &, const QString &lectureId,
                           QWidget *parent)
    : QWidget(parent), model_(model), store_(store), lectureId_(QUuid::fromString(lectureId)),
      gate_(new RefreshGate(this, [this] { refresh(); }))
{
    auto *left = new QWidget(this);
    left_ = left;
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addWidget(buildPlayer(), 0, Qt::AlignLeft);
    column->addWidget(buildSummary());
    column->addStretch(1);

    panel_ = new SampleTranscriptPanel(*this, this);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(left, 1);
    row->addWidget(new Rule(Qt::Vertical, 1, ColorToken::line, this));
    row->addWidget(panel_);

    gate_->watch(&store_, &LectureStore::lecturesChanged);
    gate_->watch(&model_, &AppModel::burnInCaptionsChanged);
    gate_->watch(&model_, &AppModel::speedUpFactorChanged);
    // The watches answer later changes; the first fill happens here, once the panel and all the
    // controls exist.
    refresh();
}

FullVideoTab::~FullVideoTab() = default;

void FullVideoTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitPlayer();
}

void FullVideoTab::fitPlayer()
{
    // The picture keeps 16:9 inside what the column leaves it: as wide as the
    // column, unless the height runs out first.
    const QMargins margins = left_->layout()->contentsMargins();
    const int width = left_->width() - margins.left() - margins.right();
    // The feature cards have a height that depends on their width, so the summary is measured at
    // the width it will get rather than by its plain hint.
    const int summary = summary_->layout()->hasHeightForWidth() ? summary_->layout()->totalHeightForWidth(width)
                                                                 : summary_->sizeHint().height();
    const int shadow = int(metrics::HardShadow::offset);
    // Takes away all that shares the column's height with the picture: margins, the 16 px spacing,
    // the summary, the 2 px rule, the controls and the shadow. If the shadow were 4, a height of
    // 700 with a summary of 80 and controls of 58 would leave 700 - 48 - 16 - 80 - 2 - 58 - 4 =
    // 492.
    const int video = left_->height() - margins.top() - margins.bottom() - 16 - summary - 2 -
                      controls_->sizeHint().height() - shadow;
    // Those 492 px allow a face 874 wide, which wins over a column of 900 less the shadow. The
    // floor of 160 matches the picture's minimum width and also catches a negative height in a
    // very short window.
    const int face = std::max(160, std::min(width - shadow, int(std::floor(video * kAspect))));
    player_->setFixedWidth(face + shadow);
}

QWidget *FullVideoTab::buildPlayer()
{
    auto *card = new PlayerCard(this);
    player_ = card;
    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(0, 0, int(metrics::HardShadow::offset), int(metrics::HardShadow::offset));
    stack->setSpacing(0);
    video_ = new MockVideoArea(BoardSketch::blank, card);
    stack->addWidget(video_);
    stack->addWidget(new Rule(Qt::Horizontal, 2, ColorToken::ink, card));
    stack->addWidget(buildControls());
    // Has to come after the last addWidget, which moves the controls into the card and above the
    // border.
    card->raiseBorder();
    return card;
}

QWidget *FullVideoTab::buildControls()
{
    auto *controls = new QWidget(this);
    controls_ = controls;
    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);

    play_ = new IconButton(Symbol::playFill, kPlay, true, 34, controls);
    connect(play_, &QAbstractButton::clicked, this, &FullVideoTab::togglePlaying);
    positionText_ = new ClockText(QString(), TypeStyle::smallSemibold, ColorToken::ink, controls);
    scrubber_ = new Scrubber(controls);
    // Dragging comes back to the scrubber through showPosition; the equality check in setPosition
    // ends the round trip.
    connect(scrubber_, &Scrubber::positionChanged, this, &FullVideoTab::setPosition);
    lengthText_ = new ClockText(QString(), TypeStyle::small, ColorToken::muted, controls);
    pills_ = new SegmentedPills({{QStringLiteral("Original")}, {QStringLiteral("Smart edit")}}, 1, true, controls);
    pills_->setAccessibleName(kBeforeAfter);
    // The values stand in the order of the pill labels, Original for false and Smart edit for
    // true. The starting index 1 above and the index in setSmartEdit depend on the same order.
    new SegmentedPillsOf<bool>(
        pills_, {false, true}, [this] { return smartEdit_; }, [this](const bool &on) { applySmartEdit(on); });

    row->addWidget(play_, 0, Qt::AlignVCenter);
    row->addWidget(positionText_, 0, Qt::AlignVCenter);
    row->addWidget(scrubber_, 1, Qt::AlignVCenter);
    row->addWidget(lengthText_, 0, Qt::AlignVCenter);
    row->addWidget(pills_, 0, Qt::AlignVCenter);
    return controls;
}

QWidget *FullVideoTab::buildSummary()
{
    summary_ = new QWidget(this);
    auto *row = new QHBoxLayout(summary_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // The order matters: refresh rewrites the detail of the third card by its index.
    features_ = {new EditFeature(Symbol::plusMagnifyingglass, QStringLiteral("Zoom where you write"),
                                 QStringLiteral("38 zooms, from your pen"), summary_),
                 new EditFeature(Symbol::cursorarrowMotionlines, QStringLiteral("Clean cursor"),
                                 QStringLiteral("Smoothed, hidden when still"), summary_),
                 new EditFeature(Symbol::forward, QStringLiteral("Silent writing sped up"),
                                 FullVideo::speedDetail(model_.speedUpFactor()), summary_)};
    for (EditFeature *feature : features_)
        row->addWidget(feature, 1, Qt::AlignTop);
    return summary_;
}

std::optional<Lecture> FullVideoTab::lecture() const
{
    return store_.lecture(lectureId_);
}

void FullVideoTab::setPosition(double seconds)
{
    if (seconds == position_)
        return;
    // Stored before showPosition, so a signal sent back with the same value finds nothing to
    // change.
    position_ = seconds;
    showPosition();
    emit positionChanged(seconds);
}

void FullVideoTab::showPosition()
{
    positionText_->setText(Format::duration(position_));
    // The clock's width follows its text, for instance when a digit is added, so the row has to
    // ask for the hint again.
    positionText_->updateGeometry();
    scrubber_->setPosition(position_);
}

void FullVideoTab::setCutFillers(bool on)
{
    if (on == cutFillers_)
        return;
    cutFillers_ = on;
    // Refreshing before the signal means listeners find the caption, length and panel already up
    // to date.
    refresh();
    emit cutFillersChanged(on);
}

void FullVideoTab::setSmartEdit(bool on)
{
    applySmartEdit(on);
    // The pills follow the stored state. Should they report the move back, applySmartEdit sees an
    // equal value and returns.
    pills_->setSelectedIndex(smartEdit_ ? 1 : 0);
}

void FullVideoTab::applySmartEdit(bool on)
{
    if (on == smartEdit_)
        return;
    smartEdit_ = on;
    refresh();
    emit smartEditChanged(on);
}

void FullVideoTab::togglePlaying()
{
    playing_ = !playing_;
    play_->setSymbol(playing_ ? Symbol::pauseFill : Symbol::playFill);
    play_->setLabel(playing_ ? kPauseLabel : kPlay);
    emit playingChanged(playing_);
}

void FullVideoTab::flush()
{
    gate_->flush();
}

// Pushes the whole state each time instead of tracking what changed. If the store no longer holds
// the lecture, the widgets keep what they showed last.
void FullVideoTab::refresh()
{
    const std::optional<Lecture> lecture = this->lecture();
    if (!lecture)
        return;
    video_->setSketch(boardSketch(lecture->topic));
    video_->setZoomed(smartEdit_);
    video_->setCaption(model_.burnInCaptions() ? std::optional(FullVideo::captionWords(*lecture, cutFillers_))
                                               : std::nullopt);
    for (EditFeature *feature : features_)
        feature->setOpacity(smartEdit_ ? 1.0 : kDimmed);
    features_[2]->setDetail(FullVideo::speedDetail(model_.speedUpFactor()));

    // The scrubber keeps the uncut duration, so chapter starts and position stay on the
    // recording's own time line. Only the length label shrinks: 3600 s with 120 s of savings is
    // labelled as 3480 s.
    scrubber_->setDuration(lecture->duration);
    scrubber_->setChapters(FullVideo::chapters(*lecture));
    lengthText_->setText(Format::duration(FullVideo::shownLength(*lecture, cutFillers_)));
    lengthText_->updateGeometry();
    showPosition();
    // New card details or clock texts can change the heights the picture was fitted to.
    fitPlayer();
    panel_->present(*lecture);
}

} // namespace qs
