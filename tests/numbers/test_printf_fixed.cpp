// The numbers library's "%f" and integer conversions against the C
// library's printf: they must agree byte for byte on every float and every
// 32-bit integer class.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "numbers/numbers.h"

namespace {

std::string fast_fixed(float value) {
    char buffer[numbers::printf_fixed_room + 1];
    return {buffer, numbers::put_printf_fixed(buffer, value)};
}

std::string printf_fixed(float value) {
    char buffer[128];
    const int length = std::snprintf(buffer, sizeof buffer, "%f", double(value));
    return {buffer, size_t(length)};
}

std::string fast_long(int32_t value) {
    char buffer[numbers::integer_room + 1];
    return {buffer, numbers::put_integer(buffer, value)};
}

std::string printf_long(int32_t value) {
    char buffer[32];
    const int length = std::snprintf(buffer, sizeof buffer, "%ld", long(value));
    return {buffer, size_t(length)};
}

float from_bits(uint32_t bits) { return std::bit_cast<float>(bits); }

// A prime stride visits every exponent, both signs and scattered
// mantissas: about 1.4 million of the 2^32 patterns.
TEST(FormatFixed, equals_printf_over_a_sweep_of_float_bit_patterns) {
    constexpr uint64_t stride = 3001;
    uint64_t mismatches = 0;
    for (uint64_t bits = 0; bits <= UINT32_MAX; bits += stride) {
        const float value = from_bits(uint32_t(bits));
        if (fast_fixed(value) != printf_fixed(value) && ++mismatches <= 10) {
            ADD_FAILURE() << "bits 0x" << std::hex << bits << ": " << fast_fixed(value)
                          << " != " << printf_fixed(value);
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

// Around 2^k the spacing of floats changes; around 10^k the digit count;
// 1000 and 2^43 are where the conversion changes its way of working.
TEST(FormatFixed, equals_printf_next_to_powers_of_two_and_ten) {
    std::vector<float> bases;
    for (int k = -149; k <= 127; ++k) bases.push_back(std::ldexp(1.0f, k));
    for (int k = -45; k <= 38; ++k) bases.push_back(std::pow(10.0f, float(k)));
    for (float base : bases) {
        if (!std::isfinite(base) || base == 0.0f) continue;
        const uint32_t bits = std::bit_cast<uint32_t>(base);
        for (uint32_t near = bits - 3; near != bits + 4; ++near) {
            for (uint32_t sign : {0u, 0x80000000u}) {
                const float value = from_bits(near | sign);
                EXPECT_EQ(fast_fixed(value), printf_fixed(value)) << std::hex << near;
            }
        }
    }
}

TEST(FormatFixed, prints_special_values_as_glibc_does) {
    struct special_case {
        float value;
        const char *expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const special_case cases[] = {
        {0.0f, "0.000000"},
        {-0.0f, "-0.000000"},
        {-1e-10f, "-0.000000"},
        {std::copysign(nan, 1.0f), "nan"},
        {std::copysign(nan, -1.0f), "-nan"},
        {from_bits(0x7FFFFFFF), "nan"},   // the 'F' null value
        {from_bits(0xFF800001), "-nan"},  // a signalling one
        {inf, "inf"},
        {-inf, "-inf"},
        {FLT_MAX, "340282346638528859811704183484516925440.000000"},
        {-FLT_MAX, "-340282346638528859811704183484516925440.000000"},
        {FLT_MIN, "0.000000"},
        {from_bits(1), "0.000000"},  // the smallest subnormal
        // Exact ties in the seventh decimal go to the even neighbour.
        {0.0078125f, "0.007812"},
        {0.0234375f, "0.023438"},
        {123456.7890625f, "123456.789062"},
        {-0.0000005f, "-0.000000"},  // no tie: the nearest float is just below 5e-7
        {1.5f, "1.500000"},
        {-3.0f, "-3.000000"},
        {16777216.0f, "16777216.000000"},
        {4294967296.0f, "4294967296.000000"},
        {1e13f, "9999999827968.000000"},
        {1e15f, "999999986991104.000000"},
    };
    for (const special_case &c : cases) {
        EXPECT_EQ(fast_fixed(c.value), c.expected) << printf_fixed(c.value);
        EXPECT_EQ(fast_fixed(c.value), printf_fixed(c.value));
    }
}

TEST(FormatLong, equals_printf_at_the_extremes_and_every_digit_count) {
    std::vector<int32_t> values = {
        0, 1, -1, 9, 10, -10, 99, 100, INT32_MAX, INT32_MIN, INT32_MIN + 1, -2147483647};
    for (int32_t power = 1; power <= 1000000000; power *= 10) {
        for (int32_t near : {power - 1, power, power + 1}) {
            values.push_back(near);
            values.push_back(-near);
        }
        if (power == 1000000000) break;
    }
    for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 65537)
        values.push_back(int32_t(uint32_t(bits)));
    for (int32_t value : values) EXPECT_EQ(fast_long(value), printf_long(value));
}

}  // namespace
