// tabtext: prints every row's ID and text values.
//
//     tabtext [TABLE]
//
// Per row: the integers of column 0 when it is an 'I' column, each followed
// by three blanks, then every 'T' value on a line of its own; after the
// last row END without a line end.
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "dump/command_line.h"
#include "dump/output_sink.h"
#include "dump/table_walk.h"
#include "dump/tool_program.h"
#include "vpftable.h"

namespace {

constexpr const char *usage =
    "usage: tabtext [TABLE]\n"
    "Prints, row by row, the ID (column 0, when an integer column) followed by\n"
    "three blanks, then every text value of the VPF table TABLE on a line of\n"
    "its own, and END at the end.  Without TABLE, the path is read as one line\n"
    "from standard input.\n"
    "Exit status: 0 after a complete dump; 1 when the table cannot be opened,\n"
    "standard output cannot be written or memory runs out; 2 when rows or\n"
    "values of the table cannot be read (the dump goes on past them); 3 after\n"
    "\"Abnormal program termination\".\n";

// The text and its line end, in one reserve of the buffer where they fit.
void print_line(dump::output &out, std::string_view text) {
    if (text.size() >= dump::output::capacity) {
        out.text(text);
        out.character('\n');
        return;
    }
    char *at = out.reserve(text.size() + 1);
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\n';
    out.commit(text.size() + 1);
}

// A 'T' column, and whether it holds a lone character (one element).
struct text_column {
    int32_t position;
    bool single;
};

// Returns whether the text could be read.  The text is read where the row
// holds it, without a call to the library: the walk's checkpoint before
// the row serves all its values.
bool print_text(dump::output &out, text_column column, table_row row) {
    const field_value &field = row[column.position];
    const std::optional<std::string_view> text = dump::text_value(field, column.single);
    if (!text) return false;
    print_line(out, *text);
    return !column.single || field.data != nullptr;
}

// The columns printed, found once a table: whether column 0 holds the IDs,
// and the 'T' columns in order.
struct printed_columns {
    const column_def *columns = nullptr;
    int32_t column_count = -1;
    bool ids = false;
    std::vector<text_column> texts;

    const printed_columns &of(const table_desc &table) {
        if (table.columns == columns && table.column_count == column_count) return *this;
        columns = table.columns;
        column_count = table.column_count;
        ids = column_count > 0 && dump::is_id_column(table, 0);
        texts.clear();
        for (int32_t c = 0; c < column_count; ++c)
            if (columns[c].type_code == 'T') texts.push_back({c, columns[c].element_count == 1});
        return *this;
    }
};

bool print_row(dump::output &out, table_row row, const table_desc &table) {
    static printed_columns printed;
    const printed_columns &columns = printed.of(table);
    bool whole = !columns.ids || dump::print_ids(out, row, table, "   ");
    for (const text_column column : columns.texts) whole = print_text(out, column, row) && whole;
    return whole;
}

}  // namespace

int main(int argc, char **argv) {
    const dump::program tool("tabtext", usage);
    if (const int answered = dump::answer_option(argc, argv, tool); answered >= 0) return answered;
    return dump::dump_table(tool, dump::table_path(argc, argv), print_row, "");
}
