#include "numbers/float_split.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(NUMBERS_NO_VECTOR)
#include <immintrin.h>
#define NUMBERS_AVX2_SPLITS 1
#define NUMBERS_AVX2 [[gnu::target("avx2")]]
#endif

namespace numbers::detail {

void split_floats_portable(const void *values, int32_t count, float_splits &splits) {
    const auto *bytes = static_cast<const unsigned char *>(values);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t bits;
        std::memcpy(&bits, bytes + 4 * size_t(i), 4);
        fixed_decimal parts = {};
        const bool split = takes_fixed_way(bits) && split_fixed(bits & 0x7FFFFFFFu, parts);
        const uint64_t digits = eight_digit_values(parts.eighths);
        splits.digits[i] = digits;
        splits.head[i] = split ? whole_entry(parts.whole, bits >> 31) |
                                     uint64_t(significant_length(digits)) << 32
                               : float_splits::not_split;
    }
}

#if defined(NUMBERS_AVX2_SPLITS)

namespace {

// From 1 to 2^24 a float is c * 2^-d, d = 150 - biased from 0 to 23, and
// split_fixed's scale has k = -ceil(d * log10(2)): the vector steps take
// those scales from d itself, with the powers of five and ten for -k from
// 0 to 7 looked up within a register.
constexpr uint32_t places_for(uint32_t d) { return (d * 1233 + 4095) >> 12; }

constexpr uint32_t power(uint32_t base, uint32_t exponent) {
    uint32_t result = 1;
    for (uint32_t i = 0; i < exponent; ++i) result *= base;
    return result;
}

alignas(32) constexpr uint32_t fives[8] = {power(5, 0), power(5, 1), power(5, 2), power(5, 3),
                                           power(5, 4), power(5, 5), power(5, 6), power(5, 7)};
alignas(32) constexpr uint32_t to_eights[8] = {power(10, 8), power(10, 7), power(10, 6),
                                               power(10, 5), power(10, 4), power(10, 3),
                                               power(10, 2), power(10, 1)};

// Floats at to at + 3 of the count lying from bytes, split into splits at
// at, their fractions in units of 10^-8 in place of their digits:
// exact_shortest_decimal and split_fixed step by step, in 64-bit lanes.
// Past count, the lanes split zeros.
NUMBERS_AVX2 NUMBERS_INLINE void split_four_avx2(const unsigned char *bytes, int32_t count,
                                                 float_splits &splits, int32_t at) {
    // The last floats by a masked load, which reads nothing past them.
    alignas(16) static constexpr int32_t lanes_in[8] = {-1, -1, -1, -1, 0, 0, 0, 0};
    const auto *start = reinterpret_cast<const int *>(bytes + 4 * size_t(at));
    const __m128i stored =
        at + 4 <= count
            ? _mm_loadu_si128(reinterpret_cast<const __m128i *>(start))
            : _mm_maskload_epi32(
                  start,
                  _mm_loadu_si128(reinterpret_cast<const __m128i *>(lanes_in + 4 - (count - at))));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi64x(1);
    const __m256i bits = _mm256_cvtepu32_epi64(stored);
    const __m256i magnitude = _mm256_and_si256(bits, _mm256_set1_epi64x(0x7FFFFFFF));
    const __m256i biased = _mm256_srli_epi64(magnitude, 23);
    const __m256i d = _mm256_sub_epi64(_mm256_set1_epi64x(150), biased);
    const __m256i fixed_way = _mm256_andnot_si256(_mm256_cmpgt_epi64(zero, d),
                                                  _mm256_cmpgt_epi64(_mm256_set1_epi64x(24), d));
    const __m256i places = _mm256_srli_epi64(
        _mm256_add_epi64(_mm256_mul_epu32(d, _mm256_set1_epi64x(1233)), _mm256_set1_epi64x(4095)),
        12);
    // The permutation fills the high halves with the first entries.
    const __m256i five =
        _mm256_and_si256(_mm256_permutevar8x32_epi32(
                             _mm256_load_si256(reinterpret_cast<const __m256i *>(fives)), places),
                         _mm256_set1_epi64x(0xFFFFFFFF));
    const __m256i unit = _mm256_sllv_epi64(five, places);  // 10^-k = 5^-k * 2^-k
    const __m256i to_eight = _mm256_permutevar8x32_epi32(
        _mm256_load_si256(reinterpret_cast<const __m256i *>(to_eights)), places);

    // The float times 10^-k in units of 2^-32, and half its interval.
    const __m256i c = _mm256_or_si256(_mm256_and_si256(magnitude, _mm256_set1_epi64x(0x7FFFFF)),
                                      _mm256_set1_epi64x(0x800000));
    const __m256i shift =
        _mm256_sub_epi64(_mm256_add_epi64(biased, places), _mm256_set1_epi64x(118));
    const __m256i scaled = _mm256_sllv_epi64(_mm256_mul_epu32(c, five), shift);
    const __m256i half = _mm256_sllv_epi64(five, _mm256_sub_epi64(shift, one));

    // The nearest multiple of 10^k, half to even, and of 10^(k+1); the
    // latter when it lies within the interval.
    const __m256i s = _mm256_srli_epi64(scaled, 32);
    const __m256i nearest =
        _mm256_srli_epi64(_mm256_add_epi64(_mm256_add_epi64(scaled, _mm256_set1_epi64x(0x7FFFFFFF)),
                                           _mm256_and_si256(s, one)),
                          32);
    const __m256i tenths =
        _mm256_srli_epi64(_mm256_mul_epu32(_mm256_add_epi64(s, _mm256_set1_epi64x(5)),
                                           _mm256_set1_epi64x(0xCCCCCCCD)),
                          35);
    const __m256i ten = _mm256_mul_epu32(tenths, _mm256_set1_epi64x(10));
    const __m256i off = _mm256_sub_epi64(scaled, _mm256_slli_epi64(ten, 32));
    const __m256i below = _mm256_cmpgt_epi64(zero, off);
    const __m256i distance = _mm256_sub_epi64(_mm256_xor_si256(off, below), below);
    const __m256i reach = _mm256_sub_epi64(half, _mm256_and_si256(c, one));
    const __m256i decimal = _mm256_blendv_epi8(ten, nearest, _mm256_cmpgt_epi64(distance, reach));

    // The whole part and the fraction, which must lie strictly between 0
    // and one whole.
    const __m256i whole = _mm256_srlv_epi64(c, d);
    const __m256i fraction = _mm256_sub_epi64(decimal, _mm256_mul_epu32(whole, unit));
    const __m256i split = _mm256_and_si256(
        fixed_way,
        _mm256_and_si256(_mm256_cmpgt_epi64(fraction, zero), _mm256_cmpgt_epi64(unit, fraction)));
    const __m256i eighths = _mm256_mul_epu32(fraction, to_eight);
    const __m256i entry = _mm256_or_si256(_mm256_slli_epi64(whole, 1), _mm256_srli_epi64(bits, 31));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(splits.digits + at), eighths);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i *>(splits.head + at),
        _mm256_blendv_epi8(_mm256_set1_epi64x(float_splits::not_split), entry, split));
}

