// The short fixed form of many floats at once: coordinates come in long
// runs of floats from 1 to 2^24, and for each the work up to the digits
// (the shortest decimal's choice, the whole part, the fraction's eight
// decimals and their length) is the same steps on other numbers.  Where
// the processor has AVX2 four floats take those steps together, in vector
// registers, while the floats split before them are laid out; elsewhere a
// run is split two floats at a time, then laid out.  Laying out stays one
// float at a time, since each has a length of its own.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dump/shortest_number.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define DUMP_AVX2_SPLITS 1
#define DUMP_AVX2 [[gnu::target("avx2")]]
#endif

namespace dump {

// What splitting gives for a run of up to most floats.  For the i-th,
// digits[i]: the digit values of its fraction's eight decimals
// (eight_digit_values); head[i]: in the low half twice its whole part, plus
// one for a negative float, and in the high half the fraction's length,
// the decimals up to the last that is not 0.  A float that does not take
// the short fixed form (put_fixed_float's own test) has the low half
// not_split and is written the general way.
struct float_splits {
    static constexpr int32_t most = 96;  // 32 positions of three axes
    static constexpr uint32_t not_split = 0xFFFFFFFFu;
    // Room for the four-float steps to run past the last float.
    uint64_t digits[most + 4];
    uint64_t head[most + 4];
};

// Splits count floats (at most float_splits::most) lying back to back from
// values, in the processor's byte order: four at a time where the
// processor has AVX2, else two.
void split_floats(const void *values, int32_t count, float_splits &splits);

namespace detail {

// Splits count floats (at most float_splits::most) lying back to back from
// values, in the processor's byte order, two at a time.
void split_floats_portable(const void *values, int32_t count, float_splits &splits);

// The same four at a time, where has_avx2_splits() says it can run.
bool has_avx2_splits();
void split_floats_avx2(const void *values, int32_t count, float_splits &splits);

// "ddd." and "-ddd.": the sign, the whole part below 1024 and the point
// of a float at entry twice its whole part, plus one for a negative; the
// characters in the low bytes of the word as it lies in memory, their
// count in the highest.
inline constexpr uint32_t short_wholes = 1024;
inline constexpr std::array<uint64_t, 2 *short_wholes> signed_whole_parts = [] {
    std::array<uint64_t, 2 * short_wholes> parts{};
    for (uint32_t entry = 0; entry < 2 * short_wholes; ++entry) {
        const uint32_t whole = entry / 2;
        unsigned char text[8] = {};
        uint32_t length = 0;
        if (entry % 2 != 0) text[length++] = '-';
        const uint32_t digits = whole < 10 ? 1 : whole < 100 ? 2 : whole < 1000 ? 3 : 4;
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

// A float with a whole part of 1024 or more, or one not split, which
// put(out, value) writes.
template <typename Put>
DUMP_OUT_OF_LINE char *put_rare_split(char *out, float value, uint32_t entry, uint64_t digits,
                                      Put put) {
    if (entry == float_splits::not_split) return put(out, value);
    *out = '-';
    return put_fixed_parts(out + (entry & 1), entry >> 1, digits);
}

#if defined(DUMP_AVX2_SPLITS)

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

alignas(32) inline constexpr uint32_t fives[8] = {power(5, 0), power(5, 1), power(5, 2),
                                                  power(5, 3), power(5, 4), power(5, 5),
                                                  power(5, 6), power(5, 7)};
alignas(32) inline constexpr uint32_t to_eights[8] = {power(10, 8), power(10, 7), power(10, 6),
                                                      power(10, 5), power(10, 4), power(10, 3),
                                                      power(10, 2), power(10, 1)};

// Floats at to at + 3 of the count lying from bytes, split into splits at
// at, their fractions in units of 10^-8 in place of their digits:
// exact_shortest_decimal and split_fixed step by step, in 64-bit lanes.
// Past count, the lanes split zeros.
DUMP_AVX2 DUMP_INLINE void split_four_avx2(const unsigned char *bytes, int32_t count,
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
// eight_digit_value_pair splits them, and their lengths.  A pass of its
// own: two shorter chains of dependent steps let the processor overlap
// more of them than one long one.
DUMP_AVX2 DUMP_INLINE void digits_of_four_avx2(float_splits &splits, int32_t at) {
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

#endif

}  // namespace detail

// The i-th float of a split run, as put_plain_number or put_json_number
// (put) writes it.  Writes up to 16 bytes from out.
template <typename Put>
DUMP_INLINE char *put_split_float(char *out, float value, const float_splits &splits, int32_t i,
                                  Put put) {
    const uint64_t head = splits.head[i];
    const auto entry = uint32_t(head);
    if (entry >= 2 * detail::short_wholes) [[unlikely]]
        return detail::put_rare_split(out, value, entry, splits.digits[i], put);
    const uint64_t part = detail::signed_whole_parts[entry];
    std::memcpy(out, &part, 8);
    out += detail::head_length(part);
    detail::put_digit_word(out, splits.digits[i] | detail::ascii_zeros);
    return out + (head >> 32);
}

}  // namespace dump
