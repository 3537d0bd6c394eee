/*
 * Shows the settings tabs as a row of capsule buttons that scrolls sideways when it is wider than
 * the bar. The model holds the selected tab: a click sets it there, and the model's change signal
 * runs refresh, which checks the matching button and scrolls it into view. The buttons form no
 * exclusive group, so it is refresh that unchecks the others.
 */
#include "ui/settings/settings_tab_bar.h"

#include "app/app_model.h"
#include "design/color_token.h"
#include "design/shape.h"
#include "design/type_style.h"
#include "ui/kit/accessibility.h"
#include "ui/settings/settings_controls.h"
#include "ui/settings/settings_presenter.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace qs {
namespace {
// Counted above and below the row, in the layout margins as well as in the bar's height. The two
// must agree, or the row would not fit the bar exactly.
constexpr int kRowPadding = 2;
constexpr int kSpacing = 8;
} // namespace

SettingsTabButton::SettingsTabButton(SettingsTab tab, QWidget *parent) : QAbstractButton(parent), tab_(tab)
{
    setAccessibleRole(this, AccessibleRole::selectableButton);
    setCheckable(true);
    setText(SettingsPresenter::tabTitle(tab));
    setAccessibleName(text());
    // The button is reached with the Tab key, but a mouse click does not move the keyboard focus
    // to it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont SettingsTabButton::labelFont() const { return textStyle(TypeStyle::smallSemibold, typeScale(this)); }

QSize SettingsTabButton::sizeHint() const
{
    const double label = QFontMetricsF(labelFont()).horizontalAdvance(text());
    // The label is rounded up so it is not cut: 52.4 counts as 53 before the padding. The height
    // is the same at every type scale.
    return QSize(int(std::ceil(label)) + 2 * kPadding, kHeight);
}

bool SettingsTabButton::hitButton(const QPoint &pos) const
{
    // Uses the same half-height radius as the painted capsule, so a press in the empty corners
    // does not count.
    return roundedRectPath(QRectF(rect()), height() / 2.0).contains(QPointF(pos));
}

void SettingsTabButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QRectF capsule(rect());
    paintInkBordered(painter, capsule, selected ? Palette::highlight() : Palette::surface(), capsule.height() / 2,
                     selected ? 2 : 1.5, selected ? Palette::onHighlight() : Palette::ink());
    painter.setFont(labelFont());
    painter.setPen(selected ? Palette::onHighlight() : Palette::ink());
    painter.drawText(capsule, Qt::AlignCenter | Qt::TextSingleLine, text());
}

SettingsTabBar::SettingsTabBar(AppModel &model, QWidget *parent) : QScrollArea(parent), model_(model)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row is not squeezed to the width of the bar; what does not fit is reached by scrolling.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    auto *row = new QWidget;
    row->setAutoFillBackground(false);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, kRowPadding, 0, kRowPadding);
    layout->setSpacing(kSpacing);
    // The row keeps its natural width, also after a new text size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    QPointer<AppModel> owner(&model);
    for (const SettingsTab tab : allSettingsTabs) {
        auto *button = new SettingsTabButton(tab);
        // setChecked does not emit clicked, so refresh can check buttons without writing to the
        // model again.
        connect(button, &QAbstractButton::clicked, this, [owner, tab] {
            if (owner)
                owner->setSettingsTab(tab);
        });
        layout->addWidget(button);
        buttons_.push_back(button);
    }
    // With resizing off the scroll area does not fit the row to itself, so the row takes its
    // natural size here.
    row->adjustSize();
    setWidget(row);
    setFixedHeight(SettingsTabButton::kHeight + 2 * kRowPadding);
    SettingsControls::watch(this, model, {&AppModel::settingsTabChanged}, [this] { refresh(); });
    refresh();
}

SettingsTabButton *SettingsTabBar::button(SettingsTab tab) const
{
    for (SettingsTabButton *b : buttons_)
        if (b->tab() == tab)
            return b;
    // No button has this tab; callers must allow for null.
    return nullptr;
}

QSize SettingsTabBar::sizeHint() const { return widget()->sizeHint(); }

// A width of 0 lets the window be narrower than the row of tabs.
QSize SettingsTabBar::minimumSizeHint() const { return QSize(0, SettingsTabButton::kHeight + 2 * kRowPadding); }

void SettingsTabBar::wheelEvent(QWheelEvent *event)
{
    // The row only scrolls sideways, so an up-and-down wheel moves it too.
    const QPoint delta = event->angleDelta();
    // Sideways movement wins when both are present. A usual wheel notch of 120 moves the row by 60
    // pixels, and a positive delta goes toward the first tab. The scroll bar clamps the value at
    // both ends.
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
    // Accepted even at either end of the row, so the wheel does not go on to scroll a parent.
    event->accept();
}

void SettingsTabBar::refresh()
{
    for (SettingsTabButton *b : buttons_) {
        const bool selected = b->tab() == model_.settingsTab();
        if (b->isChecked() != selected)
            b->setChecked(selected);
        // Runs even if the button was already checked. With margins of 0 the row scrolls only as
        // far as needed to show it.
        if (selected)
            ensureWidgetVisible(b, 0, 0);
    }
}

} // namespace qs
