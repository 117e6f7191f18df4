// The short fixed form of many floats at once: coordinates come in long
// runs of floats from 1 to 2^24, and for each the work up to the digits
// (the shortest decimal's choice, the whole part, the fraction's eight
// decimals) is the same steps on other numbers.  Where the processor has
// AVX2 four floats take those steps together; elsewhere two at a time.
// Laying the characters out stays one float at a time, since each has a
// length of its own.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dump/shortest_number.h"

namespace dump {

// What split_floats gives for a run of up to most floats.  For the i-th,
// digits[i]: the digit values of its fraction's eight decimals
// (eight_digit_values); head[i]: in the low half the entry of its sign and
// whole part in signed_whole_parts, the whole part plus 1000 for a
// negative, and in the high half the fraction's length, the decimals up
// to the last that is not 0.  A float that does not take the short fixed
// form (put_fixed_float's own test), or has a whole part of 1000 or more,
// has the entry not_split and is written the general way.
struct float_splits {
    static constexpr int32_t most = 96;  // 32 positions of three axes
    static constexpr uint32_t not_split = 0xFFFFFFFFu;
    // Room for the four-float steps to run past the last float.
    uint64_t digits[most + 4];
    uint64_t head[most + 4];
};

// count floats (at most float_splits::most) lying back to back from
// values, in the processor's byte order.
void split_floats(const void *values, int32_t count, float_splits &splits);

namespace detail {

// Both ways, for the tests: the portable one is there on every machine,
// the AVX2 one only where has_avx2_splits() says.
void split_floats_portable(const void *values, int32_t count, float_splits &splits);
bool has_avx2_splits();
void split_floats_avx2(const void *values, int32_t count, float_splits &splits);

// "ddd." and "-ddd.", the sign and whole part of a float below 1000 and its
// point: entry whole for a positive float, 1000 + whole for a negative
// one, the characters in the low bytes of the word as it lies in memory
// and their count in the highest.
inline constexpr uint32_t whole_entries = 2000;
inline constexpr std::array<uint64_t, whole_entries> signed_whole_parts = [] {
    std::array<uint64_t, whole_entries> parts{};
    for (uint32_t entry = 0; entry < whole_entries; ++entry) {
        const uint32_t whole = entry % 1000;
        const bool negative = entry >= 1000;
        unsigned char text[8] = {};
        uint32_t length = 0;
        if (negative) text[length++] = '-';
        const uint32_t digits = whole < 10 ? 1 : whole < 100 ? 2 : 3;
        for (uint32_t i = 0, rest = whole; i < digits; ++i, rest /= 10)
            text[length + digits - 1 - i] = static_cast<unsigned char>('0' + rest % 10);
        length += digits;
        text[length++] = '.';
        text[7] = static_cast<unsigned char>(length);
        uint64_t word = 0;
        for (int i = 0; i < 8; ++i) word |= uint64_t(text[little_endian ? i : 7 - i]) << (8 * i);
        parts[entry] = word;
    }
    return parts;
}();

// The length byte of a signed_whole_parts word.
inline uint32_t head_length(uint64_t word) {
    if constexpr (little_endian) return uint32_t(word >> 56);
    return uint32_t(word & 0xFF);
}

}  // namespace detail

// The i-th float of a split run, as put_plain_number or put_json_number
// (put) writes it.  Writes up to 16 bytes from out.
template <typename Put>
DUMP_INLINE char *put_split_float(char *out, float value, const float_splits &splits, int32_t i,
                                  Put put) {
    const uint64_t head = splits.head[i];
    const auto entry = uint32_t(head);
    if (entry >= detail::whole_entries) [[unlikely]]
        return put(out, value);
    const uint64_t part = detail::signed_whole_parts[entry];
    std::memcpy(out, &part, 8);
    out += detail::head_length(part);
    detail::put_digit_word(out, splits.digits[i] | detail::ascii_zeros);
    return out + (head >> 32);
}

}  // namespace dump
