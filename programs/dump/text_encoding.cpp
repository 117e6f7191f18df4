/*
 * Turns raw bytes into JSON strings, CSV fields, quoted text or plain UTF-8. Each format has its
 * own escapes, and bytes that need none go through put_byte, where byte_form decides whether those
 * from 0x80 up are kept or converted from Latin-1. Functions that take an output send the text
 * through its buffer in pieces, while those that return a string allocate for the worst case and
 * then shrink.
 */
#include "dump/text_encoding.h"

#include <algorithm>
#include <cstring>

#include "dump/latin1.h"

namespace dump {

namespace {

// Long texts go through the buffer in pieces, each with room for its
// longest form: six bytes a byte (\u00XX).
constexpr size_t piece = 4096;
// The largest request is 6 * 4096 = 24576 bytes, plus two for the quotes. Raising piece or the
// room per byte must keep within the output's capacity.
static_assert(6 * piece + 2 <= output::capacity);

constexpr char hex_digits[] = "0123456789ABCDEF";

// room_per_byte must be at least the longest form encode can write for one byte, since nothing
// checks it while writing. 10000 bytes go out as pieces of 4096, 4096 and 1808, and only what was
// really written is committed.
template <typename Encode>
void encode_in_pieces(output &out, std::string_view bytes, size_t room_per_byte, Encode encode) {
    while (!bytes.empty()) {
        const std::string_view part = bytes.substr(0, piece);
        bytes.remove_prefix(part.size());
        char *at = out.reserve(room_per_byte * part.size());
        for (const char c : part) at = encode(at, static_cast<unsigned char>(c));
        out.commit_to(at);
    }
}

char *put_byte(char *at, unsigned char c, byte_form form) {
    // ASCII is the same in Latin-1 and UTF-8. In the converted form 0xE9 becomes the two bytes
    // 0xC3 0xA9.
    if (c < 0x80 || form == byte_form::raw) {
        *at = char(c);
        return at + 1;
    }
    return put_latin1_as_utf8(at, c);
}

char *put_json_byte(char *at, unsigned char c, byte_form form) {
    switch (c) {
        case '"': return numbers::put_text(at, "\\\"");
        case '\\': return numbers::put_text(at, "\\\\");
        case '\n': return numbers::put_text(at, "\\n");
        case '\r': return numbers::put_text(at, "\\r");
        case '\t': return numbers::put_text(at, "\\t");
        case '\b': return numbers::put_text(at, "\\b");
        case '\f': return numbers::put_text(at, "\\f");
        default: break;
    }
    if (c < 0x20) {
        at = numbers::put_text(at, "\\u00");
        *at++ = hex_digits[c >> 4];
        *at++ = hex_digits[c & 0xF];
        return at;
    }
    return put_byte(at, c, form);
}

// Differs from the JSON form in its \xNN escapes, which also cover 0x7F, \b and \f: a backspace is
// written as \x08.
char *put_quoted_byte(char *at, unsigned char c, byte_form form) {
    switch (c) {
        case '"': return numbers::put_text(at, "\\\"");
        case '\\': return numbers::put_text(at, "\\\\");
        case '\n': return numbers::put_text(at, "\\n");
        case '\r': return numbers::put_text(at, "\\r");
        case '\t': return numbers::put_text(at, "\\t");
        default: break;
    }
    if (c < 0x20 || c == 0x7F) {
        at = numbers::put_text(at, "\\x");
        *at++ = hex_digits[c >> 4];
        *at++ = hex_digits[c & 0xF];
        return at;
    }
    return put_byte(at, c, form);
}

// A field needs quotes only if it holds the separator, a quote or a line break.
bool needs_csv_quotes(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

}  // namespace

void json_string(output &out, std::string_view bytes, byte_form form) {
    out.character('"');
    encode_in_pieces(out, bytes, 6,
                     [&](char *at, unsigned char c) { return put_json_byte(at, c, form); });
    out.character('"');
}

std::string json_quoted(std::string_view bytes, byte_form form) {
    // Six bytes for each input byte plus the two quotes is the longest possible result; the resize
    // below cuts off the unused rest.
    std::string quoted(6 * bytes.size() + 2, '\0');
    char *at = quoted.data();
    *at++ = '"';
    for (const char c : bytes) at = put_json_byte(at, static_cast<unsigned char>(c), form);
    *at++ = '"';
    quoted.resize(size_t(at - quoted.data()));
    return quoted;
}

std::string utf8_text(std::string_view bytes, byte_form form) {
    // A byte takes two bytes at most, when it is converted from Latin-1.
    std::string text(2 * bytes.size(), '\0');
    char *at = text.data();
    for (const char c : bytes) at = put_byte(at, static_cast<unsigned char>(c), form);
    text.resize(size_t(at - text.data()));
    return text;
}

bool is_utf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte's top bits give the sequence length, and 0 marks a byte that cannot start
        // one. Latin-1 "ét" is 0xE9 0x74: 0xE9 announces three bytes where only two are left, so
        // the text is not UTF-8.
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII. The length test also keeps the
        // loop below within the text.
        if (length == 0 || (length == 2 && lead < 0xC2) || i + length > bytes.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) >> 6) != 0x2) return false;
        i += length;
    }
    return true;
}

byte_form form_of_path(std::string_view path) {
    // Converting a path that is UTF-8 already would encode it twice.
    return is_utf8(path) ? byte_form::raw : byte_form::utf8;
}

void csv_field(output &out, std::string_view bytes, byte_form form) {
    const bool quoted = needs_csv_quotes(bytes);
    if (quoted) out.character('"');
    encode_in_pieces(out, bytes, 2, [&](char *at, unsigned char c) {
        // A quote inside a field is doubled, so a"b becomes "a""b". Two bytes of room suffice, as
        // the quote itself adds just one more.
        if (c == '"') *at++ = '"';
        return put_byte(at, c, form);
    });
    if (quoted) out.character('"');
}

void quoted_text(output &out, std::string_view bytes, byte_form form) {
    out.character('"');
    // The longest form here is \xNN, four bytes.
    encode_in_pieces(out, bytes, 4,
                     [&](char *at, unsigned char c) { return put_quoted_byte(at, c, form); });
    out.character('"');
}

}  // namespace dump
