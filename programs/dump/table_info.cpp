/*
 * Writes what is known of one table, or of a list of tables, as aligned text or as JSON. The text
 * and JSON writers for one table both take the open table's description plus a table_facts; the
 * extents in it have the form scan_extents fills in. find_table_files works apart from them,
 * probing files by content and pairing likely index files with their tables. Header texts pass
 * through utf8_text or json_string on their way out, and empty ones become "-" in text and null in
 * JSON.
 */
#include "dump/table_info.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "dump/column_names.h"
#include "dump/text_encoding.h"
#include "numbers/numbers.h"

namespace dump {

namespace {

constexpr std::string_view axis_names[3] = {"x", "y", "z"};

// True for the float coordinate types alone. The plain float type 'F' gives false here, which does
// not matter because scan_extents takes extents of coordinate columns only.
bool is_float_type(char type_code) { return type_code == 'C' || type_code == 'Z'; }

// An axis bound in the shortest form of the column's own number type.
std::string bound_text(double value, char type_code) {
    constexpr auto plain = numbers::style::plain;
    char digits[numbers::number_room];
    // A float bound is held widened to double, and printing it as a double would show digits the
    // column never had: 0.1 stored as float would come out as 0.10000000149011612. Narrowing it
    // back first gives 0.1.
    char *end = is_float_type(type_code) ? numbers::put_shortest<plain>(digits, float(value))
                                         : numbers::put_shortest<plain>(digits, value);
    // The digits carry no terminator to rely on, so the length comes from the end pointer.
    return {digits, size_t(end - digits)};
}

// The width a text takes on a terminal: its UTF-8 characters.
size_t display_width(std::string_view text) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). "é" is 0xC3 0xA9: the
    // first byte counts and the second does not, so its width is 1. The text must already be
    // UTF-8.
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Pads by characters, not bytes, so that accented names keep the columns aligned. A text as wide
// as width or wider gets no padding and is not cut.
void write_padded(output &out, std::string_view text, size_t width) {
    out.text(text);
    for (size_t w = display_width(text); w < width; ++w) out.character(' ');
}

// A header item, "-" when the header leaves it empty.
std::string item_text(const char *item) {
    if (item == nullptr || *item == '\0') return "-";
    return utf8_text(item);
}

// The JSON counterpart of item_text: a null pointer and an empty string both become null, so a
// reader of the JSON cannot tell them apart.
void write_json_item(output &out, const char *item) {
    if (item == nullptr || *item == '\0')
        out.text("null");
    else
        json_string(out, item);
}

void write_number(output &out, int64_t n) { out.text(std::to_string(n)); }

// A negative count marks a column whose number of elements varies by row. Text shows it as "*",
// while write_column_json writes null.
std::string count_text(int32_t count) { return count < 0 ? "*" : std::to_string(count); }

// Returns nullptr for a column without an entry, which is the normal case for columns that hold no
// coordinates and for a table that was not scanned. The pointer refers into facts and lasts no
// longer than its vector.
const column_extent *extent_of(const table_facts &facts, int32_t column) {
    for (const column_extent &e : facts.extents)
        if (e.column == column) return &e;
    return nullptr;
}

void write_line(output &out, std::string_view label, std::string_view value) {
    out.text(label);
    out.text(": ");
    out.text(value);
    out.character('\n');
}

// Builds the whole grid in memory first, since a column's width is known only after its longest
// cell has been seen. The cells of a row must stay in the order of the headings, and there must be
// as many of them, because widths is sized from the heading row.
void write_columns_text(output &out, const table_desc &table) {
    std::vector<std::vector<std::string>> rows = {{"#", "NAME", "TYPE", "COUNT", "KEY",
                                                   "DESCRIPTION", "VALUE TABLE", "THEMATIC INDEX",
                                                   "NARRATIVE"}};
    for (int32_t c = 0; c < table.column_count; ++c) {
        const column_def &column = table.columns[c];
        // The TYPE cell joins the letter and its meaning, as in "I 32-bit integer".
        rows.push_back({std::to_string(c), utf8_text(column.column_name),
                        std::string(1, column.type_code) + " " + type_meaning(column.type_code),
                        count_text(column.element_count), std::string(1, column.key_kind),
                        item_text(column.column_description), item_text(column.value_table),
                        item_text(column.thematic_index), item_text(column.narrative_name)});
    }
    std::vector<size_t> widths(rows.front().size(), 0);
    for (const auto &row : rows)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], display_width(row[i]));
    for (const auto &row : rows) {
        out.text("  ");
        for (size_t i = 0; i < row.size(); ++i) {
            // The last cell is written without padding, so lines do not end in spaces. The others
            // get two spaces beyond the widest cell: if that is the heading COUNT, the cell takes
            // 7 characters.
            if (i + 1 == row.size())
                out.text(row[i]);
            else
                write_padded(out, row[i], widths[i] + 2);
        }
        out.character('\n');
    }
}

