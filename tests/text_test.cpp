#include <gtest/gtest.h>
TEST(Placeholder, text) {}
