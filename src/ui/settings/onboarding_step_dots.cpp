/*
 * Draws the row of onboarding dots and announces it as text. Widths and colours come from
 * OnboardingPresenter::dot, which sizing and painting both ask, so they cannot drift apart.
 */
#include "ui/settings/onboarding_step_dots.h"

#include "design/shape.h"
#include "ui/kit/accessibility.h"
#include "ui/settings/onboarding_presenter.h"

#include <QPainter>

#include <cmath>

namespace qs {
namespace {
constexpr double kHeight = 8;
constexpr double kSpacing = 6;
} // namespace

StepDots::StepDots(int current, int count, QWidget *parent) : QWidget(parent), current_(current), count_(count)
{
    setAccessibleRole(this, AccessibleRole::staticText);
    setAccessibleName(OnboardingPresenter::dotsLabel(current_, count_));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StepDots::setCurrent(int current)
{
    if (current == current_)
        return;
    current_ = current;
    // The spoken text does not follow current_ by itself and is set again here.
    setAccessibleName(OnboardingPresenter::dotsLabel(current_, count_));
    updateGeometry();
    update();
}

// Adds up the dots before this one, as their widths differ: with current 1, dot 2 starts at 8 + 6
// + 24 + 6 = 44. Spare height is split evenly above and below.
QRectF StepDots::dotRect(int index) const
{
    double x = 0;
    for (int i = 0; i < index; ++i)
        x += OnboardingPresenter::dot(i, current_).width + kSpacing;
    return QRectF(x, (height() - kHeight) / 2, OnboardingPresenter::dot(index, current_).width, kHeight);
}

QSize StepDots::sizeHint() const
{
    double width = 0;
    // The gap is counted before each dot but the first, so three dots with one current need 8 + 24
    // + 8 + 12 = 52.
    for (int i = 0; i < count_; ++i)
        width += OnboardingPresenter::dot(i, current_).width + (i > 0 ? kSpacing : 0);
    return QSize(int(std::ceil(width)), int(kHeight));
}

void StepDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < count_; ++i) {
        painter.setBrush(color(OnboardingPresenter::dot(i, current_).color));
        // A radius of half the height makes the narrow dots round and the wide one a pill.
        painter.drawPath(roundedRectPath(dotRect(i), kHeight / 2));
    }
}

} // namespace qs
