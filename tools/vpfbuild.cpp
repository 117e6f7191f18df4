// vpfbuild - builds a VPF table from a text definition file and rows given
// as text.  The bundled samples are made with it, and it is installed as a
// user tool; its manual page is man/vpfbuild.1.
//
//     vpfbuild [--raw] DEFINITION ROWS OUTPUT_TABLE
//     vpfbuild --help | --version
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
// OUTPUT_TABLE with the last character replaced by an 'x' of that
// character's case ('X' after an upper-case letter).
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
//          size_codes byte in decimal or as 0x.., the ids are decimal and
//          must fit the widths it gives; or "row,tile,ext", each id in the
//          narrowest width that holds it, "-" for an id left out
//     X    nothing: the field stays empty
//
// An empty field is an empty value for a variable-count column (a text or
// coordinates stored with a count of 0, any other type as one null
// element); a fixed-count column needs exactly its count of values.
// Numbers are read exactly as written, with no locale, so the same text
// always gives the same bytes.
//
// Both files are read as UTF-8, with LF or CR LF line ends, and texts are
// stored as ISO 8859-1, the encoding the readers of tables assume; a
// character outside it is refused by line and column.  --raw stores the
// bytes as they are.
//
// Exit status: 0 when the table was written (or --help or --version was
// answered on standard output), 1 on a bad input, 2 on a wrong command
// line.  Every failure is one line on the standard error stream, "vpfbuild:
// FILE: reason" (with the line number for a bad row); nothing is left
// behind, and the files the table was to replace stay as they were: the
// table and its index are written beside them and moved over them when
// whole (an output that is not a regular file, a device say, is written
// in place).
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "column_types.h"
#include "definition_check.h"
#include "definition_text.h"
#include "dump/staged_output.h"
#include "latin1_text.h"
#include "vpfhandle.h"
#include "vpftable.h"

