/*
 * Shows a vertical list of numbered steps as stacked child widgets that paint themselves. New
 * steps enter through setSteps(), which matches the number of rows to the steps, hands each row
 * its step, number and whether it is last, then places the rows. Colours, text styles and glyphs
 * are worked out from the state alone, so a row looks them up when it measures or paints. Two
 * animators in each row drive the turning arc and the entering checkmark. Size hints and placement
 * take their heights from the same row method, so they agree.
 */
#include "ui/kit/progress_steps.h"

#include "design/metrics.h"
#include "design/motion.h"
#include "design/reduce_motion.h"
#include "design/shape.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/animator.h"
#include "ui/kit/symbol.h"
#include "ui/kit/text_block.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qs {
namespace {

constexpr double kMarker = 28;
constexpr double kConnectorWidth = 2;
// The least connector length below a marker: a row that isn't last is at least 28 + 22 = 50 high,
// however short its text.
constexpr double kConnectorMinimum = 22;
constexpr double kColumnSpacing = 16;
constexpr double kTextTop = 5;
constexpr double kTextBottom = 16;
constexpr double kTextSpacing = 2;
constexpr double kArcInset = 5;
constexpr double kArcLength = 0.28;
constexpr double kArcWidth = 3;
constexpr double kGlyphPoints = 13;
constexpr int kSpinMs = 1000;

// One row: marker, connector, title and detail, painted; the marker's spin and
// the checkmark's entrance are its animations.
class StepRow : public QWidget {
public:
    StepRow(QWidget *parent) : QWidget(parent), spin_(0, this), checkmark_(1, this)
    {
        setAccessibleRole(this, AccessibleRole::staticText);
        connect(&spin_, &Animator::valueChanged, this, [this] { update(); });
        connect(&checkmark_, &Animator::valueChanged, this, [this] { update(); });
    }

    void set(const ProgressSteps::Step &step, int number, bool last)
    {
        // Needs an earlier step in this row, so a row whose first step is already done shows the
        // full mark at once, as checkmark_ starts at 1. It must be worked out before step_ is
        // overwritten below.
        const bool becameDone = step.state == ProgressSteps::StepState::done && hasStep_ &&
                                step_.state != ProgressSteps::StepState::done;
        const bool wasActive = hasStep_ && step_.state == ProgressSteps::StepState::active;
        step_ = step;
        hasStep_ = true;
        number_ = number;
        last_ = last;
        setAccessibleName(ProgressSteps::spokenLabel(number, step.title, step.state));
        if (becameDone) {
            // The checkmark grows in from 0.3 (fades in only, under reduce motion).
            checkmark_.setValue(0);
            checkmark_.animateTo(1, Motion::layout(reduceMotion()));
        }
        const bool active = step.state == ProgressSteps::StepState::active;
        // An arc already turning is left alone, so a new detail text on an active step doesn't
        // make it jump back to its start.
        if (active && (!wasActive || !spin_.isLooping()) && !reduceMotion())
            spin_.loop(0, 360, kSpinMs, QEasingCurve(QEasingCurve::Linear), Animator::LoopMode::restart);
        else if (!active || reduceMotion())
            spin_.setValue(0);
        // The title style depends on the state and the detail may come or go, so the wanted height
        // can change with any step.
        updateGeometry();
        update();
    }

    bool isSpinning() const { return spin_.isLooping(); }

    double textLeft() const { return kMarker + kColumnSpacing; }

    int heightFor(int width) const
    {
        // Text starts at 28 + 16 = 44, so narrower widths would give a negative column; at least 1
        // is kept for wrapping.
        const double column = std::max(1.0, width - textLeft());
        double text = kTextTop + title().heightForWidth(column);
        if (step_.detail)
            text += kTextSpacing + detail().heightForWidth(column);
        text += kTextBottom;
        // The taller of text and marker wins. A title 17 high without detail needs 5 + 17 + 16 =
        // 38: the last row takes 38, any other takes 50 to fit its connector.
        const double marker = last_ ? kMarker : kMarker + kConnectorMinimum;
        return int(std::ceil(std::max(text, marker)));
    }

