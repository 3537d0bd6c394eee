/*
 * A single test that always passes, showing that the test program builds, links and runs.
 */
#include <gtest/gtest.h>
TEST(CaptureBuild, Links) { SUCCEED(); }
