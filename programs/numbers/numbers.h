// Numbers as text, written straight into a buffer: the one interface of
// the numbers library.  Pure functions of their values, with no state and
// no output of their own.
//
// - to_decimal: a float's shortest decimal, digits and a power of ten;
// - put_shortest: a float or double in its shortest form, the decimal laid
//   out as std::to_chars writes it without a format ("49.39" for the float
//   nearest 49.39), NaN and the infinities as the style says;
// - put_run: a run of numbers in groups (a position's axes) with the marks
//   around them, each number as put_shortest writes it: the entry for
//   coordinates, which splits runs of floats the fastest way the processor
//   has;
// - put_integer: a 32-bit integer in decimal;
// - put_printf_fixed: "%f" of a float widened to double, byte for byte.
//
// Each may write past the end it returns, within the room its comment
// names.  How digits are chosen (decimal.h, float_split.h) is kept apart
// from how they are laid out (layout.h).
#pragma once

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>

#include "numbers/decimal.h"
#include "numbers/digits.h"
#include "numbers/float_split.h"
#include "numbers/layout.h"
#include "numbers/printf_fixed.h"

namespace numbers {

// Room any one number of put_shortest or put_integer takes, "null",
// "-inf" and "-2.2250738585072014e-308" included.
inline constexpr size_t number_room = 32;

// How numbers that are not finite are written: "nan", "inf" and "-inf" in
// the plain forms (the text format, CSV, WKT), null in JSON, which has no
// such numbers.
enum class style { plain, json };

// A decimal digits * 10^exponent, digits without trailing zeros.
struct decimal {
    uint32_t digits;
    int exponent;
};

// The shortest decimal that reads back to a finite float's magnitude; 0
// for either zero.
inline decimal to_decimal(float value) {
    const uint32_t magnitude_bits = std::bit_cast<uint32_t>(value) & 0x7FFFFFFFu;
    if (magnitude_bits == 0) return {0, 0};
    const detail::trimmed_decimal shortest =
        detail::trimmed(detail::shortest_decimal(magnitude_bits));
    return {shortest.digits, shortest.exponent};
}

namespace detail {

// Everything but the floats of the short fixed way, out of line, so that
// those reach it by a jump.
template <style s, typename Number>
NUMBERS_OUT_OF_LINE char *put_other_number(char *out, Number value) {
    if constexpr (s == style::json) {
        if (!std::isfinite(value)) return put_text(out, "null");
    } else {
        if (std::isnan(value)) return put_text(out, "nan");
        if (std::isinf(value)) return put_text(out, value < 0 ? "-inf" : "inf");
    }
    if constexpr (std::is_same_v<Number, float>) {
        return put_any_signed_float(out, std::bit_cast<uint32_t>(value));
    } else {
        return std::to_chars(out, out + number_room, value).ptr;
    }
}

}  // namespace detail

// A float or a double in its shortest form; at most number_room bytes.
template <style s, typename Number>
char *put_shortest(char *out, Number value) {
    static_assert(std::is_same_v<Number, float> || std::is_same_v<Number, double>);
    if constexpr (std::is_same_v<Number, float>) {
        const uint32_t bits = std::bit_cast<uint32_t>(value);
        if (detail::takes_fixed_way(bits)) return detail::put_fixed_float(out, bits);
    }
    return detail::put_other_number<s>(out, value);
}

// Room one integer takes: "-2147483648".
inline constexpr size_t integer_room = 11;

// A 32-bit integer in decimal, as "%ld" writes it.  Integers of up to
// eight digits, nearly all in tables: one word of digits with its leading
// zeros shifted out, in place of a division a digit pair.  Touches at most
// integer_room bytes.
inline char *put_integer(char *out, int32_t value) {
    *out = '-';
    out += uint32_t(value) >> 31;
    const uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
    if (magnitude >= 100000000) return detail::put_unsigned(out, magnitude);
    const uint64_t digits = detail::eight_digit_values(magnitude);
    // The lowest byte that is not a leading zero; the last digit of 0 is.
    const unsigned zeros = unsigned(std::countr_zero(digits | uint64_t(1) << 56)) & 56u;
    detail::put_digit_word(out, digits >> zeros | detail::ascii_zeros);
    return out + 8 - zeros / 8;
}

// The marks of a run: a Form names its numbers' type and how many make a
// group, and the texts that go around them,
//
//     struct form {
//         using number = float;                  // or double
//         static constexpr int group = 2;        // numbers a group
//         static constexpr std::string_view open = "[", inner = ",", close = "]",
//                                           between = ",";
//     };
//
// each group written as open, its numbers with inner between them, close;
// between comes between groups.

// Room one group takes, the between before it included.
template <typename Form>
inline constexpr size_t group_room =
    Form::group *number_room + Form::open.size() +
    (Form::group - 1) * Form::inner.size() + Form::close.size() + Form::between.size();

namespace detail {

template <style s>
inline constexpr auto shortest = [](char *at, auto value) { return put_shortest<s>(at, value); };

// One group, its k-th number written by put(at, k).
template <typename Form, typename Put, size_t... k>
NUMBERS_INLINE char *put_group(char *out, Put put, std::index_sequence<k...>) {
    out = put_text(out, Form::open);
    ((out = put(k == 0 ? out : put_text(out, Form::inner), int32_t(k))), ...);
    return put_text(out, Form::close);
}

template <typename Form, typename Put>
NUMBERS_INLINE char *put_group(char *out, Put put) {
    return put_group<Form>(out, put, std::make_index_sequence<size_t(Form::group)>());
}

template <typename Number>
Number number_at(const unsigned char *bytes, size_t i) {
    Number value;
    std::memcpy(&value, bytes + i * sizeof value, sizeof value);
    return value;
}

// The count groups (at least one) from group from on of a run of floats,
// split first, between between them.
template <style s, typename Form>
char *put_split_groups(char *out, const unsigned char *bytes, int32_t from, int32_t count) {
    constexpr int32_t group = Form::group;
    const size_t offset = size_t(from) * group;
    float_splits splits;
    split_floats(bytes + sizeof(float) * offset, count * group, splits);
    const auto put_one = [&](char *at, int32_t j) {
        return put_group<Form>(at, [&](char *to, int32_t k) {
            const int32_t i = j * group + k;
            const auto value = number_at<float>(bytes, offset + size_t(i));
            return put_split_float(to, value, splits, i, shortest<s>);
        });
    };
    out = put_one(out, 0);
    for (int32_t j = 1; j < count; ++j) out = put_one(put_text(out, Form::between), j);
    return out;
}

}  // namespace detail

// groups groups of numbers lying back to back from values; between comes
// before the first too when the run does not begin a list (first false).
// At most groups * group_room<Form> bytes, and 16 past them.
template <style s, typename Form>
char *put_run(char *out, const typename Form::number *values, int32_t groups, bool first) {
    using number = typename Form::number;
    const auto *bytes = reinterpret_cast<const unsigned char *>(values);
    if constexpr (std::is_same_v<number, float>) {
        constexpr int32_t per_split = detail::float_splits::most / Form::group;
        for (int32_t done = 0; done < groups;) {
            const int32_t count = std::min(groups - done, per_split);
            if (done > 0 || !first) out = put_text(out, Form::between);
            out = detail::put_split_groups<s, Form>(out, bytes, done, count);
            done += count;
        }
    } else {
        for (int32_t j = 0; j < groups; ++j) {
            if (j > 0 || !first) out = put_text(out, Form::between);
            out = detail::put_group<Form>(out, [&](char *to, int32_t k) {
                const size_t i = size_t(j) * Form::group + size_t(k);
                return put_shortest<s>(to, detail::number_at<number>(bytes, i));
            });
        }
    }
    return out;
}

// Room one "%f" conversion may touch: "%f" of -FLT_MAX (39 integer digits,
// the point and six decimals) with one byte to spare.
inline constexpr size_t printf_fixed_room = 48;

// "%f" of a float widened to double, as glibc prints it, "-nan" and
// "-0.000000" included; returns the end of what was written.
inline char *put_printf_fixed(char *out, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t magnitude_bits = bits & 0x7FFFFFFFu;
    const double magnitude = std::bit_cast<float>(magnitude_bits);
    if (magnitude_bits >= detail::below_thousand) [[unlikely]] {
        if (magnitude_bits >= detail::below_two_to_43) return detail::put_rare_fixed(out, bits);
        *out = '-';
        out += bits >> 31;
        return detail::put_large_fixed(out, detail::round_half_even(magnitude * 1e6));
    }
    return detail::put_small_fixed(out, bits >> 31,
                                   uint32_t(detail::round_half_even(magnitude * 1e6)));
}

}  // namespace numbers
