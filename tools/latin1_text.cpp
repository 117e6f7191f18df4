/*
 * Turns one line of UTF-8 into ISO 8859-1, or tells which character prevents it. utf8_to_latin1
 * walks the line a character at a time; decode gives it the code point and the length in bytes,
 * and a length of 0 ends the walk with a message. Code points up to 0xFF are their own ISO 8859-1
 * bytes, so no table is needed.
 */
#include "latin1_text.h"

#include <cstdint>
#include <cstdio>

namespace vpfbuild {

namespace {

// The code point that starts at line[at] and the bytes it takes; 0 bytes
// when they are not UTF-8 (a stray continuation byte, a sequence cut
// short, an overlong form or a surrogate).
struct decoded {
    uint32_t code_point = 0;
    size_t length = 0;
};

decoded decode(std::string_view line, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(line[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    const size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                          : lead >= 0xE0                 ? 3
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                                                         : 0;
    if (length == 0 || at + length > line.size()) return {};
    // Keeps the lead byte's payload bits: for C3 A9 the mask is 0x7F >> 2 = 0x1F, leaving 3, and
    // the loop makes 3 << 6 | 0x29 = 0xE9.
    uint32_t code_point = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {};
        code_point = code_point << 6 | (byte(at + i) & 0x3F);
    }
    // Indexed by length; a smaller value is an overlong form, as E0 80 80, which decodes to 0.
    constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code_point < smallest[length] || code_point > 0x10FFFF ||
        (code_point >= 0xD800 && code_point <= 0xDFFF))
        return {};
    return {code_point, length};
}

std::string character_name(std::string_view bytes, uint32_t code_point) {
    char number[16];
    std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(code_point));
    std::string name(1, '\'');
    name.append(bytes).append("' (").append(number).append(")");
    return name;
}

}  // namespace

std::optional<encoding_problem> utf8_to_latin1(std::string_view line, std::string &latin1) {
    // Lets a caller reuse one string from line to line. After a problem it holds the characters
    // before it.
    latin1.clear();
    latin1.reserve(line.size());
    size_t column = 1;
    // at counts bytes and column counts characters: after two letters of two bytes each, at is 4
    // and column is 3.
    for (size_t at = 0; at < line.size(); ++column) {
        const decoded next = decode(line, at);
        if (next.length == 0) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(line[at]));
            return encoding_problem{column, std::string("byte ") + byte + " is not UTF-8"};
        }
        if (next.code_point > 0xFF) {
            return encoding_problem{
                column, character_name(line.substr(at, next.length), next.code_point) +
                            " is not in ISO 8859-1, which tables store; --raw stores the bytes as "
                            "they are"};
        }
        latin1 += static_cast<char>(next.code_point);
        at += next.length;
    }
    return std::nullopt;
}

}  // namespace vpfbuild
