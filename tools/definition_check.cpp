/*
 * Checks the text of a table's header definition and notes what would be refused or silently
 * altered when the table is built. read_logical_line joins the continued lines and remembers the
 * file line of each byte. checker then takes that text apart with next_item, moving one shared
 * offset through the table's items and the columns, so the items must be taken in the order they
 * are written. Each finding becomes a note in the returned definition_shape.
 */
#include "definition_check.h"

#include <map>
#include <string_view>
#include <utility>

namespace vpfbuild {

namespace {

// The note in check_description spells this limit out as 80, so the two must change together.
constexpr size_t description_room = 80;

// The definition's first logical line, with the file line of each byte.
struct logical_line {
    std::string text;
    // Grows in step with text: line_of[i] belongs to text[i], and note() indexes it by an offset
    // in text.
    std::vector<long> line_of;
};

logical_line read_logical_line(FILE *file) {
    logical_line read;
    std::rewind(file);
    long line = 1;
    int c = std::fgetc(file);
    while (c == '#') {  // comment lines before the definition
        while (c != EOF && c != '\n') c = std::fgetc(file);
        if (c == EOF) return read;
        ++line;
        c = std::fgetc(file);
    }
    for (; c != EOF && c != '\n'; c = std::fgetc(file)) {
        if (c == '\\') {
            const int d = std::fgetc(file);
            if (d == '\n') {
                ++line;
                continue;
            }
            // Not a continuation: the character read ahead goes back and the backslash is kept,
            // since next_item gives it a meaning inside quotes.
            std::ungetc(d, file);
        }
        read.text.push_back(char(c));
        read.line_of.push_back(line);
    }
    return read;
}

// One item as the header parser reads it: leading blanks skipped, a quoted
// item taken to its closing quote, and a tab (or, quoted, a backslash)
// letting the next character through.  Stops at the delimiter, or at a
// ':' that begins the item, which ends a column; at is left after the
// delimiter.
struct item {
    std::string text;
    size_t start = 0;
    bool dropped_tab = false;
};

item next_item(std::string_view text, size_t &at, char delimiter) {
    item found;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    found.start = at;
    const bool quoted = at < text.size() && text[at] == '"';
    if (quoted) ++at;
    while (at < text.size()) {
        const char c = text[at];
        // Inside quotes delimiters are plain text. Outside, a ':' ends the item only as its first
        // character, so a:b stays one item.
        if (quoted ? c == '"' : c == delimiter || (c == ':' && at == found.start)) break;
        if (c == '\t' || (quoted && c == '\\')) {
            found.dropped_tab = found.dropped_tab || c == '\t';
            // Steps over the tab or backslash, so that the next character is stored untested: a,
            // tab, comma, b read up to ',' gives "a,b". As the last character it has nothing to
            // let through.
            if (++at == text.size()) break;
        }
        found.text.push_back(text[at++]);
    }
    if (quoted && at < text.size()) ++at;  // the closing quote
    // A ':' that ended the item is left in place, so the column's remaining items come out empty
    // and run() finds the column's end there.
    if (at < text.size() && text[at] == delimiter) ++at;
    return found;
}

// Stops at one character, so a text of blanks alone becomes a single blank, not an empty one.
std::string trimmed(std::string text) {
    while (text.size() > 1 && text.back() == ' ') text.pop_back();
    return text;
}

class checker {
public:
    explicit checker(const logical_line &line) : line_(line) {}

    definition_shape run() {
        const std::string_view text = line_.text;
        size_t at = 0;
        (void)next_item(text, at, ';');  // the byte order
        check_description(next_item(text, at, ';'), "", "the table's description");
        (void)next_item(text, at, ';');  // the narrative table
        for (int32_t position = 0; at < text.size() && text[at] != ';'; ++position) {
            check_column(text, at, position);
            ++shape_.columns;
            while (at < text.size() && text[at] != ':') ++at;  // items the parser leaves
            if (at < text.size()) ++at;
            while (at < text.size() && text[at] == ' ') ++at;
        }
        return std::move(shape_);
    }

private:
    void note(size_t at, const std::string &column, const std::string &reason, bool refused) {
        // An item missing at the end of the text starts one past its last byte; it is given the
        // last byte's line, or 1 when the text is empty.
        const long line = line_.line_of.empty()       ? 1
                          : at < line_.line_of.size() ? line_.line_of[at]
                                                      : line_.line_of.back();
        shape_.notes.push_back({line, column, reason, refused});
    }

    void check_tab(const item &found, const std::string &column, const std::string &what) {
        if (found.dropped_tab) note(found.start, column, "a tab in " + what + " is dropped", false);
    }

    void check_description(const item &found, const std::string &column, const std::string &what) {
        check_tab(found, column, what);
        const std::string description = trimmed(found.text);
        if (description.size() > description_room)
            note(found.start, column,
                 what + " has " + std::to_string(description.size()) +
                     " characters; the reader keeps the first 80",
                 false);
    }

    void check_column(std::string_view text, size_t &at, int32_t position) {
        const item name = next_item(text, at, '=');
        const std::string column = trimmed(name.text);
        check_tab(name, column, "the name");
        // emplace keeps the first position, so a name at 0, 2 and 5 is noted as 0 and 2, then as 0
        // and 5. Case counts in the comparison.
        if (const auto [first, fresh] = first_position_.emplace(column, position); !fresh)
            note(name.start, column,
                 "the name is given twice (columns " + std::to_string(first->second) + " and " +
                     std::to_string(position) + ")",
                 true);
        const item type = next_item(text, at, ',');
        check_tab(type, column, "the type");
        check_type(type, column);
        const item count = next_item(text, at, ',');
        check_tab(count, column, "the count");
        const std::string written = trimmed(count.text);
        if (written == "-1")
            note(count.start, column, "the count -1 is taken for a variable count ('*')", false);
        shape_.variable_length = shape_.variable_length || written == "*" || written == "-1";
        const item key = next_item(text, at, ',');
        check_tab(key, column, "the key");
        check_description(next_item(text, at, ','), column, "the description");
        for (const char *what : {"the value table", "the thematic index", "the narrative table"})
            check_tab(next_item(text, at, ','), column, what);
    }

    // The parser takes the type's first character, in either case.
    void check_type(const item &type, const std::string &column) {
        constexpr std::string_view types = "TISFRDCZBYKX";
        const char c = type.text.empty() ? '\0' : type.text[0];
        const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        if (upper != '\0' && types.find(upper) != std::string_view::npos) return;
        note(type.start, column,
             "no such type '" + trimmed(type.text) +
                 "': a column's type is one of T, I, S, F, R, D, C, Z, B, Y, K and X",
             true);
    }

    const logical_line &line_;
    std::map<std::string, int32_t> first_position_;
    definition_shape shape_;
};

}  // namespace

definition_shape check_definition(FILE *file) {
    const logical_line line = read_logical_line(file);
    // The notes count lines from the start of file; vpfbuild passes a copy without the leading
    // comment lines and adds their number back.
    return checker(line).run();
}

}  // namespace vpfbuild
