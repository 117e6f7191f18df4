// Item readers of the header text.  Every scan is bounded by the text's
// end, so an unterminated quote, or a comment, backslash or tab as the last
// character, ends the item there instead of running past the buffer.
#include "header_tokens.h"

#include <algorithm>
#include <cstring>

namespace vpf {

namespace {

constexpr bool is_blank(char c) { return c == ' ' || c == '\t'; }

constexpr bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

size_t skip_blanks(std::string_view text, size_t at) {
    while (at < text.size() && is_blank(text[at])) ++at;
    return at;
}

// A comment ends at a backslash or ':', which goes with it.
size_t skip_comment(std::string_view text, size_t at) {
    const size_t end = text.find_first_of("\\:", at + 1);
    return end == std::string_view::npos ? text.size() : end + 1;
}

// Inside quotes a backslash or a tab lets the next character through as it
// is, a quote included.  Returns where the copy stopped: on the closing
// quote, or at the end of the text.
template <typename Sink>
size_t copy_quoted(std::string_view text, size_t at, Sink &&put) {
    while (at < text.size() && text[at] != '"') {
        if ((text[at] == '\\' || text[at] == '\t') && ++at == text.size()) break;
        put(text[at++]);
    }
    return at;
}

// Unquoted, a tab lets the next character through, even the delimiter; a
// backslash only matters before a line end, which it keeps in the item.
template <typename Sink>
size_t copy_plain(std::string_view text, size_t at, char delimiter, Sink &&put) {
    while (at < text.size() && text[at] != delimiter) {
        const char c = text[at++];
        if (c == '\t') {
            if (at == text.size()) break;
            put(text[at++]);
        } else if (c == '\\' && at < text.size() && text[at] == '\n') {
            put(text[at++]);
        } else {
            put(c);
        }
    }
    return at;
}

}  // namespace

scratch_block<char> next_token(std::string_view text, size_t &position, char delimiter) {
    size_t measured = position;
    const size_t length = scan_token(text, measured, delimiter, nullptr);
    scratch_block<char> item(static_cast<char *>(table_module::alloc_or_exit(int32_t(length + 1))));
    scan_token(text, position, delimiter, item.get());
    item.get()[length] = '\0';
    return item;
}

size_t scan_token(std::string_view text, size_t &position, char delimiter, char *out) {
    size_t at = skip_blanks(text, std::min(position, text.size()));
    if (at < text.size() && text[at] == '#') at = skip_comment(text, at);

    size_t length = 0;
    auto put = [&length, out](char c) {
        if (out != nullptr) out[length] = c;
        ++length;
    };
    if (at < text.size() && text[at] == '"') {
        const size_t stop = copy_quoted(text, at + 1, put);
        // The delimiter follows the closing quote directly.
        position = std::min(stop + 2, text.size());
        return length;
    }
    // A ':' ends the whole definition; it stays for the caller to see.
    if (at < text.size() && text[at] == ':') return 0;

    const size_t stop = copy_plain(text, at, delimiter, put);
    position = std::min(stop + 1, text.size());
    return length;
}

scratch_block<char> next_item(std::string_view text, size_t &position, char delimiter) {
    scratch_block<char> item = next_token(text, position, delimiter);
    if (std::strcmp(item.get(), "-") == 0) item.get()[0] = '\0';
    return item;
}

char next_letter(std::string_view text, size_t &position) {
    const size_t at = skip_blanks(text, std::min(position, text.size()));
    if (at == text.size()) {
        position = at;
        return '\0';
    }
    position = std::min(at + 2, text.size());
    return text[at];
}

std::optional<int32_t> next_count(std::string_view text, size_t &position) {
    const scratch_block<char> item = next_token(text, position, ',');
    return count_of(item.get());
}

std::optional<int32_t> count_of(std::string_view digits) {
    // The item as a string: its characters up to a NUL.
    digits = digits.substr(0, std::min(digits.find('\0'), digits.size()));
    if (digits.find('*') != std::string_view::npos) return -1;

    while (!digits.empty() && is_space(digits.front())) digits.remove_prefix(1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
        digits.remove_prefix(1);

    // One past INT32_MAX is the magnitude of INT32_MIN.
    constexpr int64_t largest_magnitude = int64_t(INT32_MAX) + 1;
    int64_t magnitude = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') break;
        magnitude = magnitude * 10 + (c - '0');
        if (magnitude > largest_magnitude) return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return std::nullopt;
    return int32_t(value);
}

}  // namespace vpf
