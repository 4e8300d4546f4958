#include <gtest/gtest.h>
TEST(Placeholder, bmp_codec) {}
