// The short fixed form of many floats at once: coordinates come in long
// runs of floats from 1 to 2^24, and for each the work up to the digits
// (the shortest decimal's choice, the whole part, the fraction's eight
// decimals and their length) is the same steps on other numbers.  Where
// the processor has AVX2 four floats take those steps together, in vector
// registers (float_split.cpp); elsewhere a run is split one float at a
// time by the scalar steps.  Laying out stays one float at a time, since
// each has a length of its own, by the layout's own functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "numbers/layout.h"

namespace numbers::detail {

// What splitting gives for a run of up to most floats.  For the i-th,
// digits[i]: the digit values of its fraction's eight decimals
// (eight_digit_values); head[i]: in the low half its whole_entry, and in
// the high half the fraction's length, the decimals up to the last that is
// not 0.  A float that does not take the short fixed form (put_fixed_float's
// own test) has the low half not_split and is written the general way.
struct float_splits {
    static constexpr int32_t most = 96;  // 32 positions of three axes
    static constexpr uint32_t not_split = 0xFFFFFFFFu;
    // Room for the four-float steps to run past the last float.
    uint64_t digits[most + 4];
    uint64_t head[most + 4];
};

// Splits count floats (at most float_splits::most) lying back to back from
// values, in the processor's byte order: four at a time where the
// processor has AVX2, else one.
void split_floats(const void *values, int32_t count, float_splits &splits);

// The two ways themselves, for the tests and the proof that they agree.
void split_floats_portable(const void *values, int32_t count, float_splits &splits);
bool has_vector_splits();
void split_floats_vector(const void *values, int32_t count, float_splits &splits);

// A float with a whole part of 1024 or more, or one not split, which
// put(out, value) writes.
template <typename Put>
NUMBERS_OUT_OF_LINE char *put_rare_split(char *out, float value, uint64_t head, uint64_t digits,
                                         Put put) {
    const auto entry = uint32_t(head);
    if (entry == float_splits::not_split) return put(out, value);
    return put_fraction(put_long_head(out, entry), digits, unsigned(head >> 32));
}

// The i-th float of a split run, as put(out, value) writes it alone.
// Writes up to 16 bytes from out.
template <typename Put>
NUMBERS_INLINE char *put_split_float(char *out, float value, const float_splits &splits, int32_t i,
                                     Put put) {
    const uint64_t head = splits.head[i];
    const auto entry = uint32_t(head);
    if (entry >= 2 * short_wholes) [[unlikely]]
        return put_rare_split(out, value, head, splits.digits[i], put);
    return put_fraction(put_short_head(out, entry), splits.digits[i], unsigned(head >> 32));
}

}  // namespace numbers::detail
