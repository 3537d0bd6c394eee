/*
 * Shows a row of options in a tray and slides a highlight pill to the selected one. The tray
 * paints its border and the pill, and child buttons paint just their titles above it, so the pill
 * can move beneath the text. A click leaves through optionClicked() and changes nothing by itself;
 * the selection moves when setSelectedIndex() is called, which checks the buttons and starts or
 * skips the slide. Placement, painting and sliding share the geometry of optionRect().
 */
#include "ui/kit/segmented_pills.h"

#include "design/color_token.h"
#include "design/metrics.h"
#include "design/motion.h"
#include "design/reduce_motion.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/accessibility.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace qs {
namespace {

constexpr double kTrayInset = 3;
constexpr double kSpacing = 2;
constexpr double kPillOutline = 1.5;

QFont optionFont(const SegmentedPills::Option &option, double scale)
{
    return textStyle(option.devanagari ? TypeStyle::devanagari : TypeStyle::smallSemibold, scale);
}

// One option: its title in ink or on-highlight, over the tray's pill; only its
// capsule answers clicks.
class PillOption : public QAbstractButton {
public:
    // Reads the tray's options at once, so the tray must have filled them before it creates its
    // buttons.
    PillOption(SegmentedPills *tray, int index) : QAbstractButton(tray), tray_(tray), index_(index)
    {
        setAccessibleRole(this, AccessibleRole::selectableButton);
        const SegmentedPills::Option &option = tray->options()[size_t(index)];
        setText(option.title);
        setAccessibleName(option.accessibilityLabel.value_or(option.title));
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        connect(this, &QAbstractButton::clicked, tray, [tray, index] { emit tray->optionClicked(index); });
    }

protected:
    // The tray owns the selection; a click only reports itself.
    void nextCheckState() override {}

    bool hitButton(const QPoint &pos) const override
    {
        // Adding half a pixel tests the centre of the clicked pixel instead of its corner. Points
        // in the rectangle but outside the rounded ends do not count as hits.
        return roundedRectPath(QRectF(rect()), metrics::Radius::pill).contains(QPointF(pos) + QPointF(0.5, 0.5));
    }

    void paintEvent(QPaintEvent *) override
    {
        const SegmentedPills::Option &option = tray_->options()[size_t(index_)];
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFont font = optionFont(option, typeScale(this));
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        painter.setPen(isChecked() ? Palette::onHighlight() : Palette::ink());
        const double drop = option.devanagari ? SegmentedPills::kDevanagariDrop : 0;
        // Centres the line's full height, then goes down by the ascent. In a height of 30, a font
        // 18 high with ascent 14 has its baseline at 6 + 14 = 20, or 21.5 with the Devanagari
        // drop.
        const double baseline = (height() - metrics.height()) / 2 + metrics.ascent() + drop;
        painter.drawText(QPointF((width() - metrics.horizontalAdvance(text())) / 2, baseline), text());
    }

private:
    SegmentedPills *tray_;
    int index_;
};

} // namespace

SegmentedPills::Metrics SegmentedPills::metricsFor(bool compact)
{
    // The tray height is the option height plus kTrayInset above and below: 26 + 6 = 32 and 30 + 6
    // = 36. Change them together.
    return compact ? Metrics{26, 12, 32} : Metrics{30, 16, 36};
}

// slide_ starts at 1, its resting value, so the first selection appears in place.
SegmentedPills::SegmentedPills(std::vector<Option> options, std::optional<int> selected, bool compact, QWidget *parent)
    : QWidget(parent), options_(std::move(options)), compact_(compact), slide_(1, this)
{
    for (int i = 0; i < int(options_.size()); ++i)
        buttons_.push_back(new PillOption(this, i));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&slide_, &Animator::valueChanged, this, [this] { update(); });
    setSelectedIndex(selected, false);
    placeOptions();
}

