// Bytes read as ISO 8859-1, written as UTF-8: each byte is the code point
// of the same number, so the conversion loses nothing and needs no table.
#pragma once

#include <cstddef>

namespace dump {

// Room the UTF-8 form of n bytes may take.
constexpr size_t utf8_room(size_t n) { return 2 * n; }

// Writes byte as UTF-8 at out; returns the end.
inline char *put_latin1_as_utf8(char *out, unsigned char byte) {
    if (byte < 0x80) {
        *out++ = char(byte);
    } else {
        *out++ = char(0xC0 | (byte >> 6));
        *out++ = char(0x80 | (byte & 0x3F));
    }
    return out;
}

}  // namespace dump
