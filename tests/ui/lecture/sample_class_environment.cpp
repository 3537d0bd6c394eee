#include "design/font_registry.h"
#include "design/reduce_motion.h"
#include "ui/kit/animator.h"

#include <gtest/gtest.h>

namespace {

// The class screens are measured and painted with the bundle's faces, motion frozen.
class SampleClassEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qs::FontRegistry::registerAll();
        qs::setMotionFrozen(true);
        qs::setReduceMotionOverride(false);
    }
};

const auto *environment = ::testing::AddGlobalTestEnvironment(new SampleClassEnvironment);

} // namespace