// The digits of four fractions left by split_four_avx2, as
// eight_digit_values splits each, and their lengths.  A pass of its
// own: two shorter chains of dependent steps let the processor overlap
// more of them than one long one.
NUMBERS_AVX2 NUMBERS_INLINE void digits_of_four_avx2(float_splits &splits, int32_t at) {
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

    // The length: each digit that is not 0 marked 1, each mark spread to
    // every digit before it, and the marks counted.
    __m256i marks = _mm256_min_epu8(digits, _mm256_set1_epi8(1));
    marks = _mm256_or_si256(marks, _mm256_srli_epi64(marks, 8));
    marks = _mm256_or_si256(marks, _mm256_srli_epi64(marks, 16));
    marks = _mm256_or_si256(marks, _mm256_srli_epi64(marks, 32));
    const __m256i length = _mm256_sad_epu8(marks, _mm256_setzero_si256());
    auto *heads = reinterpret_cast<__m256i *>(splits.head + at);
    _mm256_storeu_si256(heads,
                        _mm256_or_si256(_mm256_loadu_si256(heads), _mm256_slli_epi64(length, 32)));
}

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

bool has_vector_splits() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

NUMBERS_AVX2 void split_floats_vector(const void *values, int32_t count, float_splits &splits) {
    const auto *bytes = static_cast<const unsigned char *>(values);
    for (int32_t i = 0; i < count; i += 4) split_four_avx2(bytes, count, splits, i);
    for (int32_t i = 0; i < count; i += 4) digits_of_four_avx2(splits, i);
}

#else

bool has_vector_splits() { return false; }

void split_floats_vector(const void *values, int32_t count, float_splits &splits) {
    split_floats_portable(values, count, splits);
}

#endif

void split_floats(const void *values, int32_t count, float_splits &splits) {
    static const auto way = has_vector_splits() ? split_floats_vector : split_floats_portable;
    way(values, count, splits);
}

}  // namespace numbers::detail
