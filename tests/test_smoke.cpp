/*
 * Checks that the library's own null double is recognised as null.
 */
#include <gtest/gtest.h>

#include "vpftable.h"

TEST(Smoke, NullDoubleIsNull) { EXPECT_TRUE(double_is_null(null_nan_value())); }
