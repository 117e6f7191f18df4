#include "definition_text.h"

#include <optional>
#include <vector>

#include "latin1_text.h"

namespace vpfbuild {

namespace {

// The physical lines, a carriage return before each line end dropped.
std::vector<std::string> lines_of(std::string_view content) {
    std::vector<std::string> lines;
    while (!content.empty()) {
        const size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        content.remove_prefix(end + 1);
    }
    return lines;
}

std::string at(std::string_view path, size_t line, size_t column) {
    return std::string(path) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
}

constexpr bool is_order_letter(char c) { return c == 'L' || c == 'l' || c == 'M' || c == 'm'; }

constexpr bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A letter other than L or M before the first ';' is taken for the
// table's description by the parser, which then misses the ID column.
std::optional<std::string> order_letter_error(std::string_view first_line) {
    if (first_line.size() < 2 || first_line[1] != ';' || !is_letter(first_line[0]) ||
        is_order_letter(first_line[0]))
        return std::nullopt;
    return "unknown byte-order letter '" + std::string(1, first_line[0]) +
           "': a header definition begins with L (least significant byte first) or M (most "
           "significant byte first)";
}

// Where an item ends and the next begins.
constexpr bool is_delimiter(char c) { return c == ';' || c == ',' || c == '=' || c == ':'; }

// The parser takes a '#' at the start of an item for a comment that runs
// to the next ':' or backslash, and counts the columns as if every '#'
// began one: a '#' anywhere else in an item splits its column in two.
// Returns the line and column of the first such '#', 0 for none.
struct position {
    size_t line = 0;
    size_t column = 0;
};

position stray_comment_mark(const std::vector<std::string> &lines, size_t first) {
    bool item_start = true;
    bool in_comment = false;
    for (size_t n = first; n < lines.size(); ++n) {
        const std::string &line = lines[n];
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (in_comment) {
                in_comment = c != ':' && c != '\\';
                continue;
            }
            if (c == '\\') {
                ++i;  // the next character, or the line end, as it is
                item_start = false;
            } else if (c == '#') {
                if (!item_start) return {n + 1, i + 1};
                in_comment = true;
                item_start = false;
            } else if (is_delimiter(c)) {
                item_start = true;
            } else if (c != ' ') {
                item_start = false;
            }
        }
    }
    return {};
}

}  // namespace

std::string byte_order_mark_error(std::string_view path) {
    return std::string(path) +
           ": the file begins with a UTF-8 byte-order mark (EF BB BF); save it without one";
}

prepared_definition prepare_definition(std::string_view path, std::string_view content, bool raw) {
    prepared_definition prepared;
    if (content.starts_with(byte_order_mark)) {
        prepared.error = byte_order_mark_error(path);
        return prepared;
    }
    std::vector<std::string> lines = lines_of(content);
    size_t first = 0;
    while (first < lines.size() && lines[first].starts_with('#')) ++first;
    size_t last = first;
    while (last < lines.size() && lines[last].ends_with('\\')) ++last;
    if (first == lines.size()) return prepared;  // no definition: the library's reader says so
    last = std::min(last, lines.size() - 1);

    std::string latin1;
    for (size_t n = first; n <= last && !raw; ++n) {
        if (const auto problem = utf8_to_latin1(lines[n], latin1)) {
            prepared.error = at(path, n + 1, problem->column) + problem->reason;
            return prepared;
        }
        lines[n] = latin1;
    }
    if (const auto problem = order_letter_error(lines[first])) {
        prepared.error = at(path, first + 1, 1) + *problem;
        return prepared;
    }
    lines.resize(last + 1);
    if (const position mark = stray_comment_mark(lines, first); mark.line != 0) {
        prepared.error = at(path, mark.line, mark.column) +
                         "a '#' inside an item opens a comment in a header definition; for the "
                         "character itself write \\# inside double quotes, as \"No. \\# 5\"";
        return prepared;
    }
    for (size_t n = first; n <= last; ++n) prepared.text += lines[n] + '\n';
    prepared.first_line = long(first) + 1;
    return prepared;
}

}  // namespace vpfbuild
