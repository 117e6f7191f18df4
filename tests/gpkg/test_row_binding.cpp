// A table row's values into a feature table: a byte-made table of every
// attribute type read through the handle, mapped, written and read back
// with SQLite, a row of values beside a row of the types' null values.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <bit>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "fixture.h"
#include "gpkg/writer.h"
#include "vpfhandle.h"

namespace {

// The columns count from 0 in this order, which makes CODE column 2, and write_towns must append
// each row's fields in the same order. A column with the count '*' starts with its own int32
// element count in the row, so row lengths vary and the table needs the index file written beside
// it.
constexpr const char *header =
    "L;Towns;-;ID=I,1,P,-,:NAM=T,*,N,-,:CODE=T,3,N,-,code.vdt,-,-,:POP=I,1,N,-,:LVL=S,1,N,-,:"
    "HGT=F,1,N,-,:DEPTH=R,1,N,-,:DATE=D,1,N,-,:FACE=K,1,N,-,:VALS=I,*,N,-,:AT=C,1,N,-,:"
    "PTS=Z,*,N,-,:;";

// Both null patterns are NaNs, which compare unequal even to themselves, so they are given as
// bits.
const float float_null = std::bit_cast<float>(0x7FFFFFFFu);
const double double_null = std::bit_cast<double>(uint64_t(0x7FFFFFFFFFFFFFFF));

void write_towns(const fixture::temp_dir &dir) {
    fixture::bytes b = fixture::table_start(header);
    const auto header_bytes = int32_t(b.size());
    std::vector<int32_t> lengths;
    size_t start = b.size();
    // NAM's count of 11 is nine letters, the ü being the single byte FC, and two blanks; it reads
    // back as UTF-8 without the blanks.
    b.i32(1).i32(11).text("Oberm\xFChle  ").text("AP ").i32(1200).i16(-3).f32(2.5f).f64(0.1);
    // The key of 0x50 reads back as 7, 3 and null, the 0x00 key of the second row as three nulls.
    b.text("19970401000000+0000 ").key(0x50, 7, 3, 0);
    b.i32(3).i32(1).i32(-2147483647).i32(-5).f32(8.5f).f32(49.75f);
    b.i32(2).f32(1).f32(2).f32(3).f32(4.5f).f32(5).f32(6);
    lengths.push_back(int32_t(b.size() - start));
    start = b.size();
    // Blanks depend on the column: in NAM, of variable length, they read back as an empty text, in
    // the fixed CODE and DATE as null.
    b.i32(2).i32(2).text("  ").text("   ").i32(-2147483647).i16(-32767).f32(float_null);
    b.f64(double_null).text("                    ").key(0x00, 0, 0, 0);
    // A count of 0 gives "[]" for VALS but null for PTS, while AT's two zeros are real values,
    // "[0,0]".
    b.i32(0).f32(0).f32(0).i32(0);
    lengths.push_back(int32_t(b.size() - start));
    fixture::write_file(dir.file("towns"), b.data());
    fixture::write_file(dir.file("townx"), fixture::index_for(lengths, header_bytes));
}

using value = std::variant<std::monostate, int64_t, double, std::string>;

// Each value keeps SQLite's storage class as its variant alternative, so the integer 1200 would
// not equal a real 1200.0. If the statement cannot be prepared, the expectation fails and the
// result is empty.
std::vector<std::vector<value>> rows_of(const std::string &path, const std::string &table) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    const std::string sql = "SELECT * FROM " + table + " ORDER BY fid";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    std::vector<std::vector<value>> rows;
    while (select && sqlite3_step(select) == SQLITE_ROW) {
        std::vector<value> row;
        for (int c = 0; c < sqlite3_column_count(select); ++c) {
            switch (sqlite3_column_type(select, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(int64_t(sqlite3_column_int64(select, c)));
                    break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(select, c)); break;
                case SQLITE_TEXT:
                    row.emplace_back(
                        reinterpret_cast<const char *>(sqlite3_column_text(select, c)));
                    break;
                // NULL and BLOB both end here as monostate.
                default: row.emplace_back(std::monostate{}); break;
            }
        }
        rows.push_back(std::move(row));
    }
    // The statement goes first, since sqlite3_close refuses a connection that still has one.
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows;
}

TEST(RowBinding, EveryTypeAndItsNullValueReadBackAsTheColumnsSay) {
    fixture::temp_dir dir;
    write_towns(dir);
    vpfh_table *table = nullptr;
    ASSERT_EQ(vpfh_open(dir.file("towns").c_str(), &table), VPFH_OK) << vpfh_error_message(table);
    std::vector<vpfh_column_info> infos(size_t(vpfh_column_count(table)));
    for (int32_t n = 0; n < int32_t(infos.size()); ++n) vpfh_column(table, n, &infos[size_t(n)]);

    gpkg::class_definition d;
    d.table_name = "TOWNS";
    d.geometry_type = gpkg::column_geometry::point;
    gpkg::mapping_options options;
    // Asks for a description column beside CODE, filled through the describer below.
    options.decoded = {2};
    d.columns = gpkg::map_columns(infos, options);
    const gpkg::describer describe = [](int32_t column, const vpfh_row *row) {
        int32_t length = 0;
        const std::string code(vpfh_text(row, column, &length), 2);
        return code == "AP" ? std::optional<std::string>("Airport") : std::nullopt;
    };

    gpkg::writer out;
    int32_t id = -1;
    const std::string path = dir.file("towns.gpkg");
    ASSERT_TRUE(out.open(path).ok());
    ASSERT_TRUE(out.add_class(d, id).ok());
    gpkg::row_batch batch(id, d.columns.size());
    const vpfh_row *row = nullptr;
    // Any status but VPFH_OK ends the loop, so a failed read shows up as missing rows in the last
    // comparison.
    while (vpfh_next(table, &row) == VPFH_OK) {
        batch.begin_row(vpfh_ints(row, 0)[0]);
        gpkg::add_row_values(batch, row, d.columns, describe);
        ASSERT_TRUE(batch.set_geometry({}, d.geometry_type, 4326).ok());
    }
    // The table is closed before the batch is written, so the batch must not depend on the table's
    // rows any more.
    vpfh_close(table);
    ASSERT_TRUE(out.write(batch).ok());
    ASSERT_TRUE(out.finish_class(id).ok());
    ASSERT_TRUE(out.finish().ok());

    const value null;
    // Sixteen values a row: the fid taken from ID, the geometry, then 14 from the other eleven
    // columns, as CODE gives two and FACE three.
    const std::vector<std::vector<value>> want = {
        {int64_t(1), null, "Obermühle", "AP", "Airport", int64_t(1200), int64_t(-3), 2.5, 0.1,
         "19970401000000+0000", int64_t(7), int64_t(3), null, "[1,null,-5]", "[8.5,49.75]",
         "[[1,2,3],[4.5,5,6]]"},
        {int64_t(2), null, "", null, null, null, null, null, null, null, null, null, null, "[]",
         "[0,0]", null},
    };
    EXPECT_EQ(rows_of(path, "TOWNS"), want);
}

}  // namespace
