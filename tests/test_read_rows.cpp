// Reading rows from byte-made tables: every kind of value in both byte
// orders, with the index and the rows in memory or in their files; key
// triplets; copies and releases; and damaged files, which must give none
// with one message and never read or allocate past what the file holds.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "fixture.h"
#include "guards.h"
#include "platform.h"
#include "vpftable.h"

namespace {

using guards::free_memory_as;
using guards::open_table;

using fixture::byte_string;

// A fetched row, released at the end of scope.
class fetched {
public:
    // Takes over a row that is already in memory, such as one from row_cpy. The descriptor is held
    // by value, so release_row gets this object's copy and not the caller's variable.
    fetched(const table_desc &table, table_row row) : table_(table), row_(row) {}
    // The row number comes first to keep this apart from the constructor that adopts a row. The
    // fetch may give nullptr, so tests check the object as a bool before they index it.
    fetched(int32_t n, const table_desc &table) : fetched(table, fetch_row(n, table)) {}
    // Runs for a null row as well, which is why release_row has to accept nullptr;
    // ReleasingNoRowDoesNothing holds it to that.
    ~fetched() { release_row(row_, table_); }
    // Two owners of one row would release it twice. A fetched can still be returned from a
    // function as a temporary, because C++17 builds it directly in its destination.
    fetched(const fetched &) = delete;
    fetched &operator=(const fetched &) = delete;
    table_row get() const { return row_; }
    const field_value &operator[](int column) const { return row_[column]; }
    explicit operator bool() const { return row_ != nullptr; }

private:
    table_desc table_;
    table_row row_;
};

// Copies element i out of a value's block. The index counts elements, not bytes: i = 1 for an
// 8-byte coord_2f starts at byte 8. Neither the count nor a null data pointer is checked here, so
// the caller must have checked both.
template <typename T>
T element(const field_value &value, size_t i = 0) {
    // memcpy makes no demand on the alignment of the row's block, which a cast to T * would.
    T out;
    std::memcpy(&out, static_cast<const char *>(value.data) + i * sizeof(T), sizeof(T));
    return out;
}

// Reads up to the first NUL, so the value must be terminated. A text of one character is not; take
// that one with element<char>.
std::string text_of(const field_value &value) { return static_cast<const char *>(value.data); }

// The parts of a packed key triplet, as plain values.
std::array<int32_t, 4> parts_of(const key_triplet &key) {
    // Copying into an array gives EXPECT_EQ something it can bind to, compare part by part and
    // print when it fails.
    return {key.size_codes, key.row_id, key.tile_id, key.external_id};
}

// Writes a table file and, for variable-length rows, its index ("tab" and
// "tax"); returns the table's path.
std::string write_table(const fixture::temp_dir &dir, std::string_view header, bool msb_first,
                        const std::vector<byte_string> &rows, bool with_index = true) {
    // Rows follow the header without a gap and their lengths are noted on the way, so the index
    // can give each row's offset as the sum of those before it.
    fixture::bytes table = fixture::table_start(header, msb_first);
    std::vector<int32_t> lengths;
    for (const byte_string &row : rows) {
        table.raw(row);
        lengths.push_back(int32_t(row.size()));
    }
    // The tests open the table by this path alone; its index is the same path with the last
    // character replaced by 'x'.
    std::string path = dir.file("tab");
    fixture::write_file(path, table.data());
    // The first row starts after the 4-byte length word and the header text: with a header of 60
    // characters, at offset 64. Tests that write an index of their own pass false here.
    if (with_index)
        fixture::write_file(dir.file("tax"),
                            fixture::index_for(lengths, int32_t(4 + header.size()), msb_first));
    return path;
}

// ---- every kind of value -------------------------------------------------

constexpr std::string_view every_kind_columns =
    ";Every kind;-;ID=I,1,P,Row id,-,-,-,:NAME=T,*,N,Name,-,-,-,:FLAG=T,1,N,Flag,-,-,-,:"
    "PTS=C,*,N,Points,-,-,-,:KEYS=K,*,N,Keys,-,-,-,:NIL=X,*,N,Nothing,-,-,-,:"
    "WHEN=D,1,N,Date,-,-,-,:SHORTS=S,*,N,Shorts,-,-,-,:REALS=R,*,N,Reals,-,-,-,:"
    "FLOATS=F,*,N,Floats,-,-,-,:P3=Z,*,N,Z,-,-,-,:PB=B,*,N,B,-,-,-,:PY=Y,*,N,Y,-,-,-,:;";

// One row as plain values, its members in the order of the columns in every_kind_columns. The NIL
// column has only a count, since nothing but the count is stored for it.
struct every_kind_row {
    int32_t id;
    std::string name;
    char flag;
    std::vector<coord_2f> points;
    std::vector<key_triplet> keys;
    int32_t nil_count;
    std::string when;
    std::vector<int16_t> shorts;
    std::vector<double> reals;
    std::vector<float> floats;
    std::vector<coord_3f> p3;
    std::vector<coord_2d> pb;
    std::vector<coord_3d> py;
};

// The rows differ where the reader branches: row 2 has a name of one character, which is held
// without a terminator, and row 3 has empty runs, which must come back as null data. The last ID
// differs from the first, so that clamping to the wrong end would show.
const std::vector<every_kind_row> every_kind_rows = {
    {1,
     "first edge",
     'A',
     {{1.5f, -2.25f}, {3.0f, 4.0f}},
     {{0xE4, 70000, 65535, 255}},
     0,
     "20240131235959.00000",
     {-32767, 7},
     {1e300, -0.5},
     {0.25f},
     {{1, 2, 3}},
     {{-1e-9, 2.5}},
     {{1, 2, 3}, {4, 5, 6}}},
    {2,
     "x",
     'B',
     {{0, 0}},
     {{0x00, 0, 0, 0}, {0x54, 1, 2, 3}},
     3,
     "19991231000000      ",
     {1},
     {2},
     {-3.5f, 1e30f},
     {},
     {{7, 8}},
     {{-1, -2, -3}}},
    {-2147483647,
     "the third and last row",
     'C',
     {},
     {},
     5,
     "00000000000000000000",
     {},
     {},
     {},
     {{-1, -2, -3}, {4, 5, 6}},
     {},
     {}},
};

// Writes the row as it lies in the file, in column order. Columns of count '*' are led by a 32-bit
// count, while FLAG and WHEN have a fixed count and start with their data. The order must match
// every_kind_columns, for nothing in the bytes marks where a column begins.
byte_string stored_every_kind(const every_kind_row &r, bool msb) {
    fixture::bytes b(msb);
    b.i32(r.id).i32(int32_t(r.name.size())).text(r.name).u8(uint8_t(r.flag));
    b.i32(int32_t(r.points.size()));
    for (const coord_2f &p : r.points) b.f32(p.x).f32(p.y);
    b.i32(int32_t(r.keys.size()));
    // A triplet's length depends on its size codes: 0x54 is 01 01 01 00 in bits, one byte for each
    // id, so it takes 4 bytes with its code byte, while 0x00 takes 1.
    for (const key_triplet &k : r.keys)
        b.key(k.size_codes, uint32_t(k.row_id), uint32_t(k.tile_id), uint32_t(k.external_id));
    // For NIL the count alone is written, even when it is 3 or 5; the date follows at once.
    b.i32(r.nil_count).text(r.when);
    b.i32(int32_t(r.shorts.size()));
    for (int16_t s : r.shorts) b.i16(s);
    b.i32(int32_t(r.reals.size()));
    for (double d : r.reals) b.f64(d);
    b.i32(int32_t(r.floats.size()));
    for (float f : r.floats) b.f32(f);
    b.i32(int32_t(r.p3.size()));
    for (const coord_3f &p : r.p3) b.f32(p.x).f32(p.y).f32(p.z);
    b.i32(int32_t(r.pb.size()));
    for (const coord_2d &p : r.pb) b.f64(p.x).f64(p.y);
    b.i32(int32_t(r.py.size()));
    for (const coord_3d &p : r.py) b.f64(p.x).f64(p.y).f64(p.z);
    return b.data();
}

// Compares a run of elements of a variable-count value, field by field.
template <typename T>
void expect_run(const field_value &value, const std::vector<T> &want, const char *what) {
    // A wrong count ends the comparison here, before memcmp could run past the value's block.
    ASSERT_EQ(value.count, int32_t(want.size())) << what;
    // An empty run is expected as a null pointer, not as a block of length zero.
    if (want.empty()) {
        EXPECT_EQ(value.data, nullptr) << what;
        return;
    }
    ASSERT_NE(value.data, nullptr) << what;
    // The comparison is of bytes, so it is stricter than ==: 0.0 and -0.0 would differ, and a
    // value that went through a lossy conversion would show.
    EXPECT_EQ(std::memcmp(value.data, want.data(), want.size() * sizeof(T)), 0) << what;
}

// Checks one row against the values it was written from. A failed ASSERT returns from this
// function only; the calling test goes on with its next row.
void expect_every_kind(const fetched &row, const every_kind_row &want) {
    // Must come first, as the lines below index the row.
    ASSERT_TRUE(row);
    EXPECT_EQ(element<int32_t>(row[0]), want.id);
    EXPECT_EQ(row[1].count, int32_t(want.name.size()));
    // A name of one character, as in row 2, has no terminator, so text_of would read beyond it.
    if (want.name.size() == 1) {
        EXPECT_EQ(element<char>(row[1]), want.name[0]);
    } else {
        EXPECT_EQ(text_of(row[1]), want.name);
    }
    EXPECT_EQ(row[2].count, 1);
    EXPECT_EQ(element<char>(row[2]), want.flag);
    expect_run(row[3], want.points, "PTS");
    // Keys are compared by their parts and not through expect_run, which would compare the bytes
    // of the structs.
    ASSERT_EQ(row[4].count, int32_t(want.keys.size()));
    for (size_t i = 0; i < want.keys.size(); ++i) {
        EXPECT_EQ(parts_of(element<key_triplet>(row[4], i)), parts_of(want.keys[i])) << i;
    }
    // NIL keeps the stored count, 3 in row 2, although there is no data to point to.
    EXPECT_EQ(row[5].count, want.nil_count);
    EXPECT_EQ(row[5].data, nullptr);
    EXPECT_EQ(row[6].count, 1);
    // The length of 20 is given outright, so the check covers the whole date, trailing blanks
    // included, and does not depend on a terminator.
    EXPECT_EQ(std::string(static_cast<const char *>(row[6].data), 20), want.when);
    expect_run(row[7], want.shorts, "SHORTS");
    expect_run(row[8], want.reals, "REALS");
    expect_run(row[9], want.floats, "FLOATS");
    expect_run(row[10], want.p3, "P3");
    expect_run(row[11], want.pb, "PB");
    expect_run(row[12], want.py, "PY");
}

// Where the library should keep index and rows. free_memory and storage_request are what the test
// sets up; index_storage and row_storage are what the open table must then report.
struct placement {
    const char *name;
    int64_t free_memory;
    int16_t storage_request;
    int16_t index_storage;
    int16_t row_storage;
};

// Shown by its name where GoogleTest prints a test's parameter.
void PrintTo(const placement &where, std::ostream *out) { *out << where.name; }

// With no free memory both stay in their files. With 1 GiB, request 1 brings in the index alone
// and request 0 the rows as well.
constexpr placement placements[] = {
    {"AllInFiles", 0, 1, storage_file, storage_file},
    {"IndexInMemory", int64_t(1) << 30, 1, storage_resident, storage_file},
    {"AllInMemory", int64_t(1) << 30, 0, storage_resident, storage_resident},
};

// The parameter pairs the byte order, true for most significant byte first, with a placement: 2 x
// 3 = 6 runs.
class EveryKind : public ::testing::TestWithParam<std::tuple<bool, placement>> {};

// Writes the three rows in one byte order, opens the table under one placement and expects the
// same values whichever was chosen. The storage fields are checked first, so a run cannot pass by
// reading from somewhere other than its name says.
TEST_P(EveryKind, RowsReadBackAsStoredWhereverTheyAreHeld) {
    const auto [msb_first, where] = GetParam();
    fixture::temp_dir dir;
    std::vector<byte_string> rows;
    rows.reserve(every_kind_rows.size());
    for (const every_kind_row &r : every_kind_rows) rows.push_back(stored_every_kind(r, msb_first));
    // The header's first letter tells the library the byte order, so it must agree with the
    // msb_first used for the rows and the index.
    const std::string header = std::string(msb_first ? "M" : "L") + std::string(every_kind_columns);
    const std::string path = write_table(dir, header, msb_first, rows);

    // Has to be in force before the table is opened, because the open is what settles where index
    // and rows are held.
    free_memory_as memory(where.free_memory);
    open_table table(path, where.storage_request);
    ASSERT_EQ(table->is_open, 1);
    ASSERT_EQ(table->column_count, 13);
    ASSERT_EQ(table->row_count, 3);
    EXPECT_EQ(table->index_storage, where.index_storage);
    EXPECT_EQ(table->row_storage, where.row_storage);

    // Row numbers start at 1 and the vector at 0, hence n - 1.
    for (int32_t n = 1; n <= 3; ++n) {
        SCOPED_TRACE("row " + std::to_string(n));
        expect_every_kind(fetched(n, *table), every_kind_rows[size_t(n - 1)]);
    }
    // Row numbers out of range are clamped, not refused.
    for (int32_t n : {0, -7, INT32_MIN}) EXPECT_EQ(element<int32_t>(fetched(n, *table)[0]), 1);
    // Above the range the clamp must give row 3, known by its ID of -2147483647.
    for (int32_t n : {4, 99, INT32_MAX})
        EXPECT_EQ(element<int32_t>(fetched(n, *table)[0]), -2147483647);
}

INSTANTIATE_TEST_SUITE_P(ByteOrdersAndPlacements, EveryKind,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(placements)),
                         [](const auto &info) {
                             // Gives names such as MsbAllInMemory. GoogleTest accepts only
                             // letters, digits and underscores here, which also binds the names in
                             // placements.
                             return std::string(std::get<0>(info.param) ? "Msb" : "Lsb") +
                                    std::get<1>(info.param).name;
                         });

