#include "dump/float_batch.h"

namespace dump::detail {

namespace {

// The decimals of a fraction's digit values up to the last that is not 0.
unsigned fraction_length(uint64_t digits) { return (unsigned(std::bit_width(digits | 1)) + 7) / 8; }

}  // namespace

void split_floats_portable(const void *values, int32_t count, float_splits &splits) {
    const auto *bytes = static_cast<const unsigned char *>(values);
    for (int32_t i = 0; i < count; i += 2) {
        uint32_t bits[2] = {0, 0};
        std::memcpy(bits, bytes + 4 * size_t(i), count - i >= 2 ? 8 : 4);
        fixed_decimal parts[2] = {};
        bool split[2];
        for (int k = 0; k < 2; ++k)
            split[k] = takes_fixed_way(bits[k]) && split_fixed(bits[k] & 0x7FFFFFFFu, parts[k]);
        uint64_t digits[2];
        eight_digit_value_pair(parts[0].eighths, parts[1].eighths, digits[0], digits[1]);
        for (int k = 0; k < 2; ++k) {
            splits.digits[i + k] = digits[k];
            const uint32_t entry = parts[k].whole * 2 + (bits[k] >> 31);
            splits.head[i + k] = split[k] ? entry | uint64_t(fraction_length(digits[k])) << 32
                                          : float_splits::not_split;
        }
    }
}

#if defined(DUMP_AVX2_SPLITS)

namespace {

constexpr bool places_match_scales() {
    for (uint32_t d = 0; d <= last_exact_exponent - first_exact_exponent; ++d) {
        const exact_scale &scale = exact_scales[last_exact_exponent - d - first_exact_exponent];
        if (int(places_for(d)) != -scale.k || scale.whole_shift != d) return false;
        if (scale.half * 2 != scale.multiplier) return false;
        if (power(5, places_for(d)) << places_for(d) != scale.unit) return false;
        if (to_eights[places_for(d)] != scale.to_eight) return false;
    }
    return true;
}
static_assert(places_match_scales());

}  // namespace

bool has_avx2_splits() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

DUMP_AVX2 void split_floats_avx2(const void *values, int32_t count, float_splits &splits) {
    const auto *bytes = static_cast<const unsigned char *>(values);
    for (int32_t i = 0; i < count; i += 4) split_four_avx2(bytes, count, splits, i);
    for (int32_t i = 0; i < count; i += 4) digits_of_four_avx2(splits, i);
}

#else

bool has_avx2_splits() { return false; }

void split_floats_avx2(const void *values, int32_t count, float_splits &splits) {
    split_floats_portable(values, count, splits);
}

#endif

}  // namespace dump::detail

namespace dump {

void split_floats(const void *values, int32_t count, float_splits &splits) {
    static const auto way =
        detail::has_avx2_splits() ? detail::split_floats_avx2 : detail::split_floats_portable;
    way(values, count, splits);
}

}  // namespace dump
