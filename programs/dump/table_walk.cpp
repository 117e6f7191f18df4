#include "dump/table_walk.h"

namespace dump {

int dump_table(output &out, const std::string &path, row_printer print_row,
               std::string_view row_end) {
    table_desc table = vpf_open_table(path.c_str(), storage_file, "rb", nullptr);
    const bool opened = table.is_open != 0;

    for (int64_t n = 1; n <= table.row_count; ++n) {
        out.checkpoint();
        table_row row = fetch_row(int32_t(n), table);
        if (row != nullptr) print_row(out, row, table);
        if (!row_end.empty()) out.text(row_end);
        release_row(row, table);
    }
    out.sync();
    close_table(&table);
    out.text("END");
    return opened ? 0 : 1;
}

}  // namespace dump
