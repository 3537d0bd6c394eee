/*
 * Lays out a title, an optional detail and an optional control by hand instead of with a QLayout.
 * The frames method computes the rectangles and the height for a width; the size hints,
 * heightForWidth and place all use it, so the height reported fits what is placed. Placement runs
 * again on a resize and when a child or the control asks for layout.
 */
#include "ui/views/setting_row.h"

#include "design/color_token.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/text_label.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace qs {
namespace {

constexpr int kVertical = 12;
// The stack's spacing, then a spacer of at least 16.
constexpr int kGap = 24 + 16;
constexpr int kTextSpacing = 2;

} // namespace

SettingRow::SettingRow(const QString &title, std::optional<QString> detail, QWidget *control, QWidget *parent)
    : QWidget(parent),
      title_(new TextLabel(title, TypeStyle::bodyMedium, ColorToken::ink, this)),
      detail_(new TextLabel(detail.value_or(QString()), TypeStyle::small, ColorToken::muted, this)),
      control_(control)
{
    // A missing detail still gets a label, only hidden, so detail_ is never null and the
    // measurements test isHidden instead.
    detail_->setVisible(detail.has_value());
    if (control_) {
        // The row becomes the control's parent and so deletes it; the QPointer turns null if it is
        // destroyed earlier.
        control_->setParent(this);
        control_->installEventFilter(this);
    }
    setAccessibleRole(this, AccessibleRole::group);
    setAccessibleName(title);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

SettingRow::Frames SettingRow::frames(int width) const
{
    Frames f;
    const QSize control = control_ && !control_->isHidden() ? control_->sizeHint() : QSize(0, 0);
    // A row 300 wide with a control 80 wide leaves 300 - 120 = 180 for the text. A hidden control
    // takes neither width nor gap.
    const int textWidth = std::max(40, width - (control.width() > 0 ? control.width() + kGap : 0));
    const int titleHeight = title_->heightForWidth(textWidth);
    const int detailHeight = detail_->isHidden() ? 0 : detail_->heightForWidth(textWidth);
    const int textHeight = titleHeight + (detail_->isHidden() ? 0 : kTextSpacing + detailHeight);
    const int inner = std::max(textHeight, control.height());
    f.height = inner + 2 * kVertical;
    // Text and control share one centre line. A title 20 high, a detail 34 high and a control 32
    // high give a text of 56, a row of 80 and a middle of 40; the text starts at 12 and the
    // control at 24.
    const double middle = kVertical + inner / 2.0;
    const int textTop = int(std::round(middle - textHeight / 2.0));
    f.title = QRect(0, textTop, textWidth, titleHeight);
    f.detail = QRect(0, textTop + titleHeight + kTextSpacing, textWidth, detailHeight);
    if (control.width() > 0)
        f.control = QRect(width - control.width(), int(std::round(middle - control.height() / 2.0)), control.width(),
                          control.height());
    return f;
}

QSize SettingRow::sizeHint() const
{
    // The cap makes a long detail wrap instead of widening the hint.
    int width = std::max(title_->sizeHint().width(), detail_->isHidden() ? 0 : std::min(detail_->sizeHint().width(), 360));
    if (control_ && !control_->isHidden())
        width += kGap + control_->sizeHint().width();
    return QSize(width, frames(width).height);
}

QSize SettingRow::minimumSizeHint() const
{
    const int width = 40 + (control_ && !control_->isHidden() ? kGap + control_->sizeHint().width() : 0);
    // The height belongs to the hinted width; at the minimum width the wrapped text could be much
    // taller.
    return QSize(width, frames(sizeHint().width()).height);
}

int SettingRow::heightForWidth(int width) const { return frames(width).height; }

void SettingRow::resizeEvent(QResizeEvent *event)
{
    place();
    QWidget::resizeEvent(event);
}

void SettingRow::place()
{
    const Frames f = frames(width());
    title_->setGeometry(f.title);
    detail_->setGeometry(f.detail);
    if (control_)
        control_->setGeometry(f.control);
}

bool SettingRow::event(QEvent *event)
{
    // A child asks again for its size (a control's new title, a new detail):
    // its frame moves even when the row keeps its own size.
    if (event->type() == QEvent::LayoutRequest) {
        place();
        updateGeometry();
    }
    return QWidget::event(event);
}

bool SettingRow::eventFilter(QObject *watched, QEvent *event)
{
    // A control with its own layout receives the request itself, so the row's event method would
    // miss it. The event still goes on to the control.
    if (watched == control_ && event->type() == QEvent::LayoutRequest) {
        place();
        updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

RowDivider::RowDivider(QWidget *parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RowDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Palette::line());
}

} // namespace qs
