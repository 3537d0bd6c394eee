/*
 * Lays text tabs out from left to right, each at its own width, and slides one underline between
 * them. Each tab is a child button that paints its title and badge, while the bar paints the
 * underline in the strip left free at the tab's bottom. A click only emits tabClicked; the checked
 * state and the underline change when setSelectedIndex() is called. Sizes are worked out from the
 * items and the type scale when asked for, so button geometry, size hint and underline share the
 * same numbers.
 */
#include "ui/views/underline_tabs.h"

#include "design/color_token.h"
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

constexpr double kTabSpacing = 24;
constexpr double kLabelSpacing = 8; // title row to underline
constexpr double kBadgeSpacing = 6;
constexpr double kBadgePadding = 6;
constexpr double kBadgeMinWidth = 20;
constexpr double kBadgeHeight = 18;
constexpr double kUnderline = 3;

struct TabFonts {
    QFont title;
    QFont badge;
};

TabFonts fonts(bool selected, double scale)
{
    return {textStyle(selected ? TypeStyle::bodySemibold : TypeStyle::bodyMedium, scale),
            textStyle(TypeStyle::captionSemibold, scale)};
}

// The padding counts on both sides: text 7 wide gives 19 and is raised to 20, text 15.2 wide gives
// 16 + 12 = 28.
double badgeWidth(const QString &badge, const QFont &font)
{
    return std::max(kBadgeMinWidth, std::ceil(QFontMetricsF(font).horizontalAdvance(badge)) + 2 * kBadgePadding);
}

// The badge height counts even without a badge, so the tabs of a bar are equally high.
double rowHeight(const TabFonts &f)
{
    return std::max(std::ceil(QFontMetricsF(f.title).height()), kBadgeHeight);
}

// One tab: title, optional badge; the tab bar draws the underline.
class Tab : public QAbstractButton {
public:
    Tab(UnderlineTabs *bar, int index) : QAbstractButton(bar), bar_(bar), index_(index)
    {
        setAccessibleRole(this, AccessibleRole::selectableButton);
        // paintEvent() takes the title from the bar's item; this text is what Qt's accessibility
        // reads from a button.
        setText(bar->items()[size_t(index)].title);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        connect(this, &QAbstractButton::clicked, bar, [bar, index] { emit bar->tabClicked(index); });
    }

protected:
    // Qt would toggle a checkable button on click. Doing nothing here leaves the checked state to
    // setSelectedIndex(), and a click on the selected tab does not uncheck it.
    void nextCheckState() override {}

    void paintEvent(QPaintEvent *) override
    {
        const UnderlineTabs::Item &item = bar_->items()[size_t(index_)];
        const bool selected = isChecked();
        const TabFonts f = fonts(selected, typeScale(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QFontMetricsF title(f.title);
        double width = title.horizontalAdvance(item.title);
        if (item.badge)
            width += kBadgeSpacing + badgeWidth(*item.badge, f.badge);
        const double row = rowHeight(f);
        // The tab is sized for the selected font, so the content is centred in whatever width the
        // other font leaves over.
        double x = (this->width() - width) / 2;
        painter.setFont(f.title);
        painter.setPen(selected ? Palette::ink() : Palette::muted());
        // drawText() with a point expects the baseline, hence the ascent.
        painter.drawText(QPointF(x, (row - title.height()) / 2 + title.ascent()), item.title);
        if (item.badge) {
            x += title.horizontalAdvance(item.title) + kBadgeSpacing;
            const QRectF badge(x, (row - kBadgeHeight) / 2, badgeWidth(*item.badge, f.badge), kBadgeHeight);
            painter.fillPath(roundedRectPath(badge, kBadgeHeight / 2, CornerStyle::continuous),
                             selected ? Palette::highlight() : Palette::line());
            painter.setFont(f.badge);
            painter.setPen(selected ? Palette::onHighlight() : Palette::ink());
            painter.drawText(badge, Qt::AlignCenter, *item.badge);
        }
    }

private:
    UnderlineTabs *bar_;
    int index_;
};

} // namespace

UnderlineTabs::UnderlineTabs(std::vector<Item> items, std::optional<int> selected, QWidget *parent)
    : QWidget(parent), items_(std::move(items)), slide_(1, this)
{
    for (int i = 0; i < int(items_.size()); ++i)
        buttons_.push_back(new Tab(this, i));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&slide_, &Animator::valueChanged, this, [this] { update(); });
    // Comes after the buttons are made, because it checks the selected one.
    setSelectedIndex(selected, false);
}

