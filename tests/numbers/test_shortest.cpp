// The numbers library's shortest forms: floats and doubles against
// std::to_chars, alone and in runs split either way, with the marks of a
// run around them; a float's decimal; integers.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "numbers/numbers.h"

namespace {

template <typename Number>
std::string shortest(Number value) {
    char text[numbers::number_room];
    return {text, numbers::put_shortest<numbers::style::plain>(text, value)};
}

template <typename Number>
std::string to_chars_form(Number value) {
    char text[64];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

// Floats must give exactly what std::to_chars gives.  Every finite float
// is compared by bench/shortest_check; here a sample: every 65521st bit
// pattern, every exponent at random, the neighbours of each power of two
// (whose interval is narrower below), the ends of the fixed-notation way
// (1 and 2^24), the switches between fixed and scientific notation, and
// floats half way between two shortest candidates (the even one wins).
TEST(ShortestNumber, FloatsAreWhatToCharsWrites) {
    std::mt19937 random(14);
    std::vector<float> values = {
        49.39f,     0.1f,      -0.0f,       0.0f,       1.0f,       16.0f,
        1000.0f,    1024.0f,   123456.79f,  1e-7f,      3.4e38f,    1.17549435e-38f,
        1e-45f,     100000.0f, 16777216.0f, 8.5625f,    9.9999995f, 999.99994f,
        1e6f,       1e-4f,     1e-5f,       9.9999e-5f, 1e7f,       1e8f,
        1.5e9f,     123e9f,    2e-45f,      8e-45f,     3.0f,       16777215.0f,
        8388609.0f, 8388608.5f};
    for (uint64_t bits = 0; bits < (uint64_t(1) << 32); bits += 65521)
        values.push_back(std::bit_cast<float>(uint32_t(bits)));
    for (uint32_t exponent = 0; exponent < 255; ++exponent)
        for (int i = 0; i < 1000; ++i) {
            const uint32_t bits = exponent << 23 | (random() & 0x7FFFFFu) | (random() & 1u) << 31;
            values.push_back(std::bit_cast<float>(bits));
        }
    for (const float decimal : {49.39f, 35.933868f, 0.5f, 180.0f, 12.25f, 7.1f, 1.0f, 16777216.0f,
                                10000000.0f, 100000000.0f})
        for (int step = -50; step <= 50; ++step)
            values.push_back(std::bit_cast<float>(std::bit_cast<uint32_t>(decimal) + step));
    for (uint32_t exponent = 1; exponent < 255; ++exponent)
        for (int step = -3; step <= 3; ++step)
            values.push_back(std::bit_cast<float>(uint32_t(int32_t(exponent << 23) + step)));
    for (const uint32_t tie : {0x39800000u, 0x3AC00000u, 0x3E020000u, 0x3F808000u, 0x3FA48000u})
        values.push_back(std::bit_cast<float>(tie));
    for (const float value : values) {
        if (!std::isfinite(value)) continue;
        ASSERT_EQ(shortest(value), to_chars_form(value)) << std::bit_cast<uint32_t>(value);
        ASSERT_EQ(shortest(-value), to_chars_form(-value)) << std::bit_cast<uint32_t>(value);
    }
    EXPECT_EQ(shortest(49.39f), "49.39");
    EXPECT_EQ(shortest(-0.0f), "-0");
    EXPECT_EQ(shortest(1e-7f), "1e-07");
    EXPECT_EQ(shortest(1.00390625f), "1.0039062");  // a tie: 1.0039062 and 1.0039063
    EXPECT_EQ(shortest(16777216.0f), "16777216");
    EXPECT_EQ(shortest(1e10f), "1e+10");
}

TEST(ShortestNumber, DoublesAreWhatToCharsWrites) {
    EXPECT_EQ(shortest(49.39), "49.39");
    EXPECT_EQ(shortest(double(49.39f)), "49.38999938964844");
    EXPECT_EQ(shortest(-1e300), "-1e+300");
    EXPECT_EQ(shortest(0.1 + 0.2), "0.30000000000000004");
}

// Runs of floats are split four (AVX2) or one at a time and then laid
// out one by one: every float of a sample, mixed with every other kind of
// float and at every place in a run, must read as put_shortest writes it
// alone, in both styles, by both ways of splitting.
TEST(ShortestNumber, SplitRunsAreTheFloatsOneByOne) {
    std::mt19937 random(7);
    std::vector<float> values = {1.5f,
                                 -1.5f,
                                 49.39f,
                                 -179.99998f,
                                 1.0f,
                                 1000.25f,
                                 16777215.0f,
                                 8388608.5f,
                                 0.5f,
                                 1e-7f,
                                 0.0f,
                                 -0.0f,
                                 3e38f,
                                 std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    for (int i = 0; i < 4000; ++i) {
        const auto exponent = uint32_t(127 + random() % 24);  // the fixed way
        values.push_back(std::bit_cast<float>(
            uint32_t(exponent << 23 | (random() & 0x7FFFFFu) | (random() & 1u) << 31)));
    }
    // Every 65521st pattern, and the ends of the fixed way's exponents.
    for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 65521)
        values.push_back(std::bit_cast<float>(uint32_t(bits)));
    for (uint32_t biased : {126u, 127u, 150u, 151u})
        for (uint32_t low : {0u, 1u, 0x7FFFFFu, 0x400000u})
            values.push_back(std::bit_cast<float>(biased << 23 | low));

    using numbers::detail::float_splits;
    using split_way = void (*)(const void *, int32_t, float_splits &);
    std::vector<split_way> ways = {numbers::detail::split_floats_portable};
    if (numbers::detail::has_vector_splits()) ways.push_back(numbers::detail::split_floats_vector);
    for (const split_way way : ways) {
        for (size_t start = 0; start < values.size(); start += 37) {
            const auto count = int32_t(std::min<size_t>(values.size() - start, 1 + start % 96));
            float_splits splits;
            way(&values[start], count, splits);
            for (int32_t i = 0; i < count; ++i) {
                const float value = values[start + size_t(i)];
                char alone[numbers::number_room], split[numbers::number_room];
                const auto plain = numbers::detail::shortest<numbers::style::plain>;
                const auto json = numbers::detail::shortest<numbers::style::json>;
                ASSERT_EQ(std::string(split, put_split_float(split, value, splits, i, plain)),
                          std::string(alone, plain(alone, value)))
                    << std::bit_cast<uint32_t>(value);
                ASSERT_EQ(std::string(split, put_split_float(split, value, splits, i, json)),
                          std::string(alone, json(alone, value)));
            }
        }
    }
}

// Integers take a word of eight digits up to 99999999 and the long way
// beyond: every digit count, both signs, the ends of the range.
TEST(Integer, IntegersAreWhatToCharsWrites) {
    std::vector<int32_t> values = {0, INT32_MAX, INT32_MIN, INT32_MIN + 1};
    for (int64_t power = 1; power <= 1000000000; power *= 10)
        for (const int64_t near : {power - 1, power, power + 1, 7 * power, 10 * power - 1})
            if (near <= INT32_MAX) values.insert(values.end(), {int32_t(near), int32_t(-near)});
    for (uint64_t bits = 0; bits <= UINT32_MAX; bits += 65537)
        values.push_back(int32_t(uint32_t(bits)));
    for (const int32_t value : values) {
        char text[numbers::number_room];
        EXPECT_EQ(std::string(text, numbers::put_integer(text, value)), to_chars_form(value));
    }
}

// A float's decimal is the digits std::to_chars writes in scientific
// notation, trailing zeros dropped, and their power of ten.
TEST(ShortestNumber, DecimalsAreTheDigitsOfTheShortestForm) {
    struct decimal_case {
        float value;
        uint32_t digits;
        int exponent;
    };
    const decimal_case cases[] = {{49.39f, 4939, -2},
                                  {-49.39f, 4939, -2},
                                  {0.0f, 0, 0},
                                  {-0.0f, 0, 0},
                                  {1.0f, 1, 0},
                                  {1000.0f, 1, 3},
                                  {16777216.0f, 16777216, 0},
                                  {1e-7f, 1, -7},
                                  {1e-45f, 1, -45},
                                  {3.4028235e38f, 34028235, 31},
                                  {1.00390625f, 10039062, -7}};
    for (const decimal_case &c : cases) {
        const numbers::decimal decimal = numbers::to_decimal(c.value);
        EXPECT_EQ(decimal.digits, c.digits) << c.value;
        EXPECT_EQ(decimal.exponent, c.exponent) << c.value;
    }
}

struct list_form {
    using number = float;
    static constexpr int group = 2;
    static constexpr std::string_view open = "[", inner = ",", close = "]", between = ";";
};

struct flat_form {
    using number = double;
    static constexpr int group = 3;
    static constexpr std::string_view open = "", inner = " ", close = "", between = ", ";
};

template <numbers::style s, typename Form>
std::string run_text(const std::vector<typename Form::number> &values, bool first) {
    const auto groups = int32_t(values.size() / Form::group);
    std::string text(size_t(groups) * numbers::group_room<Form> + 16, '\0');
    char *end = numbers::put_run<s, Form>(text.data(), values.data(), groups, first);
    text.resize(size_t(end - text.data()));
    return text;
}

// A run is its numbers as put_shortest writes them alone, with the form's
// marks, across as many splits as it takes; the style says what a number
// that is not finite is.
TEST(ShortestNumber, RunsAreTheirNumbersWithTheFormsMarks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ((run_text<numbers::style::json, list_form>({1.5f, -2.25f, 1e-7f, nan}, true)),
              "[1.5,-2.25];[1e-07,null]");
    EXPECT_EQ((run_text<numbers::style::plain, list_form>({1.5f, nan}, false)), ";[1.5,nan]");
    EXPECT_EQ((run_text<numbers::style::plain, flat_form>({0.1, 2.0, -1e300, 4.5, 5.0, 6.0}, true)),
              "0.1 2 -1e+300, 4.5 5 6");
    EXPECT_EQ((run_text<numbers::style::plain, list_form>({}, false)), "");

    // 200 positions: more than one split's worth of floats.
    std::vector<float> values;
    std::string expected;
    for (int i = 0; i < 400; ++i) values.push_back(float(i) * 1.25f - 200.0f);
    for (size_t i = 0; i < values.size(); i += 2)
        expected += (i == 0 ? "[" : ";[") + to_chars_form(values[i]) + "," +
                    to_chars_form(values[i + 1]) + "]";
    EXPECT_EQ((run_text<numbers::style::plain, list_form>(values, true)), expected);
}

}  // namespace
