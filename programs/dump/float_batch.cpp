#include "dump/float_batch.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define DUMP_AVX2_SPLITS 1
#endif

namespace dump {

namespace detail {

namespace {

// The i-th float's split, as put_fixed_float makes it.
bool split_one(uint32_t bits, fixed_decimal &parts) {
    return takes_fixed_way(bits) && split_fixed(bits & 0x7FFFFFFFu, parts);
}

}  // namespace

// The decimals of a fraction's digit values up to the last that is not 0.
unsigned fraction_length(uint64_t digits) { return (unsigned(std::bit_width(digits | 1)) + 7) / 8; }

void split_floats_portable(const void *values, int32_t count, float_splits &splits) {
    const auto *bytes = static_cast<const unsigned char *>(values);
    for (int32_t i = 0; i < count; i += 2) {
        uint32_t bits[2] = {0, 0};
        std::memcpy(bits, bytes + 4 * size_t(i), count - i >= 2 ? 8 : 4);
        fixed_decimal parts[2] = {};
        const bool split[2] = {split_one(bits[0], parts[0]), split_one(bits[1], parts[1])};
        uint64_t digits[2];
        eight_digit_value_pair(parts[0].eighths, parts[1].eighths, digits[0], digits[1]);
        for (int k = 0; k < 2; ++k) {
            splits.digits[i + k] = digits[k];
            const uint32_t entry = parts[k].whole + (bits[k] >> 31) * 1000;
            splits.head[i + k] = split[k] && parts[k].whole < 1000
                                     ? entry | uint64_t(fraction_length(digits[k])) << 32
                                     : float_splits::not_split;
        }
    }
}

#if defined(DUMP_AVX2_SPLITS)

namespace {

// From 1 to 2^24 a float is c * 2^-d, d = 150 - biased from 0 to 23, and
// split_fixed's scale has k = -ceil(d * log10(2)): what follows takes
// those scales from d itself, with the powers of five and ten for -k from
// 0 to 7 looked up within a register.
constexpr uint32_t places_for(uint32_t d) { return (d * 1233 + 4095) >> 12; }

constexpr bool places_match_scales() {
    for (uint32_t d = 0; d <= last_exact_exponent - first_exact_exponent; ++d) {
        const exact_scale &scale = exact_scales[last_exact_exponent - d - first_exact_exponent];
        if (int(places_for(d)) != -scale.k || scale.whole_shift != d) return false;
        if (scale.half * 2 != scale.multiplier) return false;
    }
    return true;
}
static_assert(places_match_scales());

constexpr uint32_t power(uint32_t base, uint32_t exponent) {
    uint32_t result = 1;
    for (uint32_t i = 0; i < exponent; ++i) result *= base;
    return result;
}

alignas(32) constexpr uint32_t fives[8] = {power(5, 0), power(5, 1), power(5, 2), power(5, 3),
                                           power(5, 4), power(5, 5), power(5, 6), power(5, 7)};
alignas(32) constexpr uint32_t units[8] = {power(10, 0), power(10, 1), power(10, 2), power(10, 3),
                                           power(10, 4), power(10, 5), power(10, 6), power(10, 7)};
alignas(32) constexpr uint32_t to_eights[8] = {power(10, 8), power(10, 7), power(10, 6),
                                               power(10, 5), power(10, 4), power(10, 3),
                                               power(10, 2), power(10, 1)};

// Four floats' entries at splits.head[at] to [at + 3], and their
// fractions in units of 10^-8 in place of their digits: exact_shortest_decimal
// and split_fixed step by step, in 64-bit lanes.
[[gnu::target("avx2"), gnu::always_inline]] inline void split_four(const unsigned char *stored,
                                                                   float_splits &splits,
                                                                   int32_t at) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i low_half = _mm256_set1_epi64x(0xFFFFFFFF);
    const __m256i bits =
        _mm256_cvtepu32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i *>(stored)));
    const __m256i magnitude = _mm256_and_si256(bits, _mm256_set1_epi64x(0x7FFFFFFF));
    const __m256i biased = _mm256_srli_epi64(magnitude, 23);
    const __m256i d = _mm256_sub_epi64(_mm256_set1_epi64x(150), biased);
    const __m256i fixed_way = _mm256_andnot_si256(_mm256_cmpgt_epi64(zero, d),
                                                  _mm256_cmpgt_epi64(_mm256_set1_epi64x(24), d));
    const __m256i places = _mm256_srli_epi64(
        _mm256_add_epi64(_mm256_mul_epu32(d, _mm256_set1_epi64x(1233)), _mm256_set1_epi64x(4095)),
        12);
    const __m256i five =
        _mm256_and_si256(_mm256_permutevar8x32_epi32(
                             _mm256_load_si256(reinterpret_cast<const __m256i *>(fives)), places),
                         low_half);
    const __m256i unit =
        _mm256_and_si256(_mm256_permutevar8x32_epi32(
                             _mm256_load_si256(reinterpret_cast<const __m256i *>(units)), places),
                         low_half);
    const __m256i to_eight = _mm256_permutevar8x32_epi32(
        _mm256_load_si256(reinterpret_cast<const __m256i *>(to_eights)), places);

