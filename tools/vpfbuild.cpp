// vpfbuild - builds a VPF table from a text definition file and rows given
// as text.  A build tool of this repository (the bundled samples are made
// with it); it is not installed.
//
//     vpfbuild DEFINITION ROWS OUTPUT_TABLE
//
// DEFINITION is a text definition file: lines that begin with '#' are
// comments, a backslash right before a line end continues the line, and
// the first other line is the table's header definition, for example
//
//     L;Road names;-;ID=I,1,P,Row Identifier,-,-,-,:NAME=T,*,N,Name,-,-,-,:;
//
// Its first letter chooses the byte order: 'L' least significant byte
// first, 'M' most significant byte first.  A table with a variable count
// ('*') or a key triplet column gets its index file next to it, named like
// OUTPUT_TABLE with the last character replaced by 'x'.
//
// ROWS holds one row per line.  Empty lines and lines that begin with '#'
// are skipped.  A row has one field per column, in column order, separated
// by '|'.  In every field a backslash makes the next character literal, so
// "\|" is a '|' and "\\" a backslash.  By the column's type:
//
//     T    the text itself.  A fixed-count text is padded with blanks to its
//          count (a longer one is an error); a variable text's count is its
//          length.
//     I S  decimal integers separated by blanks; "null" is the null value
//     F R  decimal numbers separated by blanks; "null" is the null NaN
//     D    dates of up to 20 characters (padded with blanks), separated by ';'
//     C B  coordinates "x y", separated by ';'
//     Z Y  coordinates "x y z", separated by ';'
//     K    key triplets "codes:row,tile,ext", separated by ';'; codes is the
//          size_codes byte in decimal or as 0x.., the ids are decimal
//     X    nothing: the field stays empty
//
// An empty field is an empty value for a variable-count column (stored as
// one null element); a fixed-count column needs exactly its count of
// values.  Numbers are read exactly as written, with no locale, so the
// same text always gives the same bytes.
//
// Exit status: 0 when the table was written, 1 on a bad input (reported
// on the standard error stream with its line; nothing is left behind),
// 2 on a wrong command line.
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "column_types.h"
#include "vpftable.h"

namespace {

struct bad_input : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One value ready for store_field: its elements as bytes, and their count.
struct parsed_value {
    std::vector<unsigned char> bytes;
    int32_t count = 0;

    template <typename T>
    void append(const T &element) {
        const auto *raw = reinterpret_cast<const unsigned char *>(&element);
        bytes.insert(bytes.end(), raw, raw + sizeof element);
    }
};

// Splits a row at its unescaped '|' and resolves the escapes.
std::vector<std::string> split_fields(std::string_view line) {
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            fields.back() += line[++i];
        } else if (line[i] == '|') {
            fields.emplace_back();
        } else {
            fields.back() += line[i];
        }
    }
    return fields;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    if (text.empty()) return parts;
    for (;;) {
        const size_t end = text.find(separator);
        parts.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return parts;
        text.remove_prefix(end + 1);
    }
}

std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) out.push_back(text.substr(start, i - start));
    }
    return out;
}

template <typename T>
T number(std::string_view word) {
    T value{};
    const char *end = word.data() + word.size();
    const auto [stop, error] = std::from_chars(word.data(), end, value);
    if (error != std::errc() || stop != end) {
        throw bad_input("not a number of the column's type: \"" + std::string(word) + "\"");
    }
    return value;
}

// Decimal numbers separated by blanks; "null" is the type's null value.
template <typename T>
parsed_value parse_numbers(const column_def & /*column*/, const vpf::column_type &type,
                           const std::string &field) {
    parsed_value value;
    for (std::string_view word : words(field)) {
        if (word == "null") {
            T null_value;
            std::memcpy(&null_value, type.null_element, sizeof null_value);
            value.append(null_value);
        } else {
            value.append(number<T>(word));
        }
        ++value.count;
    }
    return value;
}

