#include "dump/table_walk.h"

#include <cstdio>
#include <optional>

#include "dump/output_file.h"
#include "dump/table_access.h"

namespace dump {

namespace {

// An index that loses rows is damage, said with the rows the table file
// holds (after the library's own words on a count above the entries, which
// stay as they always were).
status index_damage(const program &tool, const std::string &path, const table_desc &table) {
    const std::string shortfall = index_shortfall(path, table);
    if (shortfall.empty()) return status::complete;
    // The library's words begin with a line end and leave the line open:
    // the report goes on a line of its own after them.
    if (index_survey survey{};
        survey_index(path.c_str(), table, &survey) == 1 && survey.count != survey.entries)
        std::fputc('\n', stderr);
    tool.report(path, shortfall);
    return status::damaged;
}

}  // namespace

int dump_table(const program &tool, const std::string &path, row_printer print_row,
               std::string_view row_end) {
    output_file standard_output(tool, std::nullopt);
    output out(standard_output.stream());
    table_desc table = vpf_open_table(path.c_str(), storage_file, "rb", nullptr);
    status outcome = table.is_open != 0 ? status::complete : status::failed;
    if (table.is_open != 0) outcome = index_damage(tool, path, table);

    // After a failed write nothing more can reach the reader: the walk stops.
    for (int64_t n = 1; n <= table.row_count && !out.failed(); ++n) {
        out.checkpoint();
        table_row row = fetch_row(int32_t(n), table);
        if (row == nullptr || !print_row(out, row, table))
            outcome = worse(outcome, status::damaged);
        if (!row_end.empty()) out.text(row_end);
        release_row(row, table);
    }
    out.sync();
    close_table(&table);
    out.text("END");
    return int(worse(outcome, standard_output.finish(out)));
}

}  // namespace dump
