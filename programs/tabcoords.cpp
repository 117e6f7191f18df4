// tabcoords: prints every row's ID and two-dimensional float coordinates.
//
//     tabcoords [TABLE]
//
// Per row: the integers of column 0 when it is an 'I' column, one per line,
// then one "x y " line per coordinate of every 'C' column, then END; after
// the last row a final END without a line end.
#include "dump/command_line.h"
#include "dump/output_sink.h"
#include "dump/table_walk.h"
#include "dump/tool_program.h"
#include "vpftable.h"

namespace {

constexpr const char *usage =
    "usage: tabcoords [TABLE]\n"
    "Prints, row by row, the ID (column 0, when an integer column) and every\n"
    "two-dimensional float coordinate of the VPF table TABLE, each row closed\n"
    "by a line END, and END once more at the end.  Without TABLE, the path is\n"
    "read as one line from standard input.\n"
    "Exit status: 0 after a complete dump; 1 when the table cannot be opened,\n"
    "standard output cannot be written or memory runs out; 2 when rows or\n"
    "values of the table cannot be read (the dump goes on past them); 3 after\n"
    "\"Abnormal program termination\".\n";

bool print_row(dump::output &out, table_row row, const table_desc &table) {
    bool whole = true;
    for (int32_t c = 0; c < table.column_count; ++c) {
        if (dump::is_id_column(table, c)) {
            whole = dump::print_ids(out, row, table, "\n") && whole;
        } else if (table.columns[c].type_code == 'C') {
            whole = dump::each_value(out, c, row, table, coord_2f{0.0f, 0.0f},
                                     [&](coord_2f point) { out.coordinate(point); }) &&
                    whole;
        }
    }
    return whole;
}

}  // namespace

int main(int argc, char **argv) {
    const dump::program tool("tabcoords", usage);
    if (const int answered = dump::answer_option(argc, argv, tool); answered >= 0) return answered;
    return dump::dump_table(tool, dump::table_path(argc, argv), print_row, "END\n");
}
