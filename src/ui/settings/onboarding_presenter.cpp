/*
 * Maps the onboarding's step number to button titles, flags and dot styles, without keeping any
 * state.
 */
#include "ui/settings/onboarding_presenter.h"

#include "ui/settings/onboarding_texts.h"

namespace qs::OnboardingPresenter {

Step step(int value)
{
    const StepKind kind = value == 0 ? StepKind::welcome : value == 1 ? StepKind::permissions : StepKind::setup;
    const bool last = value == 2;
    return {kind, last ? OnboardingTexts::finish : OnboardingTexts::next, value >= 1, last};
}

// With current 1, dots 0, 1 and 2 are 8, 24 and 8 wide.
Dot dot(int index, int current)
{
    if (index == current)
        return {24, ColorToken::accent};
    return {8, index < current ? ColorToken::ink : ColorToken::line};
}

QString dotsLabel(int current, int count) { return OnboardingTexts::stepOf.arg(current + 1).arg(count); }

} // namespace qs::OnboardingPresenter