template <typename Coordinate, typename Component>
parsed_value parse_coordinates(const column_def & /*column*/, const vpf::column_type & /*type*/,
                               const std::string &field) {
    constexpr size_t dimensions = sizeof(Coordinate) / sizeof(Component);
    parsed_value value;
    for (std::string_view item : split(field, ';')) {
        const std::vector<std::string_view> parts = words(item);
        if (parts.size() != dimensions) {
            throw bad_input("a coordinate needs " + std::to_string(dimensions) + " numbers: \"" +
                            std::string(item) + "\"");
        }
        for (std::string_view part : parts) value.append(number<Component>(part));
        ++value.count;
    }
    return value;
}

parsed_value parse_dates(const column_def & /*column*/, const vpf::column_type & /*type*/,
                         const std::string &field) {
    parsed_value value;
    for (std::string_view item : split(field, ';')) {
        if (item.size() > 20) throw bad_input("a date has at most 20 characters");
        std::string date(item);
        date.resize(20, ' ');
        value.bytes.insert(value.bytes.end(), date.begin(), date.end());
        ++value.count;
    }
    value.bytes.push_back('\0');  // a single date is a terminated date_text
    return value;
}

unsigned char size_codes(std::string_view text) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string_view digits = hex ? text.substr(2) : text;
    const char *end = digits.data() + digits.size();
    unsigned value = 0;
    const auto [stop, error] = std::from_chars(digits.data(), end, value, hex ? 16 : 10);
    if (error != std::errc() || stop != end || value > 0xFF) {
        throw bad_input("size codes are one byte: \"" + std::string(text) + "\"");
    }
    return static_cast<unsigned char>(value);
}

int32_t key_id(std::string_view text) {
    const int64_t id = number<int64_t>(text);
    if (id < INT32_MIN || id > int64_t(UINT32_MAX)) throw bad_input("a key id has 32 bits");
    return static_cast<int32_t>(static_cast<uint32_t>(id));
}

parsed_value parse_key_triplets(std::string_view field) {
    parsed_value value;
    for (std::string_view item : split(field, ';')) {
        const size_t colon = item.find(':');
        const std::vector<std::string_view> ids = colon == std::string_view::npos
                                                      ? std::vector<std::string_view>{}
                                                      : split(item.substr(colon + 1), ',');
        if (ids.size() != 3) {
            throw bad_input("a key triplet is codes:row,tile,ext: \"" + std::string(item) + "\"");
        }
        key_triplet triplet{size_codes(item.substr(0, colon)), key_id(ids[0]), key_id(ids[1]),
                            key_id(ids[2])};
        value.append(triplet);
        ++value.count;
    }
    return value;
}

parsed_value parse_text(const column_def &column, const vpf::column_type & /*type*/,
                        const std::string &field) {
    parsed_value value;
    const int32_t length = static_cast<int32_t>(field.size());
    if (column.element_count >= 0 && length > column.element_count) {
        throw bad_input("the text is longer than " + std::to_string(column.element_count));
    }
    value.count = column.element_count >= 0 ? column.element_count : length;
    value.bytes.assign(field.begin(), field.end());
    value.bytes.push_back('\0');
    return value;
}

// One parser per element kind; key triplets, which have none, aside.
using parser = parsed_value (*)(const column_def &, const vpf::column_type &, const std::string &);

constexpr std::array<parser, elem_coord_3d + 1> parsers = [] {
    std::array<parser, elem_coord_3d + 1> table{};
    table[elem_char] = parse_text;
    table[elem_short] = parse_numbers<int16_t>;
    table[elem_long] = parse_numbers<int32_t>;
    table[elem_float] = parse_numbers<float>;
    table[elem_double] = parse_numbers<double>;
    table[elem_date] = parse_dates;
    table[elem_coord_2f] = parse_coordinates<coord_2f, float>;
    table[elem_coord_3f] = parse_coordinates<coord_3f, float>;
    table[elem_coord_2d] = parse_coordinates<coord_2d, double>;
    table[elem_coord_3d] = parse_coordinates<coord_3d, double>;
    return table;
}();

parsed_value parse_value(const column_def &column, const std::string &field) {
    const vpf::column_type *type = vpf::column_type_of(column.type_code);
    if (type == nullptr) return {};
    if (type->form == vpf::value_form::key_triplets) return parse_key_triplets(field);
    const parser parse = parsers[size_t(type->element_kind)];
    return parse != nullptr ? parse(column, *type, field) : parsed_value{};
}