QSizeF UnderlineTabs::tabSize(int index) const
{
    // Sized for the selected look, so a tab does not change width when chosen.
    const Item &item = items_[size_t(index)];
    const TabFonts f = fonts(true, typeScale(this));
    double width = std::ceil(QFontMetricsF(f.title).horizontalAdvance(item.title));
    if (item.badge)
        width += kBadgeSpacing + badgeWidth(*item.badge, f.badge);
    return QSizeF(width, rowHeight(f) + kLabelSpacing + kUnderline);
}

// Adds up the tabs before this one: after widths 50 and 70 the third starts at 50 + 24 + 70 + 24 =
// 168. The index must be in range.
QRectF UnderlineTabs::tabRect(int index) const
{
    double x = 0;
    for (int i = 0; i < index; ++i)
        x += tabSize(i).width() + kTabSpacing;
    return QRectF(QPointF(x, 0), tabSize(index));
}

QAbstractButton *UnderlineTabs::tabButton(int index) const
{
    return index >= 0 && size_t(index) < buttons_.size() ? buttons_[size_t(index)] : nullptr;
}

// The lowest 3 units of the tab: a row of 20 gives a tab 31 high and an underline from 28 to 31.
QRectF UnderlineTabs::restingUnderline(int index) const
{
    const QRectF tab = tabRect(index);
    return QRectF(tab.left(), tab.bottom() - kUnderline, tab.width(), kUnderline);
}

void UnderlineTabs::setSelectedIndex(std::optional<int> index, bool animated)
{
    // An index out of range clears the selection.
    if (index && (*index < 0 || size_t(*index) >= items_.size()))
        index.reset();
    // Read before selected_ changes. In the middle of a slide this is the underline as drawn now,
    // so a new slide goes on from there without a jump.
    const QRectF from = underlineRect();
    selected_ = index;
    for (int i = 0; i < int(buttons_.size()); ++i)
        buttons_[size_t(i)]->setChecked(selected_ == i);
    // With no underline before there is nothing to slide from, so the first selection appears in
    // place.
    if (animated && selected_ && !from.isEmpty()) {
        from_ = from;
        slide_.setValue(0);
        slide_.animateTo(1, Motion::layout(reduceMotion()));
    } else {
        slide_.setValue(1);
    }
    update();
}

QRectF UnderlineTabs::underlineRect() const
{
    if (!selected_)
        return {};
    const QRectF to = restingUnderline(*selected_);
    const double t = slide_.value();
    if (t >= 1 || from_.isEmpty())
        return to;
    // Position and width move together: from left 0, width 50 to left 74, width 70, halfway is
    // left 37, width 60.
    const double left = from_.left() + (to.left() - from_.left()) * t;
    const double width = from_.width() + (to.width() - from_.width()) * t;
    return QRectF(left, to.top(), width, kUnderline);
}

QSize UnderlineTabs::sizeHint() const
{
    if (items_.empty())
        return QSize(0, 0);
    const QRectF last = tabRect(int(items_.size()) - 1);
    return QSize(int(std::ceil(last.right())), int(std::ceil(last.height())));
}

QSize UnderlineTabs::minimumSizeHint() const { return sizeHint(); }

void UnderlineTabs::resizeEvent(QResizeEvent *event)
{
    // Rounded outwards to whole pixels, so a button never cuts off a fraction of its tab.
    for (int i = 0; i < int(buttons_.size()); ++i)
        buttons_[size_t(i)]->setGeometry(tabRect(i).toAlignedRect());
    QWidget::resizeEvent(event);
}

void UnderlineTabs::paintEvent(QPaintEvent *)
{
    const QRectF line = underlineRect();
    if (line.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedRectPath(line, kUnderline / 2, CornerStyle::continuous), Palette::accent());
}

} // namespace qs