// A name given twice is said once for each later column, with the key
// tabdump's JSON gives that column.
void write_repeated_names(output &out, const table_desc &table) {
    const std::vector<std::string> keys = unique_column_names(table);
    for (int32_t c = 0; c < table.column_count; ++c) {
        // A key equal to the column's own name means that the name needed no change, so there is
        // nothing to report.
        if (keys[size_t(c)] == table.columns[c].column_name) continue;
        write_line(out, "repeated name",
                   "column " + std::to_string(c) + " is named " +
                       utf8_text(table.columns[c].column_name) + " too; JSON names it " +
                       utf8_text(keys[size_t(c)]));
    }
}

// Gives one line, such as "extent of NAME: x 1 to 2, y 3 to 4". The entry's column must be an
// index into this table's columns, as scan_extents makes it.
void write_extent_text(output &out, const table_desc &table, const column_extent &e) {
    const column_def &column = table.columns[e.column];
    out.text("extent of ");
    out.text(utf8_text(column.column_name));
    out.text(":");
    // An empty box has no bounds worth printing, so the line ends in "none" instead.
    if (e.box.empty()) {
        out.text(" none\n");
        return;
    }
    for (int a = 0; a < e.box.axes; ++a) {
        out.text(a == 0 ? " " : ", ");
        out.text(axis_names[a]);
        out.character(' ');
        out.text(bound_text(e.box.min[size_t(a)], column.type_code));
        out.text(" to ");
        out.text(bound_text(e.box.max[size_t(a)], column.type_code));
    }
    out.character('\n');
}

// Writes one corner of the box as an array with an element for each axis: [1,2] for two axes,
// [1,2,3] for three. The caller passes min and max in turn and keeps empty boxes away.
void write_bounds_json(output &out, const extent &box, char type_code,
                       const std::array<double, 3> &bounds) {
    out.character('[');
    for (int a = 0; a < box.axes; ++a) {
        if (a > 0) out.character(',');
        out.text(bound_text(bounds[size_t(a)], type_code));
    }
    out.character(']');
}

void write_column_json(output &out, const table_desc &table, const table_facts &facts, int32_t c) {
    const column_def &column = table.columns[c];
    out.text("{\"position\":");
    write_number(out, c);
    out.text(",\"name\":");
    json_string(out, column.column_name);
    out.text(",\"type\":");
    json_string(out, std::string(1, column.type_code));
    out.text(",\"count\":");
    if (column.element_count < 0)
        out.text("null");
    else
        write_number(out, column.element_count);
    out.text(",\"key\":");
    // write_json_item expects a terminated string, so the single key letter gets its own NUL. A
    // key_kind of '\0' makes this an empty string and is written as null.
    const char key[2] = {column.key_kind, '\0'};
    write_json_item(out, key);
    out.text(",\"description\":");
    write_json_item(out, column.column_description);
    out.text(",\"value_table\":");
    write_json_item(out, column.value_table);
    out.text(",\"thematic_index\":");
    write_json_item(out, column.thematic_index);
    out.text(",\"narrative_table\":");
    write_json_item(out, column.narrative_name);
    out.text(",\"extent\":");
    const column_extent *e = extent_of(facts, c);
    // Three cases share this null: the column holds no coordinates, the table was not scanned, or
    // the scan left the box empty.
    if (e == nullptr || e->box.empty()) {
        out.text("null");
    } else {
        out.text("{\"min\":");
        write_bounds_json(out, e->box, column.type_code, e->box.min);
        out.text(",\"max\":");
        write_bounds_json(out, e->box, column.type_code, e->box.max);
        out.character('}');
    }
    out.character('}');
}

bool is_table_content(const std::string &path) {
    // The length word is read in the byte order in force; either may be the
    // file's.
    const int16_t saved = byte_swap_active;
    bool found = false;
    // Tries both byte orders and stops at the first that fits. The loop is left by break, not by
    // return, so that the order in force is restored below whatever the outcome.
    for (const int16_t order : {int16_t(0), int16_t(1)}) {
        byte_swap_active = order;
        if (is_table_file(path.c_str()) != 0) {
            found = true;
            break;
        }
    }
    // byte_swap_active is shared with the rest of the program. Left changed, it would alter how
    // later reads interpret their numbers.
    byte_swap_active = saved;
    return found;
}

}  // namespace