void store_value(int32_t i, table_row row, const table_desc &table, const std::string &field) {
    const column_def &column = table.columns[i];
    const std::string where = std::string("column ") + column.column_name + ": ";
    const vpf::column_type *type = vpf::column_type_of(column.type_code);
    if (type != nullptr && type->form == vpf::value_form::nothing) {
        if (!field.empty()) throw bad_input(where + "a null column holds nothing");
        return;
    }
    try {
        const parsed_value value = parse_value(column, field);
        if (column.element_count >= 0 && value.count != column.element_count) {
            throw bad_input(std::to_string(column.element_count) + " values wanted, " +
                            std::to_string(value.count) + " given");
        }
        if (store_field(i, row, table, value.bytes.data(), value.count) != 0) {
            throw bad_input("the value was refused");
        }
    } catch (const bad_input &problem) {
        throw bad_input(where + problem.what());
    }
}

// A row of the table, released on every way out.
class row_holder {
public:
    explicit row_holder(const table_desc &table) : table_(table), row_(new_row(table)) {}
    ~row_holder() { release_row(row_, table_); }
    row_holder(const row_holder &) = delete;
    row_holder &operator=(const row_holder &) = delete;
    table_row get() const { return row_; }

private:
    const table_desc &table_;
    table_row row_;
};

void write_row(std::string_view line, table_desc &table) {
    const std::vector<std::string> fields = split_fields(line);
    if (fields.size() != size_t(table.column_count)) {
        throw bad_input(std::to_string(table.column_count) + " fields wanted, " +
                        std::to_string(fields.size()) + " given");
    }
    row_holder row(table);
    for (int32_t i = 0; i < table.column_count; ++i)
        store_value(i, row.get(), table, fields[size_t(i)]);
    if (write_next_row(row.get(), &table) != 0) throw bad_input("the row could not be written");
}

void write_rows(std::ifstream &rows, const char *rows_path, table_desc &table) {
    std::string line;
    for (long number = 1; std::getline(rows, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        try {
            write_row(line, table);
        } catch (const bad_input &problem) {
            throw bad_input(std::string(rows_path) + ":" + std::to_string(number) + ": " +
                            problem.what());
        }
    }
    if (rows.bad()) throw bad_input(std::string(rows_path) + ": read error");
}

char *read_definition(const char *path) {
    FILE *file = std::fopen(path, "r");
    if (file == nullptr) throw bad_input(std::string(path) + ": " + std::strerror(errno));
    char *definition = read_text_defstr(file, stderr);
    std::fclose(file);
    if (definition == nullptr) throw bad_input(std::string(path) + ": no header definition");
    return definition;
}

std::string index_path_of(std::string table_path) {
    table_path.back() = 'x';
    return table_path;
}

int build(const char *definition_path, const char *rows_path, const char *output) {
    char *definition = read_definition(definition_path);
    std::ifstream rows(rows_path);
    if (!rows) {
        std::free(definition);
        throw bad_input(std::string(rows_path) + ": cannot be read");
    }
    // A table that cannot be created is not on a disc to be inserted.
    data_drive = output[0];
    table_desc table = vpf_open_table(output, 1, "wb", definition);
    if (!table.is_open) return 1;
    const bool has_index = table.index_file != nullptr;
    try {
        if (table.column_count == 0) throw bad_input(std::string(definition_path) + ": no columns");
        write_rows(rows, rows_path, table);
    } catch (...) {
        close_table(&table);
        std::remove(output);
        if (has_index) std::remove(index_path_of(output).c_str());
        throw;
    }
    close_table(&table);
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4 || argv[3][0] == '\0') {
        std::fputs("usage: vpfbuild DEFINITION ROWS OUTPUT_TABLE\n", stderr);
        return 2;
    }
    try {
        return build(argv[1], argv[2], argv[3]);
    } catch (const bad_input &problem) {
        std::fprintf(stderr, "vpfbuild: %s\n", problem.what());
        return 1;
    }
}
