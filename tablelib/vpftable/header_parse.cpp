// The table header: a length word, then a text naming the byte order, the
// table's description and narrative table, and one definition per column,
// each closed by ':'.  A table being read takes the text from its file; a
// table being written takes the definition text it was given, which
// becomes its header unchanged.
//
// The length word is damage-prone and decides how much is read and
// allocated, so it is checked against the file before anything is taken
// on trust: a header must be at least one byte and lie wholly inside the
// file.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "column_types.h"
#include "header_start.h"
#include "header_tokens.h"
#include "internal.h"
#include "release_columns.h"
#include "table_streams.h"

namespace {

using vpf::scratch_block;
using vpf::table_module::alloc_or_exit;

constexpr size_t description_room = sizeof(table_desc{}.table_description) - 1;
constexpr size_t narrative_room = sizeof(table_desc{}.narrative_table) - 1;
constexpr size_t column_description_room = sizeof(column_def{}.column_description) - 1;
constexpr size_t value_table_room = sizeof(column_def{}.value_table) - 1;

// The blanks that a table read from a file may spend on the null values of
// its fixed 'T' columns: its size, or 1 MiB when it is smaller.  A table
// with rows is as large as their text anyway, since every such column has a
// value in every row; an empty table holds its header alone and still gets
// whole null values; a damaged header that asks for billions of blanks
// costs a mebibyte.
constexpr int64_t text_null_floor = int64_t(1) << 20;

int64_t text_null_budget(int64_t file_length) { return std::max(file_length, text_null_floor); }

void report_bad_file() { std::fputs("\nparse_data_def: Bad VPF file.\n", vpf::messages()); }

void report_missing_id() {
    std::fputs("\nparse_data_def: No 'ID' in header definition.", vpf::messages());
    std::fputs("\n\t\tPlease fix input text header file.\n", vpf::messages());
}

void report_unknown_type(char letter) {
    std::fprintf(vpf::messages(), "\nparse_data_def: no such type < %c >", letter);
}

// The header text with its length L.  The block holds L + 1 characters, so
// that the text is terminated even before the closing ';' is cut off.
struct header_text {
    scratch_block<char> block;
    int32_t length = 0;
    // Most blanks the fixed 'T' columns' null values may take together (see
    // text_null_budget); counted per column, a header of many such columns
    // would ask for the budget many times over.
    int64_t text_null_limit = std::numeric_limits<int32_t>::max() - 1;
    size_t text_start = 0;
};

// The first byte of the text names the byte order of the length word
// before it.
bool read_stored_text(table_desc &table, header_text &header) {
    FILE *file = table.table_file;
    if (file == nullptr) {
        report_bad_file();
        return false;
    }
    const int64_t file_length = vpf::streams::find(file).length();
    const vpf::header_start start = vpf::read_header_start(file);
    const char c = start.first == EOF ? '\0' : char(start.first);
    table.msb_first = start.mark.msb_first;
    header.text_start = start.mark.text_start;

    const int32_t stored = start.length;
    // header_length is 4 + L and must fit as well.
    if (!start.have_length || stored <= 0 || stored > std::numeric_limits<int32_t>::max() - 4 ||
        4 + int64_t(stored) > file_length) {
        report_bad_file();
        return false;
    }
    byte_swap_active = vpf::swap_flag_for(table.msb_first);
    table.header_length = stored + 4;

    header.block.reset(static_cast<char *>(alloc_or_exit(stored + 1)));
    char *text = header.block.get();
    text[0] = c;
    text[stored] = '\0';
    if (VpfRead(text + 1, elem_char, stored - 1, file) != stored - 1) {
        report_bad_file();
        return false;
    }
    header.length = stored;
    header.text_null_limit = std::min(header.text_null_limit, text_null_budget(file_length));
    return true;
}

bool copy_definition_text(table_desc &table, header_text &header) {
    const char *source = table.definition_text != nullptr ? table.definition_text : "";
    const size_t length = std::strlen(source);
    if (length >= size_t(std::numeric_limits<int32_t>::max())) {
        report_bad_file();
        return false;
    }
    table.header_length = int32_t(length);
    header.block.reset(static_cast<char *>(alloc_or_exit(int32_t(length + 1))));
    std::memcpy(header.block.get(), source, length + 1);
    header.length = int32_t(length);
    table.msb_first = vpf::order_mark_of(source[0]).msb_first;
    header.text_start = vpf::order_mark_of(source[0]).text_start;
    byte_swap_active = vpf::swap_flag_for(table.msb_first);
    return true;
}

// The text proper: the closing ';' (whatever the last byte is) is dropped,
// and a NUL byte inside a damaged header ends the text, as it would end
// every item taken from it.
std::string_view text_of(header_text &header) {
    if (header.length == 0) return {};
    header.block.get()[header.length - 1] = '\0';
    return std::string_view(header.block.get());
}

void copy_cut(char *target, size_t room, std::string_view item) {
    item = item.substr(0, std::min(item.size(), room));
    std::memcpy(target, item.data(), item.size());
    target[item.size()] = '\0';
}

// A ':' closes a definition unless a backslash stands before it or a
// comment ('#' up to a backslash or ':') hides it.  Quotes are not seen.
int64_t count_columns(std::string_view text, size_t from) {
    int64_t count = 0;
    for (size_t i = from; i < text.size(); ++i) {
        switch (text[i]) {
            case '\\': ++i; break;
            case ':': ++count; break;
            case '#': i = std::min(text.find_first_of("\\:", i + 1), text.size()); break;
            default: break;
        }
    }
    return count;
}

char *blanks(int32_t count) {
    auto *text = static_cast<char *>(alloc_or_exit(count + 1));
    std::memset(text, ' ', size_t(count));
    text[count] = '\0';
    return text;
}

// The record length is known to be fixed while it is not negative.  A
// fixed 'T' column's blanks come out of text_blanks_left; every other null
// value is the type's null element.
void set_null_value(column_def &column, const vpf::column_type &type, bool fixed,
                    int64_t &text_blanks_left) {
    if (type.form != vpf::value_form::text) {
        if (type.null_element != nullptr)
            std::memcpy(&column.null_value, type.null_element, size_t(type.memory_bytes));
        return;
    }
    if (!fixed || column.element_count < 0) {
        column.null_value.as_text = blanks(vpf::variable_text_null_length);
        return;
    }
    const int64_t length = std::min<int64_t>(column.element_count, text_blanks_left);
    text_blanks_left -= length;
    column.null_value.as_text = blanks(int32_t(length));
}

// Adds the column to the record length; false when the sum leaves 32 bits.
bool add_to_record_length(const column_def &column, const vpf::column_type &type,
                          int64_t &record_length) {
    if (record_length < 0) return true;
    if (type.form == vpf::value_form::key_triplets) {
        record_length = -1;
        return true;
    }
    record_length += int64_t(type.stored_bytes) * column.element_count;
    return record_length >= std::numeric_limits<int32_t>::min() &&
           record_length <= std::numeric_limits<int32_t>::max();
}

char *kept_name(scratch_block<char> item) {
    const std::string_view name(item.get());
    if (name.empty() || name == "-") return nullptr;
    return item.release();
}

// The three table names may be left out from the end; an empty thematic
// index item is the ':' that closes the definition.
void parse_optional_names(std::string_view text, size_t &p, column_def &column) {
    copy_cut(column.value_table, value_table_room, vpf::next_item(text, p, ',').get());
    scratch_block<char> thematic = vpf::next_token(text, p, ',');
    if (thematic.get()[0] == '\0') return;
    column.thematic_index = kept_name(std::move(thematic));
    column.narrative_name = kept_name(vpf::next_token(text, p, ','));
}

struct header_state {
    std::string_view text;
    size_t p = 0;
    int64_t record_length = 0;
    int64_t text_null_limit = 0;
};

bool parse_column(header_state &state, int32_t i, column_def &column) {
    const std::string_view text = state.text;
    size_t &p = state.p;

    scratch_block<char> name = vpf::next_item(text, p, '=');
    trim_trailing_blanks(name.get());
    column.column_name = name.release();
    column.type_code = char(std::toupper(static_cast<unsigned char>(vpf::next_letter(text, p))));
    const std::optional<int32_t> count = vpf::next_count(text, p);
    if (i == 0 && std::strcmp(column.column_name, "ID") != 0) {
        report_missing_id();
        return false;
    }
    if (!count) {
        report_bad_file();
        return false;
    }
    column.element_count = *count;
    if (column.element_count == -1) state.record_length = -1;
    const vpf::column_type *type = vpf::column_type_of(column.type_code);
    if (type == nullptr) {
        report_unknown_type(column.type_code);
        return false;
    }
    // The sum is checked before the null value is made, so that a count
    // too large for any table never reaches the allocator.
    const bool fixed = state.record_length >= 0;
    if (!add_to_record_length(column, *type, state.record_length)) {
        report_bad_file();
        return false;
    }
    set_null_value(column, *type, fixed, state.text_null_limit);

    column.key_kind = vpf::next_letter(text, p);
    scratch_block<char> description = vpf::next_item(text, p, ',');
    trim_trailing_blanks(description.get());
    copy_cut(column.column_description, column_description_room, description.get());
    parse_optional_names(text, p, column);
    p = std::min(p + 1, text.size());
    return true;
}

// Until the last column is parsed, a failure gives back every column made.
class columns_guard {
public:
    columns_guard(column_def *columns, int32_t count) : columns_(columns), count_(count) {}
    ~columns_guard() {
        if (columns_ == nullptr) return;
        for (int32_t i = 0; i < count_; ++i) vpf::release_column(columns_[i]);
        std::free(columns_);
    }
    columns_guard(const columns_guard &) = delete;
    columns_guard &operator=(const columns_guard &) = delete;
    column_def *release() { return std::exchange(columns_, nullptr); }

private:
    column_def *columns_;
    int32_t count_;
};

// One definition more than the header holds, zeroed, so that a failure
// part-way can free every entry alike.
column_def *allocate_columns(int64_t count) {
    const int64_t bytes = (count + 1) * int64_t(sizeof(column_def));
    if (bytes > std::numeric_limits<int32_t>::max()) return nullptr;
    auto *columns = static_cast<column_def *>(alloc_or_exit(int32_t(bytes)));
    std::memset(columns, 0, size_t(bytes));
    return columns;
}

bool parse_columns(table_desc &table, header_state &state) {
    const int64_t count = count_columns(state.text, state.p);
    column_def *columns = allocate_columns(count);
    if (columns == nullptr) {
        report_bad_file();
        return false;
    }
    columns_guard guard(columns, int32_t(count));
    for (int32_t i = 0; i < int32_t(count); ++i)
        if (!parse_column(state, i, columns[i])) return false;
    table.columns = guard.release();
    table.column_count = int32_t(count);
    return true;
}

}  // namespace

extern "C" int32_t parse_data_def(table_desc *table) {
    if (table == nullptr) return 0;
    table->column_count = 0;
    table->columns = nullptr;

    header_text header;
    const bool have_text = table->open_mode == mode_read ? read_stored_text(*table, header)
                                                         : copy_definition_text(*table, header);
    if (!have_text) return 0;

    header_state state;
    state.text = text_of(header);
    state.text_null_limit = header.text_null_limit;
    state.p = std::min(header.text_start, state.text.size());
    if (state.p < state.text.size() && state.text[state.p] == ';') ++state.p;

    copy_cut(table->table_description, description_room,
             vpf::next_item(state.text, state.p, ';').get());
    copy_cut(table->narrative_table, narrative_room,
             vpf::next_item(state.text, state.p, ';').get());
    if (!parse_columns(*table, state)) return 0;
    return int32_t(state.record_length);
}

extern "C" char *trim_trailing_blanks(char *s) {
    if (s == nullptr) return s;
    size_t length = std::strlen(s);
    while (length > 1 && s[length - 1] == ' ') --length;
    s[length] = '\0';
    if (char *line_end = std::strchr(s, '\n')) *line_end = '\0';
    return s;
}