// ---- fixed-length rows -----------------------------------------------------

class FixedRows : public ::testing::TestWithParam<bool> {};

// A table whose columns all have fixed counts needs no index file: none is written, and the
// library must report that it computes the offsets. Both rows are then read back by number.
TEST_P(FixedRows, EveryFixedKindReadsBackInEitherByteOrder) {
    const bool msb = GetParam();
    const std::string header = std::string(msb ? "M" : "L") +
                               ";Fixed;-;ID=I,1,P,Id,-,-,-,:CODE=S,1,N,c,-,-,-,:VAL=F,1,N,v,-,-,-,:"
                               "BIG=R,1,N,b,-,-,-,:NAME=T,5,N,n,-,-,-,:FLAG=T,1,N,f,-,-,-,:"
                               "WHEN=D,1,N,w,-,-,-,:PT=C,2,N,p,-,-,-,:PZ=Z,1,N,z,-,-,-,:"
                               "PB=B,1,N,b,-,-,-,:PY=Y,1,N,y,-,-,-,:NIL=X,1,N,x,-,-,-,:;";
    std::vector<byte_string> rows;
    for (int32_t id : {10, 20}) {
        fixture::bytes b(msb);
        // For ID 10 this stores -10, 2.5 and 1e11, which the checks below work out again from the
        // ID. The quarters are exact in a float, so they can be compared with ==.
        b.i32(id).i16(int16_t(-id)).f32(float(id) / 4).f64(double(id) * 1e10);
        // The length is passed because a plain literal would end at the embedded NUL, and the row
        // would come out three bytes short.
        b.text(std::string_view("ab\0de", 5));
        b.u8('Q').text("20240101120000.00000").f32(1).f32(2).f32(3).f32(4);
        b.f32(5).f32(6).f32(7).f64(8).f64(9).f64(10).f64(11).f64(double(id));
        rows.push_back(b.data());
    }
    fixture::temp_dir dir;
    const std::string path = write_table(dir, header, msb, rows, false);
    open_table table(path);
    ASSERT_EQ(table->is_open, 1);
    // The sum is 112, and NIL adds nothing to it. Row 2 therefore starts 112 bytes after row 1,
    // which is all the library needs to find it.
    EXPECT_EQ(table->record_length, 4 + 2 + 4 + 8 + 5 + 1 + 20 + 16 + 12 + 16 + 24);
    EXPECT_EQ(table->index_storage, storage_computed);
    ASSERT_EQ(table->row_count, 2);

    for (int32_t n = 1; n <= 2; ++n) {
        const int32_t id = 10 * n;
        fetched row(n, *table);
        ASSERT_TRUE(row);
        EXPECT_EQ(element<int32_t>(row[0]), id);
        EXPECT_EQ(element<int16_t>(row[1]), -id);
        EXPECT_EQ(element<float>(row[2]), float(id) / 4);
        EXPECT_EQ(element<double>(row[3]), double(id) * 1e10);
        // A stored NUL cuts the text; the count stays the column's.
        EXPECT_EQ(row[4].count, 5);
        EXPECT_EQ(text_of(row[4]), "ab");
        EXPECT_EQ(element<char>(row[5]), 'Q');
        EXPECT_EQ(std::string(static_cast<const char *>(row[6].data), 20), "20240101120000.00000");
        // PT holds two points, stored as 1, 2, 3, 4; the second is (3, 4), so this also checks the
        // step from one element to the next.
        EXPECT_EQ(element<coord_2f>(row[7], 1).y, 4.0f);
        EXPECT_EQ(element<coord_3f>(row[8]).z, 7.0f);
        EXPECT_EQ(element<coord_2d>(row[9]).y, 9.0);
        EXPECT_EQ(element<coord_3d>(row[10]).z, double(id));
        // For a fixed count the value reports the column's count of 1, though no byte of the row
        // belongs to it.
        EXPECT_EQ(row[11].count, 1);
        EXPECT_EQ(row[11].data, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, FixedRows, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Msb" : "Lsb"; });

// ---- texts and empty values ------------------------------------------------

TEST(ReadRows, TextsOfOneCharacterStandAloneAndOthersAreTerminated) {
    // count is what the value must report and text what it must read as. They part when a NUL is
    // stored: "ab\0de" keeps its count of 5 and reads as "ab".
    const struct {
        std::string stored;
        int32_t count;
        std::string text;
    } cases[] = {
        {"x", 1, "x"},  // one byte, no terminator
        {"abcde", 5, "abcde"},
        {std::string("ab\0de", 5), 5, "ab"},
        {"", 0, ""},
    };
    std::vector<byte_string> rows;
    // The 7 after the text is a marker: it reads back right only if the text took exactly its
    // stored bytes.
    for (const auto &c : cases)
        rows.push_back(
            fixture::bytes().i32(1).i32(int32_t(c.stored.size())).text(c.stored).i32(7).data());
    fixture::temp_dir dir;
    const std::string path = write_table(
        dir, "L;t;-;ID=I,1,P,Id,-,-,-,:TXT=T,*,N,t,-,-,-,:AFTER=I,1,N,a,-,-,-,:;", false, rows);
    open_table table(path);
    for (int32_t n = 1; n <= int32_t(std::size(cases)); ++n) {
        const auto &c = cases[n - 1];
        fetched row(n, *table);
        ASSERT_TRUE(row);
        EXPECT_EQ(row[1].count, c.count);
        // Unlike the other types, a text has a block even when its count is 0, so a caller can use
        // it as an empty string.
        ASSERT_NE(row[1].data, nullptr);
        if (c.count == 1) {
            EXPECT_EQ(element<char>(row[1]), c.text[0]);
        } else {
            EXPECT_EQ(text_of(row[1]), c.text);
        }
        EXPECT_EQ(element<int32_t>(row[2]), 7);
    }
    // A text's block is zero from its end to its count, whether the row
    // was decoded whole, read value by value (its one block refused) or
    // copied: the dump programs tell a text's length by its last byte.
    const auto zero_after_text = [](const field_value &value, const std::string &text) {
        // Takes all count bytes of the block, past any NUL. For the stored "ab\0de" the block must
        // hold "ab" and three zeros: the "de" in the file may not come through.
        const std::string held(static_cast<const char *>(value.data), size_t(value.count));
        return held == text + std::string(size_t(value.count) - text.size(), '\0');
    };
    for (int32_t n = 2; n <= int32_t(std::size(cases)); ++n) {
        const auto &c = cases[n - 1];
        SCOPED_TRACE(n);
        fetched whole(n, *table);
        // Refuses the next allocation, which is the single block of the fetch below, and so sends
        // it down the value-by-value path. whole is fetched before this to get the other path.
        vpf::platform::testing::fail_allocation(1);
        fetched by_value(n, *table);
        // Lifts the refusal before row_cpy, which needs memory of its own.
        vpf::platform::testing::fail_allocation(0);
        ASSERT_TRUE(whole);
        ASSERT_TRUE(by_value);
        fetched copy(*table, row_cpy(whole.get(), *table));
        EXPECT_TRUE(zero_after_text(whole[1], c.text));
        EXPECT_TRUE(zero_after_text(by_value[1], c.text));
        EXPECT_TRUE(zero_after_text(copy[1], c.text));
    }
}

// Makes one column of count '*' for each type letter and stores a zero count for each. A type that
// read even one byte after its zero count would shift the counts that follow.
TEST(ReadRows, StoredCountsOfZeroGiveNoDataButTextGivesAnEmptyString) {
    const std::string letters = "TISFRDCZBYKX";
    std::string header = "L;zeros;-;ID=I,1,P,Id,-,-,-,:";
    fixture::bytes stored;
    stored.i32(1);
    for (char letter : letters) {
        // For 'T' this adds "VT=T,*,N,v,-,-,-,:", and the matching 32-bit zero goes into the row
        // in the same pass, which keeps header and row in step.
        header += std::string("V") + letter + "=" + letter + ",*,N,v,-,-,-,:";
        stored.i32(0);
    }
    header += ";";
    fixture::temp_dir dir;
    const std::string path = write_table(dir, header, false, {stored.data()});
    open_table table(path);
    fetched row(1, *table);
    ASSERT_TRUE(row);
    for (size_t i = 0; i < letters.size(); ++i) {
        // Column 0 is the ID, so the value of letters[i] is in column i + 1.
        const field_value &value = row[int(i) + 1];
        EXPECT_EQ(value.count, 0) << letters[i];
        if (letters[i] == 'T') {
            ASSERT_NE(value.data, nullptr);
            EXPECT_EQ(text_of(value), "");
        } else {
            EXPECT_EQ(value.data, nullptr) << letters[i];
        }
    }
}

// ---- key triplets ------------------------------------------------------------

struct triplet_case {
    // Two bits for each id, from the top: bits 7-6 for row, 5-4 for tile, 3-2 for ext. Codes 0, 1,
    // 2 and 3 mean 0, 1, 2 and 4 bytes. 0xE4 is 11 10 01 00, so 4 + 2 + 1 bytes of ids and the
    // code byte make the 8 in stored_bytes.
    unsigned char size_codes;
    uint32_t row, tile, ext;               // as stored
    int32_t row_id, tile_id, external_id;  // as read
    long stored_bytes;
};

// Ids of one and two bytes are unsigned, so 0xFFFF reads as 65535; one of four bytes fills an
// int32_t, so 0xFFFFFFFB reads as -5. An id of width 0 reads as 0.
constexpr triplet_case triplet_cases[] = {
    {0x00, 0, 0, 0, 0, 0, 0, 1},
    {0x40, 200, 0, 0, 200, 0, 0, 2},
    {0x80, 0xFFFF, 0, 0, 65535, 0, 0, 3},
    {0xC0, 0xFFFFFFFB, 0, 0, -5, 0, 0, 5},
    {0x10, 0, 255, 0, 0, 255, 0, 2},
    {0x20, 0, 0x8001, 0, 0, 32769, 0, 3},
    {0x30, 0, 123456789, 0, 0, 123456789, 0, 5},
    {0x04, 0, 0, 9, 0, 0, 9, 2},
    {0x08, 0, 0, 0xFFFF, 0, 0, 65535, 3},
    {0x0C, 0, 0, 0x7FFFFFFF, 0, 0, INT32_MAX, 5},
    {0xE4, 100000, 65535, 255, 100000, 65535, 255, 8},
    {0xFF, 1, 2, 3, 1, 2, 3, 13},  // bits 1-0 carry nothing
    {0xA8, 0xFFFF, 0x1234, 0xFFFF, 65535, 0x1234, 65535, 7},
};

class KeyTriplets : public ::testing::TestWithParam<bool> {};

// Reads the same triplets twice: as one KEYS value of a fetched row, then one at a time from the
// table's stream, where the file position shows how many bytes each took.
TEST_P(KeyTriplets, EverySizeCodeReadsItsWidthsUnsignedBelowFourBytes) {
    const bool msb = GetParam();
    fixture::bytes stored(msb);
    stored.i32(1).i32(int32_t(std::size(triplet_cases)));
    for (const triplet_case &c : triplet_cases) stored.key(c.size_codes, c.row, c.tile, c.ext);
    // A marker after the last triplet; it reads as 42 only if the widths of all the triplets added
    // up.
    stored.i32(42);
    fixture::temp_dir dir;
    const std::string header =
        std::string(msb ? "M" : "L") +
        ";keys;-;ID=I,1,P,Id,-,-,-,:KEYS=K,*,N,k,-,-,-,:AFTER=I,1,N,a,-,-,-,:;";
    const std::string path = write_table(dir, header, msb, {stored.data()});
    open_table table(path);

    {
        fetched row(1, *table);
        ASSERT_TRUE(row);
        ASSERT_EQ(row[1].count, int32_t(std::size(triplet_cases)));
        for (size_t i = 0; i < std::size(triplet_cases); ++i) {
            const triplet_case &c = triplet_cases[i];
            const std::array<int32_t, 4> want = {c.size_codes, c.row_id, c.tile_id, c.external_id};
            EXPECT_EQ(parts_of(element<key_triplet>(row[1], i)), want)
                << std::hex << int(c.size_codes);
        }
        EXPECT_EQ(element<int32_t>(row[2]), 42);
    }

    // One by one, each triplet takes exactly its stored bytes.
    long at = long(table->header_length) + 8;
    // header_length is the offset of row 1, and the 8 bytes skipped are its ID and the count of
    // KEYS. The stream then stands at the first triplet's code byte.
    ASSERT_EQ(std::fseek(table->table_file, at, SEEK_SET), 0);
    for (const triplet_case &c : triplet_cases) {
        // Set to the opposite of what the table needs before each call, so that the check after it
        // proves read_key_triplet sets the flag from the table instead of relying on an earlier
        // read.
        byte_swap_active = int16_t(!msb);
        const std::array<int32_t, 4> want = {c.size_codes, c.row_id, c.tile_id, c.external_id};
        EXPECT_EQ(parts_of(read_key_triplet(*table)), want) << std::hex << int(c.size_codes);
        EXPECT_EQ(byte_swap_active, int16_t(msb));
        at += c.stored_bytes;
        // at is the running sum of stored_bytes: after the first three triplets, of 1, 2 and 3
        // bytes, it has moved on by 6.
        EXPECT_EQ(std::ftell(table->table_file), at) << std::hex << int(c.size_codes);
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, KeyTriplets, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Msb" : "Lsb"; });

// Small values come straight from the stream's buffer while it holds them
// whole, and through the C library when they straddle a refill.  A buffer
// of a few bytes makes every triplet width and every 32-bit word straddle
// one at every offset.
TEST_P(KeyTriplets, TripletsAndWordsReadWholeAcrossBufferRefills) {
    const bool msb = GetParam();
    // Spreads n over 32 bits; the product wraps modulo 2^32. Parts 0, 1 and 2 shift it by 0, 8 and
    // 16 bits, so the three ids of a triplet differ and a mix-up between them shows.
    auto id_of = [](int32_t n, int part) { return uint32_t(n) * 2654435761u >> (8 * part); };
    // The id as it should read back when only the low bytes the code allows were stored:
    // 0x9E3779B1 gives 0xB1 = 177 for code 1 and 0x79B1 = 31153 for code 2. The mask drops the
    // higher size codes, so callers need only shift.
    auto read_as = [](uint32_t id, unsigned code) {
        const uint32_t kept[4] = {0, id & 0xFFu, id & 0xFFFFu, id};
        return int32_t(kept[code & 3u]);
    };
    const int32_t triplets = 64 * 5;  // every size code at five offsets
    fixture::bytes stored(msb);
    // n << 2 puts the low six bits of n into the three size codes. The conversion to unsigned char
    // makes 64 start again at 0, so each combination comes up five times. The word after each
    // triplet shows at once if a triplet took the wrong number of bytes.
    for (int32_t n = 0; n < triplets; ++n)
        stored.key((unsigned char)(n << 2), id_of(n, 0), id_of(n, 1), id_of(n, 2)).i32(-n);
    fixture::temp_dir dir;
    fixture::write_file(dir.path() / "keys", stored.data());

    // All three sizes are odd and below 8, so the 4-byte words and the longer triplets keep
    // falling across the end of the buffer.
    for (const size_t buffer_size : {size_t(3), size_t(5), size_t(7)}) {
        FILE *file = std::fopen(dir.file("keys").c_str(), "rb");
        ASSERT_NE(file, nullptr);
        std::vector<char> buffer(buffer_size);
        // setvbuf has to come before the first read of the stream. The stream goes on using this
        // buffer, so the vector must outlive the fclose at the end of the loop body.
        ASSERT_EQ(std::setvbuf(file, buffer.data(), _IOFBF, buffer_size), 0);
        // A descriptor made by hand: the stream and the byte order are enough for
        // read_key_triplet.
        table_desc table{};
        table.table_file = file;
        table.msb_first = (unsigned char)msb;
        for (int32_t n = 0; n < triplets; ++n) {
            const unsigned codes = (unsigned char)(n << 2);
            const std::array<int32_t, 4> want = {int32_t(codes), read_as(id_of(n, 0), codes >> 6),
                                                 read_as(id_of(n, 1), codes >> 4),
                                                 read_as(id_of(n, 2), codes >> 2)};
            ASSERT_EQ(parts_of(read_key_triplet(table)), want) << buffer_size << " " << n;
            // The stored words are zero or negative, so a 1 left by a read that did nothing cannot
            // pass for one of them.
            int32_t word = 1;
            // VpfRead is given no table, so it cannot learn the byte order from its arguments. The
            // triplet read just before has set byte_swap_active for this file; keep the two calls
            // in this order.
            ASSERT_EQ(VpfRead(&word, elem_long, 1, file), 1);
            ASSERT_EQ(word, -n) << buffer_size << " " << n;
        }
        std::fclose(file);
    }
}

// ---- copies, releases, memory ------------------------------------------------

TEST(ReadRows, CoordinatesThatFindNoMemoryAreReadOverAndTheRowGoesOn) {
    // 77 follows three points of 8 bytes each. Reading it back shows that those 24 bytes were
    // passed over although there was no block to put them in.
    fixture::bytes stored;
    stored.i32(5).i32(3).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).i32(77);
    fixture::temp_dir dir;
    const std::string path =
        write_table(dir, "L;c;-;ID=I,1,P,Id,-,-,-,:PTS=C,*,N,p,-,-,-,:TAIL=I,1,N,t,-,-,-,:;", false,
                    {stored.data()});
    open_table table(path);
    // The row's one block, refused, then the value-by-value reader's: the
    // row block, the ID, then the coordinates, refused too.
    vpf::platform::testing::fail_two_allocations(1, 4);
    fetched row(1, *table);
    // Refusals stay armed until they are lifted, and the copy below must get its memory.
    vpf::platform::testing::fail_allocation(0);
    ASSERT_TRUE(row);
    // The stored count survives without data, so a count above zero does not prove that there is a
    // block: callers must look at data.
    EXPECT_EQ(row[1].count, 3);
    EXPECT_EQ(row[1].data, nullptr);
    EXPECT_EQ(element<int32_t>(row[2]), 77);

    // Copying such a row must carry the pair of count 3 and null data across, not read from the
    // null pointer.
    fetched copy(*table, row_cpy(row.get(), *table));
    EXPECT_EQ(copy[1].count, 3);
    EXPECT_EQ(copy[1].data, nullptr);
    EXPECT_EQ(element<int32_t>(copy[2]), 77);
}

TEST(ReadRows, RowCopiesShareNothingWithTheirSource) {
    fixture::temp_dir dir;
    std::vector<byte_string> rows;
    rows.reserve(every_kind_rows.size());
    for (const every_kind_row &r : every_kind_rows) rows.push_back(stored_every_kind(r, false));
    const std::string path = write_table(dir, "L" + std::string(every_kind_columns), false, rows);
    open_table table(path);
    for (int32_t n = 1; n <= 3; ++n) {
        // The source lives only inside the lambda and is released when it returns. If the copy
        // shared a block with it, the comparison after the lambda would read released memory.
        fetched copy = [&] {
            fetched source(n, *table);
            table_row duplicate = row_cpy(source.get(), *table);
            for (int i = 0; i < table->column_count; ++i) {
                EXPECT_EQ(duplicate[i].count, source[i].count);
                // Null data is left out, since it is null in the copy too and would compare equal
                // without anything being shared.
                if (source[i].data != nullptr) {
                    EXPECT_NE(duplicate[i].data, source[i].data);
                }
            }
            return fetched(*table, duplicate);
        }();
        // The source is gone; the copy still holds every value.
        expect_every_kind(copy, every_kind_rows[size_t(n - 1)]);
    }
}

// A row built by hand may claim a text longer than any block: a copy of
// the row and the value handed out agree that it has no data to copy.
TEST(ReadRows, ATextCountNoBlockCanHoldIsCopiedAsNoData) {
    column_def columns[2]{};
    columns[0].type_code = 'I';
    columns[0].element_count = 1;
    columns[1].type_code = 'T';
    columns[1].element_count = -1;
    table_desc table{};
    table.columns = columns;
    table.column_count = 2;
    int32_t id = 1;
    char text[] = "abc";
    // The values lie on the stack and text has only 4 bytes, so copying by the claimed count would
    // run far past it. One more byte for a terminator would also take INT32_MAX beyond the range
    // of an int32_t.
    field_value values[3] = {{1, &id}, {INT32_MAX, text}, {0, nullptr}};

    // Only the copy is handed to fetched; values did not come from the library and must not be
    // released through it.
    fetched copy(table, row_cpy(values, table));
    EXPECT_EQ(copy[1].count, INT32_MAX);
    EXPECT_EQ(copy[1].data, nullptr);
    int32_t count = 0;
    // Gives the same answer as the copy: no data, with the claimed count still reported through
    // the last argument.
    EXPECT_EQ(extract_field(1, values, table, nullptr, &count), nullptr);
    EXPECT_EQ(count, INT32_MAX);
}

TEST(ReadRows, ReleasingNoRowDoesNothing) {
    table_desc table{};
    // A column count with no column array behind it: release_row has to turn back at the null row
    // before it looks at the columns.
    table.column_count = 3;
    release_row(nullptr, table);
}

// A descriptor with a column whose type letter no header could give.
struct odd_table {
    column_def columns[2]{};
    table_desc desc{};
    fixture::temp_dir dir;
    char name[3] = "ID";
    char odd[4] = "ODD";

    odd_table() {
        columns[0].column_name = name;
        columns[0].type_code = 'I';
        columns[0].element_count = 1;
        columns[1].column_name = odd;
        columns[1].type_code = 'Q';
        columns[1].element_count = 1;
        desc.columns = columns;
        desc.column_count = 2;
        std::strcpy(desc.table_name, "ODD.TBL");
        // The field is a plain char *, hence the cast; the literal behind it must not be written
        // to or freed.
        desc.directory = const_cast<char *>("/data/");
        // Holds a good ID and then four bytes for the odd column, so a failed read is due to the
        // type letter and not to the end of the file.
        fixture::write_file(dir.file("odd"), fixture::bytes().i32(5).i32(6).data());
        desc.table_file = std::fopen(dir.file("odd").c_str(), "rb");
    }
    // The stream is all there is to give back: the columns and names are members and the directory
    // is a literal. It is closed here before the destructor of dir runs.
    ~odd_table() { std::fclose(desc.table_file); }
};

TEST(ReadRows, UnknownTypeLetterGivesNoRowWithItsMessage) {
    odd_table table;
    ::testing::internal::CaptureStderr();
    // read_next_row starts where the stream stands, here at the beginning of the file. The place
    // named in the message is put together from directory and table_name.
    EXPECT_EQ(read_next_row(table.desc), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "\n/data/ODD.TBL >>> read_next_row: no such type < Q >");
}

TEST(ReadRowsDeathTest, CopyOfAnUnknownTypeLetterEndsTheProgram) {
    odd_table table;
    field_value values[3] = {{1, nullptr}, {1, nullptr}, {0, nullptr}};
    // The call runs in a child process, so its exit with status 3 does not end the test program.
    // The pattern is matched against what the child wrote to standard error.
    EXPECT_EXIT(row_cpy(values, table.desc), ::testing::ExitedWithCode(3),
                "row_cpy: error in data type < Q >");
}

// A caller may redefine a column between two reads of the same table: the
// row read next follows the definitions as they are then, not those the
// earlier rows were read by.
TEST(ReadRows, ColumnRedefinedBetweenReadsIsReadByItsNewDefinition) {
    // Each row is 8 bytes, an ID and four characters, and the same characters are then read under
    // three different definitions.
    std::vector<byte_string> stored;
    for (int32_t i = 1; i <= 4; ++i) stored.push_back(fixture::bytes().i32(i).text("abcd").data());
    fixture::temp_dir dir;
    const std::string path =
        write_table(dir, "L;redefined;-;ID=I,1,P,Id,-,-,-,:CODE=T,4,N,c,-,-,-,:;", false, stored);
    open_table table(path);
    ASSERT_EQ(table->row_count, 4);
    ASSERT_EQ(table->row_storage, storage_file);
    // A reference into the open table's own columns, so the assignments below change the
    // definition the next fetch reads by.
    column_def &code = table->columns[1];
    {
        // The block releases the row before the column is changed, so it is read and released
        // under one definition.
        fetched row(1, *table);
        ASSERT_TRUE(row);
        EXPECT_EQ(row[1].count, 4);
        EXPECT_EQ(text_of(row[1]), "abcd");
    }
    // Row 2 now uses only 6 of its 8 bytes. Row 3 must still be found by its number, not at the
    // place where the reading of row 2 stopped.
    code.element_count = 2;
    {
        fetched row(2, *table);
        ASSERT_TRUE(row);
        EXPECT_EQ(element<int32_t>(row[0]), 2);
        EXPECT_EQ(row[1].count, 2);
        EXPECT_EQ(text_of(row[1]), "ab");
    }
    // The count stays 2, so the four characters now read as two 16-bit values.
    code.type_code = 'S';
    {
        fetched row(3, *table);
        ASSERT_TRUE(row);
        EXPECT_EQ(row[1].count, 2);
        // In a table with the least significant byte first, "ab" is 0x61 + 0x62 * 256 = 25185.
        EXPECT_EQ(element<int16_t>(row[1], 0), int16_t('a' | 'b' << 8));
        EXPECT_EQ(element<int16_t>(row[1], 1), int16_t('c' | 'd' << 8));
    }
    // The first definition again, to show that nothing of the two others is kept.
    code.type_code = 'T';
    code.element_count = 4;
    fetched row(4, *table);
    ASSERT_TRUE(row);
    EXPECT_EQ(element<int32_t>(row[0]), 4);
    EXPECT_EQ(text_of(row[1]), "abcd");
}

// ---- many rows -------------------------------------------------------------

TEST(ReadRows, ManyRowsWalkedWithTheIndexInItsFile) {
    const int32_t rows = 9000;
    std::vector<byte_string> stored;
    for (int32_t i = 1; i <= rows; ++i) {
        fixture::bytes b;
        // Row i has i % 5 points, so its length runs from 8 to 40 bytes and its offset cannot be
        // worked out from its number; each access needs the index.
        b.i32(i).i32(i % 5);
        for (int32_t k = 0; k < i % 5; ++k) b.f32(float(i)).f32(float(k));
        stored.push_back(b.data());
    }
    fixture::temp_dir dir;
    const std::string path =
        write_table(dir, "L;many;-;ID=I,1,P,Id,-,-,-,:PTS=C,*,N,p,-,-,-,:;", false, stored);
    // The same memory figure and request that bring the three rows of AllInMemory and their index
    // into memory. With 9000 rows the index is still expected to stay in its file.
    free_memory_as plenty(int64_t(1) << 30);
    open_table table(path, 0);
    ASSERT_EQ(table->row_count, rows);
    EXPECT_EQ(table->index_storage, storage_file);
    EXPECT_NE(table->index_file, nullptr);

    // Each row is known by its own number as ID, and its last point carries the number of points
    // less one. An ASSERT that fails here leaves the lambda, not the test.
    auto expect_row = [&](int32_t n) {
        fetched row(n, *table);
        ASSERT_TRUE(row) << n;
        ASSERT_EQ(element<int32_t>(row[0]), n);
        ASSERT_EQ(row[1].count, n % 5);
        // Without this, a row with no points would ask for element -1, which becomes a huge
        // size_t.
        if (n % 5 > 0) {
            ASSERT_EQ(element<coord_2f>(row[1], size_t(n % 5 - 1)).y, float(n % 5 - 1));
        }
    };
    for (int32_t n = 1; n <= rows; ++n) expect_row(n);
    // Goes back in steps of 37, from 9000 by way of 8963 down to 9, so index entries and rows are
    // also fetched out of file order.
    for (int32_t n = rows; n >= 1; n -= 37) expect_row(n);
}

// ---- damaged files -------------------------------------------------------------

// A variable-length table "tab" whose single row holds the given bytes
// after its ID, for the column V and a last column that is never reached.
std::string damaged_table(const fixture::temp_dir &dir, char type, std::string_view count,
                          const byte_string &after_id) {
    // END is there so that V is not the last column: a reader that went on after the damage would
    // have something to read.
    const std::string header = "L;d;-;ID=I,1,P,Id,-,-,-,:V=" + std::string(1, type) + "," +
                               std::string(count) + ",N,v,-,-,-,:END=T,*,N,e,-,-,-,:;";
    // The index gets the row's true length, so only the contents of the row are damaged.
    fixture::bytes row;
    row.i32(1).raw(after_id);
    return write_table(dir, header, false, {row.data()});
}

// The text names the table in capitals though the file is "tab", and it ends without a newline;
// the tests compare the whole message.
std::string expected_trouble(const fixture::temp_dir &dir, std::string_view detail) {
    return "\n" + dir.path().string() + "/TAB >>> read_next_row: column V, " + std::string(detail);
}

// A count is weighed against the bytes left in the file before memory is asked for, which is why
// most cases stop at 2 allocations. Two triplets need at least 2 bytes and only 1 is left, so that
// count is refused outright; a single triplet passes that check, gets its block, and fails on its
// ids.
TEST(ReadRowsDamaged, CountsAndValuesPastTheEndGiveNoRowAndAllocateNothingForThem) {
    // Some counts are there for their size in bytes: 1 << 28 points of 8 bytes come to 2^31, one
    // more than an int32_t holds, so a 32-bit product would let them through.
    const struct {
        char type;
        const char *count;
        byte_string after_id;
        const char *detail;
        long allocations;  // the row block and the ID, and what the value got
    } cases[] = {
        {'T', "*", fixture::bytes().i32(INT32_MAX).text("abc").data(),
         "count < 2147483647 >: runs past the end of the file", 2},
        {'I', "*", fixture::bytes().i32(3).i32(1).i32(2).data(),
         "count < 3 >: runs past the end of the file", 2},
        {'C', "*", fixture::bytes().i32(1 << 28).data(),
         "count < 268435456 >: runs past the end of the file", 2},
        {'K', "*", fixture::bytes().i32(2).u8(0xC0).data(),
         "count < 2 >: runs past the end of the file", 2},
        // The count fits the file; the one triplet's ids do not.
        {'K', "*", fixture::bytes().i32(1).u8(0xFC).i32(1).data(),
         "count < 1 >: runs past the end of the file", 3},
        {'D', "*", fixture::bytes().i32(1000).data(),
         "count < 1000 >: runs past the end of the file", 2},
        {'X', "*", fixture::bytes().i16(0).data(), "count < 0 >: runs past the end of the file", 2},
        {'R', "*", fixture::bytes().i32(-1).data(), "count < -1 >: bad element count", 2},
        {'T', "*", fixture::bytes().i32(INT32_MIN).data(),
         "count < -2147483648 >: bad element count", 2},
        {'R', "2", fixture::bytes().f64(1).data(), "count < 2 >: runs past the end of the file", 2},
        {'Y', "1", byte_string{}, "count < 1 >: runs past the end of the file", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(1, c.type) + "," + c.count + ": " + c.detail);
        fixture::temp_dir dir;
        open_table table(damaged_table(dir, c.type, c.count, c.after_id));
        ASSERT_EQ(table->row_count, 1);
        ::testing::internal::CaptureStderr();
        // Refuses nothing. It stands after the open so that the number checked below covers the
        // fetch alone.
        vpf::platform::testing::fail_allocation(0);
        EXPECT_EQ(fetch_row(1, *table), nullptr);
        EXPECT_EQ(vpf::platform::testing::allocations_made(), c.allocations);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected_trouble(dir, c.detail));
    }
}

TEST(ReadRowsDamaged, RowCutShortByTheEndOfTheFileIsNotHandedOut) {
    // The file ends inside row 2's text; the index still has its full
    // length.
    std::vector<byte_string> rows = {
        fixture::bytes().i32(1).i32(2).text("ab").data(),
        fixture::bytes().i32(2).i32(3).text("abc").data(),
    };
    fixture::temp_dir dir;
    const std::string path =
        write_table(dir, "L;d;-;ID=I,1,P,Id,-,-,-,:V=T,*,N,v,-,-,-,:;", false, rows);
    // Takes 2 bytes off the file, which leaves only the "a" of "abc". The index still gives row 2
    // its 4 + 4 + 3 = 11 bytes, so its length there cannot be relied on.
    byte_string bytes = fixture::read_file(path);
    bytes.resize(bytes.size() - 2);
    fixture::write_file(path, bytes);

    // Request 1 leaves the rows in the file and request 0 lets them be loaded; the short row must
    // be refused with the same message either way.
    for (int16_t request : {int16_t(1), int16_t(0)}) {
        free_memory_as plenty(int64_t(1) << 30);
        ::testing::internal::CaptureStderr();
        open_table table(path, request);
        // Damage to row 2 may not cost the caller row 1.
        EXPECT_EQ(element<int32_t>(fetched(1, *table)[0]), 1);
        EXPECT_EQ(fetch_row(2, *table), nullptr);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                  expected_trouble(dir, "count < 3 >: runs past the end of the file"))
            << "storage request " << request;
    }
}

TEST(ReadRowsDamaged, IndexEntriesOutsideTheFileGiveNoRow) {
    const std::string header = "L;d;-;ID=I,1,P,Id,-,-,-,:V=T,*,N,v,-,-,-,:;";
    const int32_t first = int32_t(4 + header.size());
    // 4 + 4 + 1 = 9 bytes, which is the length in the index entries below; the ID happens to be 9
    // too.
    const byte_string row = fixture::bytes().i32(9).i32(1).text("z").data();
    const int32_t file_length = first + int32_t(row.size());
    // Values on both sides of the valid range: first - 1 is still inside the header, file_length +
    // 1 is just past the end, and the extremes would overflow a careless sum of offset and length.
    const int32_t bad_offsets[] = {-1, 0, first - 1, file_length + 1, INT32_MAX, INT32_MIN};

    for (bool in_memory : {true, false}) {
        fixture::bytes index;
        // An index starts with the number of rows and the length of the header, then has an offset
        // and a length for each row. Entry 1 is good and the six bad ones follow as rows 2 to 7.
        index.i32(1 + int32_t(std::size(bad_offsets))).i32(first - 4).i32(first).i32(9);
        for (int32_t offset : bad_offsets) index.i32(offset).i32(9);
        fixture::temp_dir dir;
        const std::string path = write_table(dir, header, false, {row}, false);
        fixture::write_file(dir.file("tax"), index.data());

        // Without free memory the entries are read from the index file as they are needed, with 1
        // GiB from memory. Both ways must check the offset.
        free_memory_as memory(in_memory ? int64_t(1) << 30 : 0);
        open_table table(path);
        ASSERT_EQ(table->index_storage, in_memory ? storage_resident : storage_file);
        for (int32_t i = 0; i < int32_t(std::size(bad_offsets)); ++i) {
            const int32_t n = i + 2;
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(fetch_row(n, *table), nullptr);
            EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                      "\n" + dir.path().string() + "/TAB >>> read_row_at: row " +
                          std::to_string(n) + ": offset < " + std::to_string(bad_offsets[i]) +
                          " > lies outside the file");
        }
        // The good entry is untouched by its damaged neighbours.
        EXPECT_EQ(element<int32_t>(fetched(1, *table)[0]), 9);
    }
}

TEST(ReadRowsDamaged, RowReportsGoToTheRowErrorStreamWhenTheHostSetsOne) {
    const std::string header = "L;d;-;ID=I,1,P,Id,-,-,-,:V=T,*,N,v,-,-,-,:;";
    const int32_t first = int32_t(4 + header.size());
    const byte_string row = fixture::bytes().i32(9).i32(1).text("z").data();
    fixture::temp_dir dir;
    const std::string path = write_table(dir, header, false, {row}, false);
    fixture::write_file(
        dir.file("tax"),
        fixture::bytes().i32(2).i32(first - 4).i32(first).i32(9).i32(-1).i32(9).data());
    open_table table(path);
    // Takes what is written to row_error_stream from here on. Standard error is captured beside
    // it, to show that the report goes to one place and not to both.
    guards::captured_messages rows(row_error_stream);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(fetch_row(2, *table), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(rows.text(), "\n" + dir.path().string() +
                               "/TAB >>> read_row_at: row 2: offset < -1 > lies outside the file");
}

TEST(ReadRowsDamaged, ReadingOnPastTheLastRowGivesNone) {
    fixture::temp_dir dir;
    const std::string path = write_table(dir, "L;d;-;ID=I,1,P,Id,-,-,-,:V=T,*,N,v,-,-,-,:;", false,
                                         {fixture::bytes().i32(1).i32(1).text("a").data()});
    open_table table(path);
    // Leaves the stream at the end of the only row, which is where read_next_row goes on from.
    EXPECT_EQ(element<int32_t>(fetched(1, *table)[0]), 1);
    ::testing::internal::CaptureStderr();
    // Asked twice, because the first failure must not leave a state in which the second call hands
    // out a row.
    EXPECT_EQ(read_next_row(*table), nullptr);
    EXPECT_EQ(read_next_row(*table), nullptr);
    ::testing::internal::GetCapturedStderr();
    // A seek clears the end of the file: the row is there again.
    EXPECT_EQ(element<int32_t>(fetched(1, *table)[0]), 1);
}

// Clamping has no row to fall back on in an empty table, so fetch_row must give none. Both kinds
// of table are tried with and without free memory, as they find their rows in different ways.
TEST(ReadRows, TablesWithoutRowsFetchNone) {
    const std::string fixed_header = "L;e;-;ID=I,1,P,Id,-,-,-,:;";
    const std::string variable_header = "L;e;-;ID=I,1,P,Id,-,-,-,:V=T,*,N,v,-,-,-,:;";
    for (const std::string &header : {fixed_header, variable_header}) {
        for (int64_t memory : {int64_t(0), int64_t(1) << 30}) {
            fixture::temp_dir dir;
            const std::string path = write_table(dir, header, false, {});
            free_memory_as figure(memory);
            open_table table(path, 0);
            ASSERT_EQ(table->is_open, 1);
            EXPECT_EQ(table->row_count, 0);
            EXPECT_EQ(fetch_row(1, *table), nullptr);
            EXPECT_EQ(read_row_at(1, *table), nullptr);
            // Row 1 would start right after the header, so that offset is given with a length of 0
            // instead of an error.
            EXPECT_EQ(row_file_offset(1, *table), table->header_length);
            EXPECT_EQ(index_length(1, *table), 0);
        }
    }
}

}  // namespace
