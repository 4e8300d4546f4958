#include <gtest/gtest.h>
TEST(Placeholder, bitmap) {}
