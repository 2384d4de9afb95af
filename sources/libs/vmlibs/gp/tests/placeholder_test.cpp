/*
 * Gives the test binary one test that always passes, so it has something to run.
 */
#include <gtest/gtest.h>
TEST(Placeholder, Runs) { SUCCEED(); }
