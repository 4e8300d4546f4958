#include <gtest/gtest.h>
TEST(Placeholder, paths) {}
