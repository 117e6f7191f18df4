// The short fixed form of many floats at once: coordinates come in long
// runs of floats from 1 to 2^24, and for each the work up to the digits
// (the shortest decimal's choice, the whole part, the fraction's eight
// decimals) is the same steps on other numbers.  Where the processor has
// AVX2 four floats take those steps together; elsewhere two at a time.
// Laying the characters out stays one float at a time, since each has a
// length of its own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dump/shortest_number.h"

namespace dump {

// What split_floats gives for a run of up to most floats: for the i-th,
// its whole part and the digit values of its fraction's eight decimals
// (eight_digit_values), or whole[i] == not_split when the float does not
// take the short fixed form (put_fixed_float's own test).
struct float_splits {
    static constexpr int32_t most = 96;  // 32 positions of three axes
    static constexpr uint32_t not_split = 0xFFFFFFFFu;
    // Room for the four-float steps to run past the last float.
    uint64_t digits[most + 4];
    uint64_t whole[most + 4];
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

// The fraction's decimals up to the last that is not 0 (some is).
inline unsigned fraction_length(uint64_t digits) {
    return (unsigned(std::bit_width(digits | 1)) + 7) / 8;
}

// A split float with a whole part of 1000 or more, or an unsplit one,
// which put(out, value) writes.
template <typename Put>
DUMP_OUT_OF_LINE char *put_rare_split(char *out, float value, uint32_t whole, uint64_t digits,
                                      Put put) {
    if (whole == float_splits::not_split) return put(out, value);
    *out = '-';
    return put_fixed_parts(out + (std::bit_cast<uint32_t>(value) >> 31), whole, digits);
}

}  // namespace detail

// The i-th float of a split run, as put_plain_number or put_json_number
// (put) writes it.
template <typename Put>
DUMP_INLINE char *put_split_float(char *out, float value, const float_splits &splits, int32_t i,
                                  Put put) {
    const auto whole = uint32_t(splits.whole[i]);
    const uint64_t digits = splits.digits[i];
    if (whole >= 1000) [[unlikely]]
        return detail::put_rare_split(out, value, whole, digits, put);
    // The sign is always stored, and kept only for negatives.
    *out = '-';
    out += std::bit_cast<uint32_t>(value) >> 31;
    const uint64_t part = detail::whole_parts[whole];
    const auto text = uint32_t(part);
    std::memcpy(out, &text, 4);
    out += part >> 32;
    detail::put_digit_word(out, digits | detail::ascii_zeros);
    return out + detail::fraction_length(digits);
}

}  // namespace dump
