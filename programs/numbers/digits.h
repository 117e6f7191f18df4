// Decimal digits written straight into a buffer: the pieces every number
// text of the numbers library is made of.  Pure functions of their value;
// each may write a few bytes past the end it returns, as its comment says.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Kept out of line, so that the common case stays short.
#if defined(__GNUC__)
#define NUMBERS_OUT_OF_LINE [[gnu::noinline]]
#else
#define NUMBERS_OUT_OF_LINE
#endif

// And the common case itself inline, where the compilers' measure of its
// size would call it.
#if defined(__GNUC__)
#define NUMBERS_INLINE [[gnu::always_inline]] inline
#else
#define NUMBERS_INLINE inline
#endif

namespace numbers {

// The text as it is, for the words and marks around numbers.
inline char *put_text(char *out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

namespace detail {

inline constexpr bool little_endian = std::endian::native == std::endian::little;

inline constexpr std::array<char, 200> digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = char('0' + i / 10);
        pairs[2 * i + 1] = char('0' + i % 10);
    }
    return pairs;
}();

inline void put_pair(char *at, unsigned value) {
    std::memcpy(at, &digit_pairs[2 * size_t(value)], 2);
}

inline constexpr std::array<uint64_t, 20> powers_of_ten = [] {
    std::array<uint64_t, 20> powers{};
    uint64_t power = 1;
    for (uint64_t &p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// At least one digit.  Setting the low bit never moves a value across a
// power of ten, and makes 0 count like 1.
inline int digit_count(uint64_t value) {
    value |= 1;
    // bit_width * log10(2), then one correction step against the powers.
    const int guess = (std::bit_width(value) * 1233) >> 12;
    return guess + 1 - (value < powers_of_ten[size_t(guess)] ? 1 : 0);
}

// Writes value's decimal digits backwards from end, two at a time.
inline void put_digits_before(char *end, uint64_t value) {
    while (value >= 100) {
        end -= 2;
        put_pair(end, unsigned(value % 100));
        value /= 100;
    }
    if (value >= 10) {
        put_pair(end - 2, unsigned(value));
    } else {
        end[-1] = char('0' + value);
    }
}

inline char *put_unsigned(char *out, uint64_t value) {
    char *end = out + digit_count(value);
    put_digits_before(end, value);
    return end;
}

// Eight decimal digits of a value below 10^8, each in one byte of the
// word, the first in the lowest: four lanes of two digits split into
// eight of one by multiplications, no division.  The vector split in
// float_split.cpp takes the same steps four words at a time.
inline uint64_t eight_digit_values(uint32_t value) {
    const uint32_t upper = value / 10000;
    uint64_t lanes = upper | uint64_t(value - upper * 10000) << 32;
    const uint64_t hundreds = ((lanes * 10486) >> 20) & 0x0000007F0000007Fu;  // lane / 100
    lanes = hundreds | (lanes - hundreds * 100) << 16;
    const uint64_t tens = ((lanes * 103) >> 10) & 0x000F000F000F000Fu;  // lane / 10
    return tens | (lanes - tens * 10) << 8;
}

inline constexpr uint64_t ascii_zeros = 0x3030303030303030u;

// The word's bytes in memory, the lowest first.
inline void put_digit_word(char *out, uint64_t word) {
    if constexpr (little_endian) {
        std::memcpy(out, &word, 8);
    } else {
        for (int i = 0; i < 8; ++i) out[i] = char(word >> (8 * i));
    }
}

// The digits of eight_digit_values up to the last that is not 0 (one for
// 0).
inline unsigned significant_length(uint64_t digits) {
    return (unsigned(std::bit_width(digits | 1)) + 7) / 8;
}

}  // namespace detail

}  // namespace numbers