    int idealWidth() const
    {
        double width = title().idealWidth();
        if (step_.detail)
            width = std::max(width, detail().idealWidth());
        return int(std::ceil(textLeft() + width));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const ProgressSteps::RowLook row = ProgressSteps::rowLook(step_.state);
        // Centred under the marker, from x = 13 to 15, and drawn down to the row's bottom edge.
        // Rows are stacked without gaps, so the line meets the next marker.
        if (!last_)
            painter.fillRect(QRectF((kMarker - kConnectorWidth) / 2, kMarker, kConnectorWidth, height() - kMarker),
                             Palette::of(row.connector));
        paintMarker(painter);

        // The same column and offsets as in heightFor(); if the two drift apart, text is cut off
        // or leaves a gap.
        const double column = std::max(1.0, width() - textLeft());
        const TextBlock t = title();
        t.paint(painter, QPointF(textLeft(), kTextTop), column, Palette::of(row.titleColor));
        if (step_.detail)
            detail().paint(painter, QPointF(textLeft(), kTextTop + t.heightForWidth(column) + kTextSpacing), column,
                           Palette::of(row.detailColor));
    }

private:
    TextBlock title() const
    {
        return TextBlock(step_.title, textStyle(ProgressSteps::rowLook(step_.state).titleStyle, typeScale(this)));
    }
    TextBlock detail() const
    {
        return TextBlock(step_.detail.value_or(QString()), textStyle(TypeStyle::small, typeScale(this)));
    }

    void paintMarker(QPainter &painter)
    {
        const ProgressSteps::MarkerLook look = ProgressSteps::markerLook(step_.state);
        const QRectF circle(0, 0, kMarker, kMarker);
        paintInkBordered(painter, circle, Palette::of(look.fill), metrics::Radius::pill, metrics::Stroke::border,
                         Palette::of(look.outline));
        const double side = symbolSide(kGlyphPoints);
        const QRectF glyph(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side);
        switch (look.glyph) {
        case ProgressSteps::Glyph::checkmark: {
            const double p = checkmark_.value();
            // Halfway through, p = 0.5 gives a scale of 0.3 + 0.35 = 0.65 at half opacity. Under
            // reduce motion the size stays full and only the opacity changes.
            const double scale = reduceMotion() ? 1 : 0.3 + 0.7 * p;
            painter.save();
            painter.setOpacity(p);
            // Moving the origin to the centre and back makes the mark grow from its middle instead
            // of from the row's top left corner.
            painter.translate(circle.center());
            painter.scale(scale, scale);
            painter.translate(-circle.center());
            paintSymbol(painter, Symbol::checkmark, SymbolWeight::heavy, glyph, Palette::onAccent());
            painter.restore();
            break;
        }
        case ProgressSteps::Glyph::arc: {
            // From 3 o'clock, clockwise over 0.28 of the circle, turned by the spin.
            const QRectF ring = circle.adjusted(kArcInset, kArcInset, -kArcInset, -kArcInset);
            // The inset of 5 on each side leaves a ring 18 across, so the stroke of 3 stays clear
            // of the marker's outline.
            QPen pen(Palette::accent(), kArcWidth);
            pen.setCapStyle(Qt::RoundCap);
            painter.save();
            painter.translate(circle.center());
            painter.rotate(spin_.value());
            painter.translate(-circle.center());
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Qt counts arc angles in sixteenths of a degree and takes negative spans as
            // clockwise: -0.28 * 360 * 16 is -1612.8, cut to -1612.
            painter.drawArc(ring, 0, int(-kArcLength * 360 * 16));
            painter.restore();
            break;
        }
        case ProgressSteps::Glyph::number: {
            const QFont font = textStyle(TypeStyle::captionSemibold, typeScale(this));
            painter.setFont(font);
            painter.setPen(Palette::muted());
            painter.drawText(circle, Qt::AlignCenter, QString::number(number_));
            break;
        }
        case ProgressSteps::Glyph::exclamationmark:
            paintSymbol(painter, Symbol::exclamationmark, SymbolWeight::heavy, glyph, Palette::danger());
            break;
        }
    }

    ProgressSteps::Step step_;
    // False until the first set(); before that, step_ holds only defaults and must not count as a
    // previous state.
    bool hasStep_ = false;
    int number_ = 1;
    bool last_ = true;
    Animator spin_;
    Animator checkmark_;
};

} // namespace