const char *type_meaning(char type_code) {
    switch (type_code) {
        case 'T': return "text";
        case 'I': return "32-bit integer";
        case 'S': return "16-bit integer";
        case 'F': return "32-bit float";
        case 'R': return "64-bit float";
        case 'D': return "date and time";
        case 'C': return "2-D float coordinates";
        case 'Z': return "3-D float coordinates";
        case 'B': return "2-D double coordinates";
        case 'Y': return "3-D double coordinates";
        case 'K': return "key triplet";
        case 'X': return "null column";
        default: return "unknown";
    }
}

std::string index_file_of(const std::string &path) {
    // An empty path has no last character to look at or replace.
    if (path.empty()) return path;
    // The case of the character replaced, else the other case.
    const char last = path.back();
    // Anything but A to Z counts as lower case, digits and dots included: "edg.lft" gives
    // "edg.lfx" and "EDG.LFT" gives "EDG.LFX".
    const bool upper = last >= 'A' && last <= 'Z';
    std::string preferred = path;
    preferred.back() = upper ? 'X' : 'x';
    std::string other = path;
    other.back() = upper ? 'x' : 'X';
    std::error_code ignored;
    // The other case is taken only when it exists and the preferred one does not. With neither
    // there, the preferred name is returned, so the result may name a file that does not exist. A
    // failed lookup counts as not there.
    if (!std::filesystem::exists(preferred, ignored) && std::filesystem::exists(other, ignored))
        return other;
    return preferred;
}

status scan_extents(const program &tool, const open_table &source,
                    std::vector<column_extent> &extents) {
    const table_desc &table = source.table();
    // Results of an earlier scan are dropped, so the vector ends up holding this table's columns
    // alone.
    extents.clear();
    for (const int32_t c : coordinate_columns(table)) {
        column_extent e{c, {}};
        // The number of axes is fixed before any row is read, as the writers loop up to it when
        // they print the bounds.
        e.box.axes = axes_of(table.columns[c].type_code);
        extents.push_back(e);
    }
    // Without coordinate columns there is nothing to measure, and the rows are not read at all.
    if (extents.empty()) return status::complete;
    // This list and the columns the callback below reads come from the same call and must stay the
    // same: the callback looks at row[e.column] for these columns and no others.
    source.fill_only(coordinate_columns(table));
    return walk_rows(tool, source, row_range{}, [&](int64_t, table_row row) {
        for (column_extent &e : extents)
            for_each_position(table.columns[e.column].type_code, row[e.column],
                              [&](double x, double y, double z) { e.box.add(x, y, z); });
        return true;
    });
}

void write_table_text(output &out, const table_desc &table, const table_facts &facts) {
    write_line(out, "table", facts.path);
    write_line(out, "name", utf8_text(table.table_name));
    write_line(out, "description", item_text(table.table_description));
    write_line(out, "narrative table", item_text(table.narrative_table));
    write_line(
        out, "byte order",
        table.msb_first ? "M (most significant byte first)" : "L (least significant byte first)");
    // The presence of an index file decides how rows are described. The record length is given for
    // fixed-length rows only, here and in the JSON.
    if (facts.index_file)
        write_line(out, "rows", "variable length, index " + *facts.index_file);
    else
        write_line(out, "rows",
                   std::string("fixed length, ") + std::to_string(table.record_length) + " bytes");
    write_line(out, "row count", std::to_string(table.row_count));
    write_line(out, "columns", std::to_string(table.column_count));
    write_columns_text(out, table);
    write_repeated_names(out, table);
    // No extent lines appear for a table that was not scanned, whereas a scanned column with an
    // empty box says "none". The JSON writes null for both.
    if (facts.scanned)
        for (const column_extent &e : facts.extents) write_extent_text(out, table, e);
}

