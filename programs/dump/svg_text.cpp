/*
 * Renders texts and numbers for the SVG writers. append_escaped takes a text one character at a
 * time: decode_utf8 reads it, markup characters become entities, and append_utf8 writes the rest.
 * Numbers go through std::to_chars, which ignores the locale, so no decimal comma can get in.
 * pixels only rounds and leaves the writing to append_tenths.
 */
#include "dump/svg_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace dump::svg {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD

// U+00E9 comes out as C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
void append_utf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// The character of the well-formed UTF-8 sequence at text's start and its
// length, or a length of 0 when the bytes there are no such sequence
// (overlong forms and surrogates included).
std::pair<char32_t, size_t> decode_utf8(std::string_view text) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    // The first byte is read unchecked, so text must not be empty.
    const unsigned char lead = byte(0);
    size_t length = 0;
    char32_t c = 0;
    char32_t least = 0;
    // C0 and C1 are left out because they could only lead overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        return {0, 0};
    }
    if (text.size() < length) return {0, 0};
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // The bytes E0 80 80 decode to 0, below the least of 0x800 for three bytes, and are refused as
    // overlong. A lead of F4 can still run past U+10FFFF.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 0};
    return {c, length};
}

bool allowed_in_xml(char32_t c) {
    if (c < 0x20) return c == '\t' || c == '\n' || c == '\r';
    return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

void append_escaped(std::string &out, std::string_view text) {
    while (!text.empty()) {
        const unsigned char first = static_cast<unsigned char>(text.front());
        char32_t c = first;
        size_t length = 1;
        // When decoding fails, c stays the byte's own value, which is its Latin-1 code point: E9
        // before a blank is written as C3 A9.
        if (first >= 0x80) {
            const auto [decoded, decoded_length] = decode_utf8(text);
            if (decoded_length > 0) c = decoded, length = decoded_length;
        }
        text.remove_prefix(length);
        // Here continue goes on with the while loop, so the character itself does not follow its
        // entity.
        switch (c) {
            case '&': out += "&amp;"; continue;
            case '<': out += "&lt;"; continue;
            case '>': out += "&gt;"; continue;
            case '"': out += "&quot;"; continue;
            case '\'': out += "&apos;"; continue;
            default: break;
        }
        if (allowed_in_xml(c))
            append_utf8(out, c);
        else
            out += replacement;
    }
}

std::string escaped(std::string_view text) {
    std::string out;
    append_escaped(out, text);
    return out;
}

std::string shortest(double value) {
    char digits[32];
    const auto narrow = static_cast<float>(value);
    // The float nearest to 0.1 is 0.10000000149011612 as a double; written as a float it is just
    // 0.1.
    const bool exact_float = std::isfinite(value) && double(narrow) == value;
    const std::to_chars_result result = exact_float
                                            ? std::to_chars(digits, digits + sizeof digits, narrow)
                                            : std::to_chars(digits, digits + sizeof digits, value);
    return std::string(digits, result.ptr);
}

void append_tenths(std::string &out, int64_t tenths) {
    char digits[24];
    char *at = digits;
    if (tenths < 0) *at++ = '-';
    // Negated as unsigned, so that INT64_MIN has a magnitude too. The sign is written separately
    // because -5 has a whole part of 0, which could not carry it.
    const uint64_t magnitude = tenths < 0 ? uint64_t(0) - uint64_t(tenths) : uint64_t(tenths);
    at = std::to_chars(at, digits + sizeof digits, magnitude / 10).ptr;
    if (magnitude % 10 != 0) {
        *at++ = '.';
        *at++ = char('0' + magnitude % 10);
    }
    out.append(digits, at);
}

std::string pixels(double value) {
    std::string out;
    // Halves round away from zero: 12.25 becomes 123 tenths, written "12.3".
    append_tenths(out, std::llround(value * 10));
    return out;
}

}  // namespace dump::svg
