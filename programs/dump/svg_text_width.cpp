#include "dump/svg_text_width.h"

namespace dump::svg {

namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // U+2026

// Advance in ems, rounded up from those of DejaVu Sans, the sans-serif
// face of most systems, which is wider than Liberation Sans and Arial.
constexpr double advance(char c) {
    switch (c) {
        case ' ':
        case '.':
        case ',':
        case ':':
        case ';':
        case '\'':
        case '!':
        case '|':
        case 'i':
        case 'j':
        case 'l':
        case 'I':
        case 'J': return 0.34;
        case 'f':
        case 't':
        case 'r':
        case '-':
        case '/':
        case '\\':
        case '(':
        case ')':
        case '[':
        case ']':
        case '"': return 0.46;
        case 'm':
        case 'W': return 1.0;
        case 'w':
        case 'M':
        case '%':
        case '@': return 0.92;
        default: break;
    }
    if (c >= 'A' && c <= 'Z') return 0.8;
    return 0.66;
}

// The bytes of the character that starts text: a valid UTF-8 sequence, or
// one byte.
size_t character_length(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length > text.size()) return 1;
    for (size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 1;
    return length;
}

// Any character outside ASCII is taken as wide as a capital.
double character_advance(std::string_view character) {
    return character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80
               ? advance(character[0])
               : 0.8;
}

}  // namespace

double text_width(std::string_view text, double font_size) {
    double ems = 0;
    while (!text.empty()) {
        const size_t length = character_length(text);
        ems += character_advance(text.substr(0, length));
        text.remove_prefix(length);
    }
    return ems * font_size;
}

std::string fitted(std::string_view text, double width, double font_size) {
    if (text_width(text, font_size) <= width) return std::string(text);
    const double room = width - text_width(ellipsis, font_size);
    double used = 0;
    size_t kept = 0;
    while (kept < text.size()) {
        const size_t length = character_length(text.substr(kept));
        const double next = character_advance(text.substr(kept, length)) * font_size;
        if (used + next > room) break;
        used += next;
        kept += length;
    }
    if (room < 0) return "";
    return std::string(text.substr(0, kept)) + std::string(ellipsis);
}

}  // namespace dump::svg
