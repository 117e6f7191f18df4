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

// A text of one element is a lone character; any other is a string.
// Returns whether the text could be read.
bool print_text(dump::output &out, int32_t c, table_row row, const table_desc &table) {
    out.checkpoint();
    const std::optional<std::string_view> text = dump::text_value(row, table, c);
    if (!text) return false;
    print_line(out, *text);
    return table.columns[c].element_count != 1 || row[c].data != nullptr;
}

bool print_row(dump::output &out, table_row row, const table_desc &table) {
    bool whole = true;
    // The columns are read once: the output's stores could otherwise be
    // taken to change them.
    const column_def *columns = table.columns;
    const int32_t column_count = table.column_count;
    for (int32_t c = 0; c < column_count; ++c) {
        if (dump::is_id_column(table, c)) {
            whole = dump::print_ids(out, row, table, "   ") && whole;
        } else if (columns[c].type_code == 'T') {
            whole = print_text(out, c, row, table) && whole;
        }
    }
    return whole;
}

}  // namespace

int main(int argc, char **argv) {
    const dump::program tool("tabtext", usage);
    if (const int answered = dump::answer_option(argc, argv, tool); answered >= 0) return answered;
    return dump::dump_table(tool, dump::table_path(argc, argv), print_row, "");
}
