// The walk over a table that the dump programs share: every row fetched
// in order and handed to the program's printer, and the helpers that take
// a column's values out of a row.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "dump/output_sink.h"
#include "dump/tool_program.h"
#include "vpftable.h"

namespace dump {

// Column c's values, each given to print: the single value (starting as
// blank, which stays when the row has no data for it), or every element of
// the row's array.  The column definition decides which, as it does for
// extract_field; the values are read where the row holds them, which
// spares a copy of each array.  Returns whether the value could be read: a
// value with elements but no data (coordinates that found no memory) could
// not.
template <typename T, typename Print>
bool each_value(output &out, int32_t c, table_row row, const table_desc &table, T blank,
                Print &&print) {
    out.checkpoint();
    const field_value &field = row[c];
    if (table.columns[c].element_count == 1) {
        T value = blank;
        if (field.data != nullptr) std::memcpy(&value, field.data, sizeof value);
        print(value);
        return field.data != nullptr;
    }
    if (field.data == nullptr) return field.count <= 0;
    const auto *bytes = static_cast<const unsigned char *>(field.data);
    for (int32_t i = 0; i < field.count; ++i) {
        T value;
        std::memcpy(&value, bytes + size_t(i) * sizeof value, sizeof value);
        print(value);
    }
    return true;
}

// A text value as extract_field hands it out: a lone character for a
// column of one element, single (blank when the row has no data for it),
// else the text up to its first NUL; nullopt for a text without data.  A
// row read from a table holds its texts zeroed from their first NUL on, so
// a text whose last byte is not NUL runs its whole count: most texts are
// measured without a search.
inline std::optional<std::string_view> text_value(const field_value &field, bool single) {
    const auto *text = static_cast<const char *>(field.data);
    if (single) return text != nullptr ? std::string_view(text, 1) : std::string_view(" ", 1);
    if (text == nullptr || field.count < 0) return std::nullopt;
    const auto count = size_t(field.count);
    if (count > 0 && text[count - 1] != '\0') return std::string_view(text, count);
    return std::string_view(text, strnlen(text, count));
}

// Whether column c holds the row's IDs: column 0, when it is an integer
// column.
inline bool is_id_column(const table_desc &table, int32_t c) {
    return c == 0 && table.columns[0].type_code == 'I';
}

// Column 0's integers, each followed by tail; whether they could be read.
inline bool print_ids(output &out, table_row row, const table_desc &table, std::string_view tail) {
    return each_value<int32_t>(out, 0, row, table, 0, [&](int32_t id) { out.number(id, tail); });
}

// Prints what the program shows of a row; returns whether every value it
// printed could be read.
using row_printer = bool (*)(output &out, table_row row, const table_desc &table);

// Opens the table at path for reading, its rows left in the file; gives
// every row that can be read to print_row and writes row_end after every
// row, read or not; closes the table and writes "END", all on standard
// output.  A write that fails ends the dump at once, with "PROGRAM: write
// error: reason" on standard error.  Returns the exit status: 0 after a
// complete dump; 1 when the table could not be opened (the library has said
// why) or standard output could not be written; 2 when rows or values could
// not be read (the library reports the rows).
int dump_table(const program &tool, const std::string &path, row_printer print_row,
               std::string_view row_end);

}  // namespace dump