    // The float times 10^-k in units of 2^-32, and half its interval.
    const __m256i c = _mm256_or_si256(_mm256_and_si256(magnitude, _mm256_set1_epi64x(0x7FFFFF)),
                                      _mm256_set1_epi64x(0x800000));
    const __m256i shift =
        _mm256_sub_epi64(_mm256_add_epi64(biased, places), _mm256_set1_epi64x(118));
    const __m256i scaled = _mm256_sllv_epi64(_mm256_mul_epu32(c, five), shift);
    const __m256i half = _mm256_sllv_epi64(five, _mm256_sub_epi64(shift, one));

    // The nearest multiple of 10^k, half to even, and of 10^(k+1).
    const __m256i s = _mm256_srli_epi64(scaled, 32);
    const __m256i nearest =
        _mm256_srli_epi64(_mm256_add_epi64(_mm256_add_epi64(scaled, _mm256_set1_epi64x(0x7FFFFFFF)),
                                           _mm256_and_si256(s, one)),
                          32);
    const __m256i tenths =
        _mm256_srli_epi64(_mm256_mul_epu32(_mm256_add_epi64(s, _mm256_set1_epi64x(5)),
                                           _mm256_set1_epi64x(0xCCCCCCCD)),
                          35);
    const __m256i ten =
        _mm256_add_epi64(_mm256_slli_epi64(tenths, 3), _mm256_slli_epi64(tenths, 1));
    const __m256i off = _mm256_sub_epi64(scaled, _mm256_slli_epi64(ten, 32));
    const __m256i below = _mm256_cmpgt_epi64(zero, off);
    const __m256i distance = _mm256_sub_epi64(_mm256_xor_si256(off, below), below);
    const __m256i reach = _mm256_sub_epi64(half, _mm256_and_si256(c, one));
    const __m256i ten_out = _mm256_cmpgt_epi64(distance, reach);
    const __m256i decimal = _mm256_blendv_epi8(ten, nearest, ten_out);

    // The whole part and the fraction, which must lie strictly between 0
    // and one whole.
    const __m256i whole = _mm256_srlv_epi64(c, d);
    const __m256i fraction = _mm256_sub_epi64(decimal, _mm256_mul_epu32(whole, unit));
    const __m256i split = _mm256_and_si256(
        fixed_way,
        _mm256_and_si256(_mm256_cmpgt_epi64(fraction, zero), _mm256_cmpgt_epi64(unit, fraction)));
    const __m256i eighths = _mm256_mul_epu32(fraction, to_eight);

    // The entry of the sign and whole part, for whole parts below 1000.
    const __m256i short_whole = _mm256_cmpgt_epi64(_mm256_set1_epi64x(1000), whole);
    const __m256i entry = _mm256_add_epi64(
        whole, _mm256_mul_epu32(_mm256_srli_epi64(bits, 31), _mm256_set1_epi64x(1000)));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(splits.digits + at), eighths);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(splits.head + at),
                        _mm256_blendv_epi8(low_half, entry, _mm256_and_si256(split, short_whole)));
}

