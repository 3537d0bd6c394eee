#pragma once

#include "design/color_token.h"

#include <QString>

namespace qs {

// What the onboarding shows for a step value of the model.
namespace OnboardingPresenter {

inline constexpr int kStepCount = 3;
enum class StepKind { welcome, permissions, setup };

struct Step {
    StepKind kind;
    QString primaryTitle;
    bool showsBack;
    bool finishes; // the primary button ends the onboarding
    friend bool operator==(const Step &, const Step &) = default;
};
// 0 welcome, 1 permissions, 2 setup; any other value shows the setup step.
Step step(int value);

struct Dot {
    double width;
    ColorToken color;
    friend bool operator==(const Dot &, const Dot &) = default;
};
// The current step's dot is 24 wide in accent, earlier ones 8 in ink, later ones 8 in line.
Dot dot(int index, int current);
// "Step 2 of 3" for current 1.
QString dotsLabel(int current, int count);

} // namespace OnboardingPresenter

} // namespace qs