ProgressSteps::RowLook ProgressSteps::rowLook(StepState state)
{
    // The values follow the field order of RowLook: title style, title colour, detail colour,
    // connector. Only a done step gets an ink connector, so the dark line reaches as far as the
    // finished steps.
    return {state == StepState::active ? TypeStyle::bodySemibold : TypeStyle::bodyMedium,
            state == StepState::pending ? ColorToken::muted : ColorToken::ink,
            state == StepState::failed ? ColorToken::danger : ColorToken::muted,
            state == StepState::done ? ColorToken::ink : ColorToken::line};
}

ProgressSteps::MarkerLook ProgressSteps::markerLook(StepState state)
{
    switch (state) {
    case StepState::done: return {ColorToken::success, ColorToken::ink, Glyph::checkmark};
    case StepState::active: return {ColorToken::surface, ColorToken::ink, Glyph::arc};
    case StepState::pending: return {ColorToken::surface, ColorToken::line, Glyph::number};
    // Leaves the switch for the return below it, which also gives the function a result on every
    // path.
    case StepState::failed: break;
    }
    return {ColorToken::surface, ColorToken::danger, Glyph::exclamationmark};
}

QString ProgressSteps::spokenLabel(int number, const QString &title, StepState state)
{
    QString word;
    switch (state) {
    case StepState::done: word = QStringLiteral("done"); break;
    case StepState::active: word = QStringLiteral("in progress"); break;
    case StepState::pending: word = QStringLiteral("waiting"); break;
    case StepState::failed: word = QStringLiteral("failed"); break;
    }
    // The title and the word are filled in by one call, so a title that itself contains "%3" is
    // kept as written instead of receiving the state word.
    return QStringLiteral("Step %1: %2, %3").arg(number).arg(title, word);
}

ProgressSteps::ProgressSteps(std::vector<Step> steps, QWidget *parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setSteps(std::move(steps));
}

// Rows are matched by position and not by id: a step inserted at the front passes each later step
// to the next row, which compares it with the step it held before.
void ProgressSteps::setSteps(std::vector<Step> steps)
{
    steps_ = std::move(steps);
    while (rows_.size() > steps_.size()) {
        // Deleting the child also takes it out of this widget; the pointer is dropped right after,
        // so rows_ keeps no dangling entry.
        delete rows_.back();
        rows_.pop_back();
    }
    while (rows_.size() < steps_.size()) {
        auto *row = new StepRow(this);
        // Qt doesn't show a child by itself when it is added to a parent that is already visible.
        row->show();
        rows_.push_back(row);
    }
    // Every row is set again, not just the new ones, because a row that was last needs its
    // connector once another follows it.
    for (size_t i = 0; i < steps_.size(); ++i)
        static_cast<StepRow *>(rows_[i])->set(steps_[i], int(i) + 1, i + 1 == steps_.size());
    updateGeometry();
    // Placed here as well as on resize, since new steps can change row heights while this widget
    // keeps its size and gets no resize event.
    layoutRows();
}

QWidget *ProgressSteps::row(int index) const
{
    // The negative check comes before the cast to size_t, which would turn -1 into a huge index.
    // Out of range gives null, which isSpinning() reports as false.
    return index >= 0 && size_t(index) < rows_.size() ? rows_[index] : nullptr;
}

bool ProgressSteps::isSpinning(int index) const
{
    const QWidget *r = row(index);
    return r && static_cast<const StepRow *>(r)->isSpinning();
}

QSize ProgressSteps::sizeHint() const
{
    int width = 0;
    for (const QWidget *r : rows_)
        width = std::max(width, static_cast<const StepRow *>(r)->idealWidth());
    return QSize(width, heightForWidth(width));
}

// The width is 28 + 16 + 60 = 104, leaving 60 for text. The height is the one for the ideal width,
// while heightForWidth() answers for narrower ones.
QSize ProgressSteps::minimumSizeHint() const { return QSize(int(kMarker + kColumnSpacing + 60), sizeHint().height()); }

int ProgressSteps::heightForWidth(int width) const
{
    int height = 0;
    for (const QWidget *r : rows_)
        height += static_cast<const StepRow *>(r)->heightFor(width);
    return height;
}

void ProgressSteps::layoutRows()
{
    int y = 0;
    for (QWidget *r : rows_) {
        const int h = static_cast<StepRow *>(r)->heightFor(width());
        r->setGeometry(0, y, width(), h);
        y += h;
    }
}

void ProgressSteps::resizeEvent(QResizeEvent *event)
{
    layoutRows();
    QWidget::resizeEvent(event);
}

} // namespace qs