// The digits of four fractions left by split_four, as eight_digit_value_pair
// splits them, and their lengths.  A separate pass: each pass is a chain of dependent steps,
// and two shorter chains let the processor overlap more of them.
[[gnu::target("avx2"), gnu::always_inline]] inline void digits_of_four(float_splits &splits,
                                                                       int32_t at) {
    auto *lanes = reinterpret_cast<__m256i *>(splits.digits + at);
    const __m256i eighths = _mm256_loadu_si256(lanes);
    const __m256i upper =
        _mm256_srli_epi64(_mm256_mul_epu32(eighths, _mm256_set1_epi64x(0xD1B71759)), 45);
    const __m256i lower =
        _mm256_sub_epi32(eighths, _mm256_mul_epu32(upper, _mm256_set1_epi64x(10000)));
    const __m256i fours = _mm256_or_si256(upper, _mm256_slli_epi64(lower, 32));
    const __m256i hundreds =
        _mm256_srli_epi32(_mm256_mulhi_epu16(fours, _mm256_set1_epi32(5243)), 3);
    const __m256i twos = _mm256_or_si256(
        hundreds,
        _mm256_slli_epi32(
            _mm256_sub_epi32(fours, _mm256_mullo_epi16(hundreds, _mm256_set1_epi32(100))), 16));
    const __m256i tens = _mm256_mulhi_epu16(twos, _mm256_set1_epi16(6554));
    const __m256i ones = _mm256_sub_epi16(twos, _mm256_mullo_epi16(tens, _mm256_set1_epi16(10)));
    const __m256i digits = _mm256_or_si256(tens, _mm256_slli_epi16(ones, 8));
    _mm256_storeu_si256(lanes, digits);
    // The length: the digits that are not 0 marked 0xFF, each mark spread
    // to every digit before it, and the marked digits counted.
    __m256i marks =
        _mm256_xor_si256(_mm256_cmpeq_epi8(digits, _mm256_setzero_si256()), _mm256_set1_epi8(-1));
    marks = _mm256_or_si256(marks, _mm256_srli_epi64(marks, 8));
    marks = _mm256_or_si256(marks, _mm256_srli_epi64(marks, 16));
    marks = _mm256_or_si256(marks, _mm256_srli_epi64(marks, 32));
    const __m256i length =
        _mm256_sad_epu8(_mm256_and_si256(marks, _mm256_set1_epi8(1)), _mm256_setzero_si256());
    auto *heads = reinterpret_cast<__m256i *>(splits.head + at);
    _mm256_storeu_si256(heads,
                        _mm256_or_si256(_mm256_loadu_si256(heads), _mm256_slli_epi64(length, 32)));
}

}  // namespace

bool has_avx2_splits() { return __builtin_cpu_supports("avx2"); }

[[gnu::target("avx2")]] void split_floats_avx2(const void *values, int32_t count,
                                               float_splits &splits) {
    const auto *bytes = static_cast<const unsigned char *>(values);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) split_four(bytes + 4 * size_t(i), splits, i);
    if (i < count) {
        unsigned char rest[16] = {};
        std::memcpy(rest, bytes + 4 * size_t(i), 4 * size_t(count - i));
        split_four(rest, splits, i);
    }
    for (int32_t j = 0; j < count; j += 4) digits_of_four(splits, j);
}

#else

bool has_avx2_splits() { return false; }

void split_floats_avx2(const void *values, int32_t count, float_splits &splits) {
    split_floats_portable(values, count, splits);
}

#endif

}  // namespace detail

void split_floats(const void *values, int32_t count, float_splits &splits) {
    static const auto way =
        detail::has_avx2_splits() ? detail::split_floats_avx2 : detail::split_floats_portable;
    way(values, count, splits);
}

}  // namespace dump