namespace {

struct bad_input : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the parsers need of a column, from the table being written.
struct column_def {
    std::string column_name;
    char type_code = 0;
    int32_t element_count = 0;  // -1: variable
};

// One value ready for vpfh_set: its elements as bytes, and their count.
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

constexpr const char *id_names[3] = {"row", "tile", "external"};

// The 2-bit size code of the narrowest width that holds id (ids of one and
// two bytes are stored without a sign).
unsigned narrowest_code(int32_t id) {
    const auto unsigned_id = static_cast<uint32_t>(id);
    return unsigned_id <= 0xFFu ? 1u : unsigned_id <= 0xFFFFu ? 2u : 3u;
}

// An id the width its size code gives cannot hold would be stored cut, or
// not at all: refused, not changed.
void check_width(unsigned char codes, int k, int64_t id) {
    const unsigned code = (unsigned(codes) >> (6 - 2 * k)) & 3u;
    const int64_t highest[4] = {0, 0xFF, 0xFFFF, int64_t(UINT32_MAX)};
    const int64_t lowest = code == 3 ? int64_t(INT32_MIN) : 0;
    if (id >= lowest && id <= highest[code]) return;
    const std::string width = code == 0   ? "is absent"
                              : code == 1 ? "has 1 byte"
                              : code == 2 ? "has 2 bytes"
                                          : "has 4 bytes";
    throw bad_input(std::string("the ") + id_names[k] + " id " + std::to_string(id) +
                    " does not fit its size code: it " + width);
}

// "codes:row,tile,ext", each id checked against the width its code gives;
// or "row,tile,ext" with each id stored in the narrowest width that holds
// it, "-" for an id left out.
vpfh_key parse_key_triplet(std::string_view item) {
    const size_t colon = item.find(':');
    const std::vector<std::string_view> ids =
        split(colon == std::string_view::npos ? item : item.substr(colon + 1), ',');
    if (ids.size() != 3) {
        throw bad_input("a key triplet is codes:row,tile,ext or row,tile,ext: \"" +
                        std::string(item) + "\"");
    }
    const bool given_codes = colon != std::string_view::npos;
    unsigned char codes = given_codes ? size_codes(item.substr(0, colon)) : 0;
    int32_t stored[3] = {};
    for (int k = 0; k < 3; ++k) {
        if (!given_codes && ids[size_t(k)] == "-") continue;
        stored[k] = key_id(ids[size_t(k)]);
        if (given_codes)
            check_width(codes, k, number<int64_t>(ids[size_t(k)]));
        else
            codes = static_cast<unsigned char>(codes | narrowest_code(stored[k]) << (6 - 2 * k));
    }
    return vpfh_key{stored[0], stored[1], stored[2], codes};
}

parsed_value parse_key_triplets(std::string_view field) {
    parsed_value value;
    for (std::string_view item : split(field, ';')) {
        value.append(parse_key_triplet(item));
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

// The table being written, closed (and completed) at the end of scope
// unless closed before.
class table_writer {
public:
    explicit table_writer(vpfh_table *handle) : handle_(handle) {
        const int32_t count = vpfh_column_count(handle);
        for (int32_t c = 0; c < count; ++c) {
            vpfh_column_info info{};
            (void)vpfh_column(handle, c, &info);
            columns_.push_back(column_def{info.name, info.type, info.count});
        }
    }
    ~table_writer() { (void)vpfh_close(handle_); }
    table_writer(const table_writer &) = delete;
    table_writer &operator=(const table_writer &) = delete;

    vpfh_table *handle() const { return handle_; }
    const std::vector<column_def> &columns() const { return columns_; }
    bool variable_length() const { return vpfh_record_length(handle_) < 0; }
    // Completes the table: VPFH_OK when every row reached its files.
    vpfh_status close() { return vpfh_close(std::exchange(handle_, nullptr)); }

private:
    vpfh_table *handle_;
    std::vector<column_def> columns_;
};

// The handle's reason for the failure of its last call.
std::string handle_reason(const vpfh_table *handle) {
    if (const int error = vpfh_error_errno(handle); error > 0) return std::strerror(error);
    return vpfh_error_message(handle);
}

void store_value(int32_t i, const table_writer &table, const std::string &field) {
    const column_def &column = table.columns()[size_t(i)];
    const std::string where = "column " + column.column_name + ": ";
    const vpf::column_type *type = vpf::column_type_of(column.type_code);
    if (type != nullptr && type->form == vpf::value_form::nothing) {
        if (!field.empty()) throw bad_input(where + "a null column holds nothing");
        // Stored as ever by vpfbuild: a variable one with the count 1.
        if (column.element_count < 0 && vpfh_set(table.handle(), i, nullptr, 1) != VPFH_OK)
            throw bad_input(where + "the value was refused (" + handle_reason(table.handle()) +
                            ")");
        return;
    }
    try {
        const parsed_value value = parse_value(column, field);
        if (column.element_count >= 0 && value.count != column.element_count) {
            throw bad_input(std::to_string(column.element_count) + " values wanted, " +
                            std::to_string(value.count) + " given");
        }
        // An empty value is the column's empty one: no element of a text or
        // of coordinates, the null element of any other type.
        if (value.count == 0) return;
        const vpfh_status status =
            column.type_code == 'T'
                ? vpfh_set_text(table.handle(), i,
                                reinterpret_cast<const char *>(value.bytes.data()),
                                int32_t(field.size()))
                : vpfh_set(table.handle(), i, value.bytes.data(), value.count);
        if (status != VPFH_OK)
            throw bad_input("the value was refused (" + handle_reason(table.handle()) + ")");
    } catch (const bad_input &problem) {
        throw bad_input(where + problem.what());
    }
}

void write_row(std::string_view line, const table_writer &table) {
    const std::vector<std::string> fields = split_fields(line);
    const size_t columns = table.columns().size();
    if (fields.size() != columns) {
        throw bad_input(std::to_string(columns) + " fields wanted, " +
                        std::to_string(fields.size()) + " given");
    }
    for (size_t i = 0; i < columns; ++i) store_value(int32_t(i), table, fields[i]);
    if (vpfh_write_row(table.handle()) != VPFH_OK)
        throw bad_input("the row could not be written: " + handle_reason(table.handle()));
}

// The row's line as the table stores it: ISO 8859-1, or its bytes with
// raw.
std::string stored_line(const std::string &line, long number, const char *rows_path, bool raw) {
    if (number == 1 && line.starts_with(vpfbuild::byte_order_mark))
        throw bad_input(vpfbuild::byte_order_mark_error(rows_path));
    if (raw) return line;
    std::string latin1;
    if (const auto problem = vpfbuild::utf8_to_latin1(line, latin1)) {
        throw bad_input(std::string(rows_path) + ":" + std::to_string(number) + ":" +
                        std::to_string(problem->column) + ": " + problem->reason);
    }
    return latin1;
}

void write_rows(std::ifstream &rows, const char *rows_path, const table_writer &table, bool raw) {
    std::string line;
    for (long number = 1; std::getline(rows, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        line = stored_line(line, number, rows_path, raw);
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

// A stream nobody reads, for the words of the definition file's reader
// ("No definition string"), which say less than vpfbuild's own.
class scratch_stream {
public:
    scratch_stream() : file_(std::tmpfile()) {
        if (file_ == nullptr) file_ = std::fopen("/dev/null", "w");
    }
    ~scratch_stream() {
        if (file_ != nullptr) std::fclose(file_);
    }
    scratch_stream(const scratch_stream &) = delete;
    scratch_stream &operator=(const scratch_stream &) = delete;
    FILE *get() const { return file_; }

private:
    FILE *file_;
};

std::string system_error(const std::string &path) { return path + ": " + std::strerror(errno); }

// What the library would change of the definition without a word: a name
// given twice is refused, the rest warned of on the standard error stream.
// file holds the definition from the file's line first_line on.
vpfbuild::definition_shape check_definition_text(const char *path, FILE *file, long first_line) {
    vpfbuild::definition_shape shape = vpfbuild::check_definition(file);
    for (const vpfbuild::definition_note &note : shape.notes) {
        const long line = note.line + first_line - 1;
        const std::string where = std::string(path) + ":" + std::to_string(line) + ": " +
                                  (note.column.empty() ? "" : "column " + note.column + ": ");
        if (note.refused) throw bad_input(where + note.reason);
        std::fprintf(stderr, "vpfbuild: %s%s\n", where.c_str(), note.reason.c_str());
    }
    return shape;
}

// A header definition as read from its file, with what vpfbuild checks
// before the table is created.
struct read_definition_text {
    std::unique_ptr<char, decltype(&std::free)> text{nullptr, &std::free};
    int32_t columns = 0;
    bool variable_length = false;
};

// The whole file, or the system's reason why it cannot be read.
std::string read_file(const char *path) {
    FILE *file = std::fopen(path, "rb");
    if (file == nullptr) throw bad_input(system_error(path));
    std::string content;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        content.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) throw bad_input(system_error(path));
    return content;
}

// The library's reader of definition files takes the definition as
// prepared: line ends, encoding and the mistakes it would misname seen to.
read_definition_text read_definition(const char *path, bool raw) {
    const vpfbuild::prepared_definition prepared =
        vpfbuild::prepare_definition(path, read_file(path), raw);
    if (!prepared.error.empty()) throw bad_input(prepared.error);
    FILE *file = std::tmpfile();
    if (file == nullptr) throw bad_input(std::string("temporary file: ") + std::strerror(errno));
    std::fwrite(prepared.text.data(), 1, prepared.text.size(), file);
    read_definition_text read;
    {
        const scratch_stream words;
        read.text.reset(read_text_defstr(file, words.get()));
    }
    if (read.text != nullptr) {
        try {
            const vpfbuild::definition_shape shape =
                check_definition_text(path, file, prepared.first_line);
            read.columns = shape.columns;
            read.variable_length = shape.variable_length;
        } catch (...) {
            std::fclose(file);
            throw;
        }
    }
    std::fclose(file);
    if (read.text == nullptr) {
        throw bad_input(std::string(path) +
                        ": no header definition: the first line that is not a comment"
                        " must end with ';'");
    }
    return read;
}

// The rows, or the system's reason why they cannot be read.
std::ifstream open_rows(const char *path) {
    errno = 0;
    std::ifstream rows(path);
    if (!rows) {
        throw bad_input(errno != 0 ? system_error(path) : std::string(path) + ": cannot be read");
    }
    return rows;
}

// The name the library gives the index it creates.
std::string index_path_of(std::string table_path) {
    table_path.back() = table_path.back() >= 'A' && table_path.back() <= 'Z' ? 'X' : 'x';
    return table_path;
}

// Why the handle could not create the table, said of the file the user
// named: the handle created the staged copy of it or of its index.
std::string create_failure(const char *definition_path, const char *output,
                           const std::string &staged, const vpfh_table *handle) {
    if (vpfh_error(handle) == VPFH_BAD_ARGUMENT) {
        std::string_view said = vpfh_error_message(handle);
        if (said.starts_with("the definition: ")) said.remove_prefix(16);
        return std::string(definition_path) + ": header definition rejected: " + std::string(said);
    }
    const std::string failed = vpfh_error_path(handle);
    const bool index = !failed.empty() && failed != staged;
    return (index ? index_path_of(output) : std::string(output)) + ": " + handle_reason(handle);
}

// What the handle would refuse for reasons that belong to the definition
// or the output's name, said as such.
void check_definition(const read_definition_text &definition, const char *definition_path,
                      const char *output) {
    if (definition.columns == 0)
        throw bad_input(std::string(definition_path) + ": the header definition has no columns");
    if (definition.variable_length && index_path_of(output) == output) {
        throw bad_input(std::string(output) +
                        ": a table with variable-length rows cannot have a name that ends in"
                        " 'x' or 'X': its index file would take the same name");
    }
}

void build_table(const char *definition_path, const char *rows_path, const char *output, bool raw) {
    const read_definition_text definition = read_definition(definition_path, raw);
    std::ifstream rows = open_rows(rows_path);
    // The table and its index are written beside the output and put in
    // its place when whole, so that a failure leaves the old files as
    // they were.
    dump::staged_output staged(output);
    if (!staged.ready()) throw bad_input(std::string(output) + ": " + staged.error());
    check_definition(definition, definition_path, output);
    // Written in place (a device, say), a new index is still the tool's.
    const std::string index = index_path_of(staged.path());
    const bool new_index = staged.in_place() && !std::filesystem::exists(index);
    vpfh_table *handle = nullptr;
    if (vpfh_create(staged.path().c_str(), definition.text.get(), &handle) != VPFH_OK) {
        const std::string reason =
            handle != nullptr ? create_failure(definition_path, output, staged.path(), handle)
                              : std::string(output) + ": " + std::strerror(ENOMEM);
        (void)vpfh_close(handle);
        if (new_index) std::remove(index.c_str());
        throw bad_input(reason);
    }
    table_writer table(handle);
    try {
        write_rows(rows, rows_path, table, raw);
    } catch (...) {
        (void)table.close();
        if (new_index) std::remove(index.c_str());
        throw;
    }
    if (const vpfh_status closed = table.close(); closed != VPFH_OK) {
        if (new_index) std::remove(index.c_str());
        // The handle is gone with its close: the status is all it leaves.
        throw bad_input(std::string(output) + ": " +
                        (closed == VPFH_WRITE_FAILED ? "the table could not be written"
                                                     : vpfh_status_text(closed)));
    }
    if (const std::string reason = staged.commit(); !reason.empty())
        throw bad_input(std::string(output) + ": " + reason);
}

constexpr const char *usage = "usage: vpfbuild [--raw] DEFINITION ROWS OUTPUT_TABLE";

constexpr const char *help =
    "usage: vpfbuild [--raw] DEFINITION ROWS OUTPUT_TABLE\n"
    "Builds the VPF table OUTPUT_TABLE from the header definition in the text\n"
    "file DEFINITION and the rows in the text file ROWS: one row per line, one\n"
    "field per column separated by '|'.  A table with variable-length rows gets\n"
    "its index file too, named like OUTPUT_TABLE with the last character\n"
    "replaced by 'x' ('X' after an upper-case letter).  vpfbuild(1) describes\n"
    "the definition and the rows.\n"
    "Both files are read as UTF-8 and texts stored as ISO 8859-1; a character\n"
    "outside it is refused.\n"
    "  --raw  store the bytes of texts as they are\n"
    "Exit status: 0 when the table was written, 1 on a bad input (nothing is\n"
    "left behind), 2 on a wrong command line.\n";

// The status of an answer on standard output: 1, with the reason said,
// when it could not be written.
int answered() {
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
    const int error = errno != 0 ? errno : EIO;
    std::fprintf(stderr, "vpfbuild: write error: %s\n", std::strerror(error));
    return 1;
}

// The command line: options anywhere before "--", three operands.
struct command {
    std::vector<const char *> operands;
    bool raw = false;
    bool help = false;
    bool version = false;
    std::string unknown;  // the first option that is none of these
};

command read_command(int argc, char **argv) {
    command line;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (options_end || arg.size() < 2 || arg[0] != '-') {
            line.operands.push_back(argv[i]);
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "--help" || arg == "-h") {
            line.help = true;
        } else if (arg == "--version") {
            line.version = true;
        } else if (arg == "--raw") {
            line.raw = true;
        } else if (line.unknown.empty()) {
            line.unknown = arg;
        }
    }
    return line;
}

// --help and --version are answered on standard output; the exit status
// when one was, else -1.
int answer_option(const command &line) {
    errno = 0;
    if (line.help) {
        std::fputs(help, stdout);
        return answered();
    }
    if (line.version) {
        std::printf("vpfbuild (vpftable) %s\n", vpftable_version());
        return answered();
    }
    return -1;
}

}  // namespace

int main(int argc, char **argv) {
    const command line = read_command(argc, argv);
    if (!line.unknown.empty()) {
        std::fprintf(stderr, "vpfbuild: %s: no such option; %s\n", line.unknown.c_str(), usage);
        return 2;
    }
    if (const int answer = answer_option(line); answer >= 0) return answer;
    const size_t given = line.operands.size();
    if (given != 3) {
        std::fprintf(stderr, "vpfbuild: %zu argument%s given, 3 wanted; %s\n", given,
                     given == 1 ? "" : "s", usage);
        return 2;
    }
    if (line.operands[2][0] == '\0') {
        std::fprintf(stderr, "vpfbuild: the output table's path is empty; %s\n", usage);
        return 2;
    }
    // The table, or its index, put over the definition or the rows.
    const std::vector<const char *> &files = line.operands;
    for (const std::string &written : {std::string(files[2]), index_path_of(files[2])}) {
        if (dump::same_file(written, files[0]) || dump::same_file(written, files[1])) {
            std::fprintf(stderr, "vpfbuild: %s: is an input\n", written.c_str());
            return 2;
        }
    }
    try {
        build_table(line.operands[0], line.operands[1], line.operands[2], line.raw);
        return 0;
    } catch (const bad_input &problem) {
        std::fprintf(stderr, "vpfbuild: %s\n", problem.what());
        return 1;
    }
}
