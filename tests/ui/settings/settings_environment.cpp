#include "design/font_registry.h"
#include "design/reduce_motion.h"
#include "ui/kit/animator.h"

#include <gtest/gtest.h>

namespace {

// Fonts registered, animations ending at once, reduce motion off unless a
// test turns it on.
class SettingsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qs::FontRegistry::registerAll();
        qs::setMotionFrozen(true);
        qs::setReduceMotionOverride(false);
    }
};

const auto *environment = ::testing::AddGlobalTestEnvironment(new SettingsEnvironment);

} // namespace
