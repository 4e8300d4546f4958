#include <gtest/gtest.h>
TEST(Placeholder, strip) {}
