// tabcoords: prints every row's ID and two-dimensional float coordinates.
//
//     tabcoords [TABLE]
//
// Per row: the integers of column 0 when it is an 'I' column, one per line,
// then one "x y " line per coordinate of every 'C' column, then END; after
// the last row a final END without a line end.
#include <cstdlib>

#include "dump_output.h"
#include "vpftable.h"

namespace {

constexpr const char *usage =
    "usage: tabcoords [TABLE]\n"
    "Prints, row by row, the ID (column 0, when an integer column) and every\n"
    "two-dimensional float coordinate of the VPF table TABLE, each row closed\n"
    "by a line END, and END once more at the end.  Without TABLE, the path is\n"
    "read as one line from standard input.\n"
    "Exit status: 0 after a complete dump, 1 when the table cannot be opened.\n";

void print_coordinates(dump::output &out, int32_t c, table_row row, const table_desc &table) {
    int32_t count = 0;
    out.checkpoint();
    if (table.columns[c].element_count == 1) {
        coord_2f point{0.0f, 0.0f};
        extract_field(c, row, table, &point, &count);
        out.coordinate(point);
        return;
    }
    auto *points = static_cast<coord_2f *>(extract_field(c, row, table, nullptr, &count));
    if (points == nullptr) return;
    for (int32_t i = 0; i < count; ++i) out.coordinate(points[i]);
    std::free(points);
}

void print_row(dump::output &out, table_row row, const table_desc &table) {
    for (int32_t c = 0; c < table.column_count; ++c) {
        if (dump::is_id_column(table, c)) {
            dump::print_ids(out, row, table, "\n");
        } else if (table.columns[c].type_code == 'C') {
            print_coordinates(out, c, row, table);
        }
    }
}

}  // namespace

// The data-disc prompt, on the console; no second try.
extern "C" int16_t show_lines(char **lines, int16_t n) {
    for (int16_t i = 0; i < n; ++i) std::puts(lines[i]);
    return 0;
}

int main(int argc, char **argv) {
    if (dump::answer_option(argc, argv, "tabcoords", usage)) return 0;
    dump::output out;
    const std::string path = dump::table_path(argc, argv);
    table_desc table = vpf_open_table(path.c_str(), storage_file, "rb", nullptr);
    const bool opened = table.is_open != 0;

    for (int64_t n = 1; n <= table.row_count; ++n) {
        out.checkpoint();
        table_row row = fetch_row(int32_t(n), table);
        if (row != nullptr) print_row(out, row, table);
        out.text("END\n");
        release_row(row, table);
    }
    out.sync();
    close_table(&table);
    out.text("END");
    return opened ? 0 : 1;
}
