#include "design/reduce_motion.h"
#include "ui/kit/animator.h"
#include "ui/kit/widget_picture.h"

#include <gtest/gtest.h>

namespace {

// The renderer's own setting: the application's look, motion frozen.
class ScreenshotsEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qs::applyApplicationLook();
        qs::setMotionFrozen(true);
        qs::setReduceMotionOverride(false);
    }
};

const auto *environment = ::testing::AddGlobalTestEnvironment(new ScreenshotsEnvironment);

} // namespace