void write_table_json(output &out, const table_desc &table, const table_facts &facts) {
    out.text("{\"path\":");
    // A path comes from the file system and may be UTF-8 already, so form_of_path chooses its form
    // from its bytes. The header's texts use json_string's default form instead.
    json_string(out, facts.path, form_of_path(facts.path));
    out.text(",\"name\":");
    json_string(out, table.table_name);
    out.text(",\"description\":");
    write_json_item(out, table.table_description);
    out.text(",\"narrative_table\":");
    write_json_item(out, table.narrative_table);
    out.text(table.msb_first ? ",\"byte_order\":\"M\"" : ",\"byte_order\":\"L\"");
    out.text(",\"record_length\":");
    if (facts.index_file)
        out.text("null");
    else
        write_number(out, table.record_length);
    out.text(",\"index_file\":");
    if (facts.index_file)
        json_string(out, *facts.index_file, form_of_path(*facts.index_file));
    else
        out.text("null");
    out.text(",\"row_count\":");
    write_number(out, table.row_count);
    out.text(",\"columns\":[");
    for (int32_t c = 0; c < table.column_count; ++c) {
        // Each column object starts on a line of its own, and the comma goes before every one but
        // the first. A table without columns closes as "columns":[]}.
        out.text(c == 0 ? "\n  " : ",\n  ");
        write_column_json(out, table, facts, c);
    }
    out.text(table.column_count > 0 ? "\n]}" : "]}");
}

// Collects the paths first and pairs them afterwards, because an index file can only be matched
// once all its neighbours are known. An error while walking ends the walk, and what was found
// until then is returned; a directory that cannot be opened gives an empty list.
std::vector<found_file> find_table_files(const std::string &directory) {
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    std::error_code error;
    fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied,
                                        error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        // The file type is tested first, so that directories, pipes and devices are never probed
        // for table content.
        if (it->is_regular_file(ignored) && is_table_content(it->path().string()))
            paths.push_back(it->path().string());
    }
    // Directory order is unspecified. Sorting makes the listing repeatable and also settles which
    // owner is chosen below.
    std::sort(paths.begin(), paths.end());
    std::vector<found_file> found;
    for (const std::string &path : paths) {
        found_file file{path, std::nullopt};
        const char last = path.back();
        if (last == 'x' || last == 'X') {
            const std::string_view stem = std::string_view(path).substr(0, path.size() - 1);
            // An owner has the same length and stem but does not itself end in x or X, so "edx"
            // and "edX" never own each other. For "a/edx" with "a/edg" and "a/edt" present, the
            // later match replaces the earlier, and the owner is "a/edt".
            for (const std::string &other : paths)
                if (other.size() == path.size() && other != path && other.starts_with(stem) &&
                    other.back() != 'x' && other.back() != 'X')
                    file.owner = other;
        }
        found.push_back(file);
    }
    return found;
}

// Goes through the list twice, once to measure and once to write. Paths are aligned left by
// display width; counts are aligned right, and their digits are plain ASCII, so size() is their
// width.
void write_listing_text(output &out, const std::vector<listed_table> &tables) {
    size_t path_width = 0;
    size_t rows_width = 0;
    size_t columns_width = 0;
    for (const listed_table &t : tables) {
        path_width = std::max(path_width, display_width(t.path));
        rows_width = std::max(rows_width, std::to_string(t.row_count).size());
        columns_width = std::max(columns_width, std::to_string(t.column_count).size());
    }
    for (const listed_table &t : tables) {
        write_padded(out, t.path, path_width + 2);
        const std::string rows = std::to_string(t.row_count);
        const std::string columns = std::to_string(t.column_count);
        // The subtraction cannot wrap, as rows_width is the maximum over this same list: beside
        // 120, a count of 9 gets two spaces. The singular and plural words are padded to equal
        // length, which keeps what follows aligned.
        out.text(std::string(rows_width - rows.size(), ' ') + rows +
                 (t.row_count == 1 ? " row     " : " rows    "));
        out.text(std::string(columns_width - columns.size(), ' ') + columns +
                 (t.column_count == 1 ? " column   " : " columns  "));
        out.text(item_text(t.description.c_str()));
        out.character('\n');
    }
}

// Writes one object to a line, and "[]" for an empty list. No line end follows the closing
// bracket, so the caller must add one if it wants it.
void write_listing_json(output &out, const std::vector<listed_table> &tables) {
    out.character('[');
    for (size_t i = 0; i < tables.size(); ++i) {
        const listed_table &t = tables[i];
        out.text(i == 0 ? "\n{\"path\":" : ",\n{\"path\":");
        json_string(out, t.path, form_of_path(t.path));
        out.text(",\"row_count\":");
        write_number(out, t.row_count);
        out.text(",\"column_count\":");
        write_number(out, t.column_count);
        out.text(",\"description\":");
        write_json_item(out, t.description.c_str());
        out.character('}');
    }
    out.text(tables.empty() ? "]" : "\n]");
}

}  // namespace dump
