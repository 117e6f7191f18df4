// The SQL columns of a feature table, made from its table's columns.
#include <gtest/gtest.h>

#include <vector>

#include "gpkg/column_mapping.h"

namespace {

// Feeds hand-made column lists to map_columns and compares the whole result, in order, with the
// SQL columns wanted. An expected source is the column's index in the input list, so a wrong skip
// or split shows up as a shifted number. No file or database is involved.
vpfh_column_info column(const char *name, char type, int32_t count) {
    return {name, type, count, 'N', "", "", "", ""};
}

struct expected {
    std::string name;
    gpkg::sql_type type;
    int32_t source;
    gpkg::value_part part;
};

void expect_columns(const std::vector<gpkg::sql_column> &got, const std::vector<expected> &want) {
    // A fatal check, since the loop indexes both lists by the size of one.
    ASSERT_EQ(got.size(), want.size());
    for (size_t n = 0; n < got.size(); ++n) {
        // Names the wanted column in a failure, which would otherwise show only two differing
        // values.
        SCOPED_TRACE(want[n].name);
        EXPECT_EQ(got[n].name, want[n].name);
        EXPECT_EQ(got[n].type, want[n].type);
        EXPECT_EQ(got[n].source, want[n].source);
        EXPECT_EQ(got[n].part, want[n].part);
    }
}

using gpkg::sql_type;
using gpkg::value_part;

TEST(ColumnMapping, EachTypeHasItsSqlTypeAndKeysThreeColumns) {
    // A count of 1 gives a plain value, and so does text of any length. Other counts, as in VALUES
    // (-1), PAIR (2) and DATES (3), give JSON text, as do types C and Y whatever their count. The
    // two X columns give nothing.
    const std::vector<vpfh_column_info> columns = {
        column("ID", 'I', 1),       column("F_CODE", 'T', 5),  column("NAM", 'T', -1),
        column("POP", 'I', 1),      column("LVL", 'S', 1),     column("HGT", 'F', 1),
        column("DEPTH", 'R', 1),    column("DATE", 'D', 1),    column("FAC_ID", 'K', 1),
        column("UNUSED", 'X', 1),   column("VALUES", 'I', -1), column("PAIR", 'F', 2),
        column("AT", 'C', 1),       column("SHAPE", 'Y', -1),  column("DATES", 'D', 3),
        column("NOTHING", 'X', -1),
    };
    // The id column keeps its default here, which leaves out ID at index 0; the first SQL column
    // is therefore F_CODE with source 1.
    gpkg::mapping_options options;
    options.decoded = {3, 9};  // POP, and an 'X' column, which has no values to describe
    expect_columns(gpkg::map_columns(columns, options),
                   {{"F_CODE", sql_type::text, 1, value_part::scalar},
                    {"NAM", sql_type::text, 2, value_part::scalar},
                    {"POP", sql_type::integer, 3, value_part::scalar},
                    {"POP_DESCRIPTION", sql_type::text, 3, value_part::description},
                    {"LVL", sql_type::integer, 4, value_part::scalar},
                    {"HGT", sql_type::real, 5, value_part::scalar},
                    {"DEPTH", sql_type::real, 6, value_part::scalar},
                    {"DATE", sql_type::text, 7, value_part::scalar},
                    {"FAC_ID_ROW", sql_type::integer, 8, value_part::key_row},
                    {"FAC_ID_TILE", sql_type::integer, 8, value_part::key_tile},
                    {"FAC_ID_EXTERNAL", sql_type::integer, 8, value_part::key_external},
                    {"VALUES", sql_type::text, 10, value_part::json},
                    {"PAIR", sql_type::text, 11, value_part::json},
                    {"AT", sql_type::text, 12, value_part::json},
                    {"SHAPE", sql_type::text, 13, value_part::json},
                    {"DATES", sql_type::text, 14, value_part::json}});
}

TEST(ColumnMapping, NamesThatClashWithoutRegardToCaseAreNumbered) {
    // The names fid and GEOM clash with no earlier column in this list, yet both get _2: they
    // count as taken from the start. A_ROW comes before the key A, so the key's row column becomes
    // A_ROW_2 while A_TILE and A_EXTERNAL stay as they are.
    const std::vector<vpfh_column_info> columns = {
        column("ID", 'I', 1),
        column("fid", 'I', 1),
        column("GEOM", 'T', -1),
        column("A_ROW", 'I', 1),
        column("A", 'K', 1),
        column("B", 'I', 1),
        column("b_description", 'T', 4),
    };
    gpkg::mapping_options options;
    options.id_column = -1;  // every column kept
    // B at index 5 is described, and its B_DESCRIPTION is placed right after it. The table's own
    // b_description comes later and differs only in case, so it is the one numbered, with its
    // spelling kept.
    options.decoded = {5};
    expect_columns(gpkg::map_columns(columns, options),
                   {{"ID", sql_type::integer, 0, value_part::scalar},
                    {"fid_2", sql_type::integer, 1, value_part::scalar},
                    {"GEOM_2", sql_type::text, 2, value_part::scalar},
                    {"A_ROW", sql_type::integer, 3, value_part::scalar},
                    {"A_ROW_2", sql_type::integer, 4, value_part::key_row},
                    {"A_TILE", sql_type::integer, 4, value_part::key_tile},
                    {"A_EXTERNAL", sql_type::integer, 4, value_part::key_external},
                    {"B", sql_type::integer, 5, value_part::scalar},
                    {"B_DESCRIPTION", sql_type::text, 5, value_part::description},
                    {"b_description_2", sql_type::text, 6, value_part::scalar}});
}

}  // namespace