double SegmentedPills::optionWidth(int index) const
{
    const Option &option = options_[size_t(index)];
    const QFontMetricsF metrics(optionFont(option, typeScale(this)));
    // Rounded up so options start on whole pixels: a title 41.3 wide with 16 on each side gives
    // 74.
    return std::ceil(metrics.horizontalAdvance(option.title) + 2 * metricsFor(compact_).sidePadding);
}

QRectF SegmentedPills::optionRect(int index) const
{
    // Sums the options before this one, so index must be valid. With widths 74 and 60 the first
    // starts at 3 and the second at 3 + 74 + 2 = 79.
    const Metrics m = metricsFor(compact_);
    double x = kTrayInset;
    for (int i = 0; i < index; ++i)
        x += optionWidth(i) + kSpacing;
    return QRectF(x, kTrayInset, optionWidth(index), m.optionHeight);
}

QAbstractButton *SegmentedPills::optionButton(int index) const
{
    return index >= 0 && size_t(index) < buttons_.size() ? buttons_[size_t(index)] : nullptr;
}

void SegmentedPills::setSelectedIndex(std::optional<int> index, bool animated)
{
    if (index && (*index < 0 || size_t(*index) >= options_.size()))
        index.reset();
    // Taken before selected_ changes. During a slide this is the pill's present place, so a second
    // click continues from there without a jump.
    const QRectF from = pillRect();
    selected_ = index;
    // An empty selected_ equals no index, which unchecks all the buttons.
    for (int i = 0; i < int(buttons_.size()); ++i)
        buttons_[size_t(i)]->setChecked(selected_ == i);
    // With no pill drawn before, there is nowhere to slide from, so a first selection jumps even
    // when animated.
    if (animated && selected_ && !from.isEmpty()) {
        pillFrom_ = from;
        slide_.setValue(0);
        slide_.animateTo(1, Motion::layout(reduceMotion()));
    } else {
        slide_.setValue(1);
    }
    update();
}

QRectF SegmentedPills::pillRect() const
{
    if (!selected_)
        return {};
    const QRectF to = optionRect(*selected_);
    const double t = slide_.value();
    if (t >= 1 || pillFrom_.isEmpty())
        return to;
    // Halfway from x 3, width 74 to x 79, width 60, the centre is between 40 and 109 at 74.5 and
    // the width is 67, so the left edge is 41.
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    // Centre-anchored: position and size move together.
    const QPointF centre(mix(pillFrom_.center().x(), to.center().x()), mix(pillFrom_.center().y(), to.center().y()));
    const QSizeF size(mix(pillFrom_.width(), to.width()), mix(pillFrom_.height(), to.height()));
    return QRectF(centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height());
}

QSize SegmentedPills::sizeHint() const
{
    const Metrics m = metricsFor(compact_);
    double width = 2 * kTrayInset;
    for (int i = 0; i < int(options_.size()); ++i)
        width += optionWidth(i) + (i > 0 ? kSpacing : 0);
    return QSize(int(std::ceil(width)), int(m.trayHeight));
}

QSize SegmentedPills::minimumSizeHint() const { return sizeHint(); }

void SegmentedPills::placeOptions()
{
    for (int i = 0; i < int(buttons_.size()); ++i)
        buttons_[size_t(i)]->setGeometry(optionRect(i).toAlignedRect());
}

void SegmentedPills::resizeEvent(QResizeEvent *event)
{
    placeOptions();
    QWidget::resizeEvent(event);
}

void SegmentedPills::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn at the size hint and not the widget's own size, so the tray still fits its options if
    // a parent stretches the widget.
    paintInkBordered(painter, QRectF(QPointF(0, 0), QSizeF(sizeHint())), Palette::surface(), metrics::Radius::pill,
                     metrics::Stroke::border, Palette::ink());
    const QRectF pill = pillRect();
    if (!pill.isEmpty())
        paintInkBordered(painter, pill, Palette::highlight(), pill.height() / 2, kPillOutline, Palette::onHighlight());
}

} // namespace qs
