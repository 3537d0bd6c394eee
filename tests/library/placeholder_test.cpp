/*
 * Gives the library test program one test that passes unconditionally.
 */
#include <gtest/gtest.h>
TEST(LibraryBuild, Links) { SUCCEED(); }
