// Row positions and lengths: computed for fixed-length rows, from an index
// held in memory, and from the index file, which must all agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "guards.h"
#include "vpftable.h"

namespace {

using guards::captured_messages;

// Each search restarts one character past the last hit, so overlapping matches count separately:
// "aaa" holds "aa" twice.
size_t occurrences(const std::string &text, const std::string &what) {
    size_t found = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++found;
    return found;
}

// The message starts with its own newline and ends without one, so a comparison with the whole
// captured text also shows that nothing else was printed.
const std::string index_error = "\nindex_length: error reading index.";

// Row n of such a table starts at header_length + (n - 1) * record_length. Fields not set here
// stay zero, so there is no index file and no entry array to fall back on.
table_desc computed_table(int32_t header_length, int32_t record_length, int32_t rows) {
    table_desc table{};
    table.index_storage = storage_computed;
    table.header_length = header_length;
    table.record_length = record_length;
    table.row_count = rows;
    table.is_open = 1;
    return table;
}

// Rows of uneven lengths, laid out one after another from the header on.
struct index_layout {
    // Position of row 1 counted from the start of the table file, which makes it the header length
    // of the table as well.
    int32_t first_offset;
    // The lengths go into the index file through index_for. The entries serve both as the
    // in-memory index and as the expected answers.
    std::vector<int32_t> lengths;
    std::vector<index_entry> entries;
};

index_layout layout_of_rows(int32_t rows, int32_t first_offset) {
    index_layout layout{first_offset, {}, {}};
    int32_t offset = first_offset;
    for (int32_t i = 0; i < rows; ++i) {
        // Lengths run from 9 to 308 and differ between neighbours: 9, 128, 247, 66 for the first
        // four rows. A lookup that is off by one row therefore shows. The product stays within 32
        // bits for the row counts used here, at most 9000.
        const int32_t length = 9 + (i * 7919) % 300;
        layout.lengths.push_back(length);
        layout.entries.push_back({offset, length});
        // Advanced only after the entry is stored, so each offset is where the row before it ends:
        // from 120 the rows start at 120, 129, 257 and 504.
        offset += length;
    }
    return layout;
}

// One layout, described by an index file and by the same entries in memory.
class both_indexes {
public:
    // The object owns the directory, the open index file and the entries, and both descriptors
    // only borrow them. It must outlive every use of in_file() and in_memory().
    both_indexes(int32_t rows, bool msb_first) : layout_(layout_of_rows(rows, 120)) {
        const std::string path = dir_.file("tax");
        fixture::write_file(path,
                            fixture::index_for(layout_.lengths, layout_.first_offset, msb_first));
        index_file_ = std::fopen(path.c_str(), "rb");

        in_file_.index_storage = storage_file;
        in_file_.index_file = index_file_;
        in_file_.row_count = rows;
        in_file_.header_length = layout_.first_offset;
        in_file_.msb_first = msb_first ? 1 : 0;
        in_file_.is_open = 1;

        // Copied once the common fields are set, so the two descriptors differ only in where the
        // index comes from. A field set on in_file_ after this line would be missing from the
        // copy.
        in_memory_ = in_file_;
        in_memory_.index_storage = storage_resident;
        in_memory_.index_file = nullptr;
        // Points into the vector's own buffer, so layout_ must not change from here on.
        in_memory_.index_entries = layout_.entries.data();
    }
    // The body runs before the members are destroyed, so the file is closed before dir_ goes.
    ~both_indexes() {
        if (index_file_) std::fclose(index_file_);
    }
    // A copy would close the same FILE twice, and its in_memory_ would still point at the entries
    // of the object it was copied from.
    both_indexes(const both_indexes &) = delete;
    both_indexes &operator=(const both_indexes &) = delete;

    const table_desc &in_file() const { return in_file_; }
    const table_desc &in_memory() const { return in_memory_; }
    // Rows count from 1 and the vector from 0. There is no range check, so callers clamp the row
    // first.
    const index_entry &entry(int32_t row) const { return layout_.entries[size_t(row - 1)]; }

private:
    fixture::temp_dir dir_;
    index_layout layout_;
    FILE *index_file_ = nullptr;
    table_desc in_file_{};
    table_desc in_memory_{};
};

TEST(RecordIndex, FixedLengthRowsAreComputedAndClamped) {
    const table_desc table = computed_table(64, 12, 8);
    // Row 8 starts at 64 + 7 * 12 = 148. Rows below 1 answer as row 1 and rows above 8 as row 8.
    // The two extreme numbers need the clamp to come before the multiplication, which would not
    // fit in 32 bits.
    const struct {
        int32_t n, offset;
    } cases[] = {{1, 64},  {2, 76},         {8, 148}, {0, 64},
                 {-3, 64}, {INT32_MIN, 64}, {9, 148}, {INT32_MAX, 148}};
    for (const auto &c : cases) {
        EXPECT_EQ(row_file_offset(c.n, table), c.offset) << "row " << c.n;
        EXPECT_EQ(index_length(c.n, table), 12) << "row " << c.n;
    }
}

// More than 8190 rows: an index that is never held in memory by an open.
class IndexInBothPlaces : public ::testing::TestWithParam<bool> {};

TEST_P(IndexInBothPlaces, MemoryAndFileGiveTheSameAnswers) {
    const bool msb_first = GetParam();
    const int32_t rows = 9000;
    both_indexes index(rows, msb_first);

    // The loop starts two rows below the first and ends one above the last, so the clamp is tested
    // at both ends.
    for (int32_t n = -1; n <= rows + 1; ++n) {
        // With 9000 rows, -1 and 0 become 1, and 9001 becomes 9000.
        const int32_t expected_row = n < 1 ? 1 : n > rows ? rows : n;
        const index_entry &want = index.entry(expected_row);
        // ASSERT ends the test at the first wrong row; a systematic error would otherwise be
        // reported thousands of times.
        ASSERT_EQ(row_file_offset(n, index.in_file()), want.offset) << "row " << n;
        ASSERT_EQ(index_length(n, index.in_file()), want.length) << "row " << n;
        ASSERT_EQ(row_file_offset(n, index.in_memory()), want.offset) << "row " << n;
        ASSERT_EQ(index_length(n, index.in_memory()), want.length) << "row " << n;
    }
    // Backwards, so that the file is sought and not only read on.
    for (int32_t n = rows; n >= 1; n -= 97) {
        // Each step goes back 97 entries of 8 bytes, from row 9000 down to row 76.
        ASSERT_EQ(row_file_offset(n, index.in_file()), index.entry(n).offset) << "row " << n;
        ASSERT_EQ(index_length(n, index.in_file()), index.entry(n).length) << "row " << n;
    }
}

// The lambda gives each byte order a readable test name in place of a plain number.
INSTANTIATE_TEST_SUITE_P(ByteOrders, IndexInBothPlaces, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "MsbFirst" : "LsbFirst"; });

// The two tables are asked alternately within one loop, so a byte order left over from one lookup
// would spoil the next.
TEST(RecordIndex, TablesOfBothByteOrdersCanBeAskedInTurn) {
    both_indexes lsb(40, false);
    both_indexes msb(40, true);
    for (int32_t n = 1; n <= 40; ++n) {
        EXPECT_EQ(row_file_offset(n, msb.in_file()), msb.entry(n).offset);
        // byte_swap_active is shared by all tables, and a lookup in a file leaves it set for that
        // table's order. The values 1 and 0 expected here are those of a host that stores the low
        // byte first.
        EXPECT_EQ(byte_swap_active, 1);
        EXPECT_EQ(row_file_offset(n, lsb.in_file()), lsb.entry(n).offset);
        EXPECT_EQ(byte_swap_active, 0);
        EXPECT_EQ(index_length(n, msb.in_file()), msb.entry(n).length);
        // These entries are already in the host's order. The call directly follows a lookup in the
        // other table's file, so a swap still switched on must not touch them.
        EXPECT_EQ(index_length(n, lsb.in_memory()), lsb.entry(n).length);
    }
}

TEST(RecordIndex, IndexFileEndingBeforeTheEntryGivesZeroWithItsMessages) {
    fixture::temp_dir dir;
    const std::string path = dir.file("tax");
    // The header promises five rows; the file ends inside row 3's entry,
    // after its offset word.
    fixture::byte_string bytes = fixture::index_for({10, 20, 30, 40, 50}, 100);
    // Count and header length take 8 bytes, the entries of rows 1 and 2 take 16, and row 3's
    // offset takes 4, which makes 28.
    bytes.resize(8 + 2 * 8 + 4);
    fixture::write_file(path, bytes);
    FILE *index_file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(index_file, nullptr);

    table_desc table{};
    table.index_storage = storage_file;
    table.index_file = index_file;
    // Must stay at five although fewer entries exist: with a lower count, rows 4 and 5 would be
    // clamped to a row that can be read.
    table.row_count = 5;

    {
        captured_messages messages;
        // Row 4's entry would start at byte 8 + 3 * 8 = 32, past the end at 28.
        EXPECT_EQ(row_file_offset(4, table), 0);
        EXPECT_EQ(messages.text(), index_error);
    }
    {
        captured_messages messages;
        EXPECT_EQ(index_length(5, table), 0);
        // Both words of row 5 are missing and the message comes twice. Row 3 below lacks its
        // length alone and gives it once.
        EXPECT_EQ(occurrences(messages.text(), index_error), 2u);
    }
    {
        // Only the length word of row 3 is missing.
        captured_messages messages;
        // 100 + 10 + 20 = 130. This call succeeds silently, so the single message checked below
        // belongs to index_length.
        EXPECT_EQ(row_file_offset(3, table), 130);
        EXPECT_EQ(index_length(3, table), 0);
        EXPECT_EQ(messages.text(), index_error);
    }
    {
        // A failure leaves the next lookup unharmed.
        captured_messages messages;
        // The failed reads left the stream at its end, yet row 2's entry at byte 16 must be found:
        // offset 100 + 10, length 20.
        EXPECT_EQ(row_file_offset(2, table), 110);
        EXPECT_EQ(index_length(2, table), 20);
        EXPECT_EQ(messages.text(), "");
    }
    std::fclose(index_file);
}

TEST(RecordIndex, TableWithoutRowsAnswersTheHeaderEndAndZeroWithoutReading) {
    fixture::temp_dir dir;
    const std::string path = dir.file("tax");
    fixture::write_file(path, fixture::index_for({}, 40));
    FILE *index_file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(index_file, nullptr);

    // row_count stays 0, and that is what each of the three descriptors has in common.
    table_desc in_file{};
    in_file.index_storage = storage_file;
    in_file.index_file = index_file;
    in_file.header_length = 40;
    table_desc in_memory = in_file;
    in_memory.index_storage = storage_resident;
    in_memory.index_file = nullptr;  // no entry there to be read
    // The record length is 12, but the missing rows decide: the length expected below is still 0.
    const table_desc computed = computed_table(40, 12, 0);

    captured_messages messages;
    // The list holds copies of the descriptors, but the copy of in_file carries the same FILE
    // pointer, so its position can be checked afterwards.
    for (const table_desc &table : {in_file, in_memory, computed}) {
        for (int32_t n : {-1, 0, 1, 2}) {
            EXPECT_EQ(row_file_offset(n, table), 40) << "storage " << table.index_storage;
            EXPECT_EQ(index_length(n, table), 0) << "storage " << table.index_storage;
        }
    }
    EXPECT_EQ(messages.text(), "");
    // The stream still stands at its first byte, where fopen left it.
    EXPECT_EQ(std::ftell(index_file), 0);
    std::fclose(index_file);
}

TEST(RecordIndex, UnknownIndexStorageAnswersZeroAndComplainsOnlyWhenWriting) {
    table_desc table = computed_table(40, 12, 3);
    table.index_storage = 2;
    const struct {
        int16_t mode;
        int32_t n;
        // What one call prints. Row 0 is reported as row 1, so the clamp comes before the message.
        // Row 3, the last of the table, gets no message even in write mode.
        std::string message;
    } cases[] = {
        {mode_write, 1, "\nindex_length: error trying to access row 1"},
        {mode_write, 0, "\nindex_length: error trying to access row 1"},
        {mode_write, 3, ""},
        {mode_read, 1, ""},
    };
    for (const auto &c : cases) {
        table.open_mode = c.mode;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(row_file_offset(c.n, table), 0);
        EXPECT_EQ(index_length(c.n, table), 0);
        // Both calls print the same text, so even the message from row_file_offset names
        // index_length.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message + c.message)
            << "mode " << c.mode << " row " << c.n;
    }
}

}  // namespace

// ---- the survey of an index against its table file ---------------------------

namespace {

struct surveyed {
    // The tests below expect 0 when index and table agree, 1 when the index loses rows, and -1
    // when there is nothing to survey.
    int32_t result;
    // count is the number the index states at its start, entries the number of entries it holds,
    // and rows the number found in the table file itself.
    index_survey survey;
};

// A table of three rows of uneven length, its index as given, and what the
// survey says of the pair.
surveyed survey_of(bool msb_first, const std::function<void(fixture::byte_string &)> &damage,
                   size_t padding = 0) {
    const std::string header =
        std::string(msb_first ? "M" : "L") + ";t;-;ID=I,1,P,Id,-,-,-,:P=C,*,N,Points,-,-,-,:;";
    fixture::bytes table = fixture::table_start(header, msb_first);
    // Taken while the table holds only its header, so this is the offset of row 1.
    const auto first = int32_t(table.size());
    std::vector<int32_t> lengths;
    for (int32_t n = 1; n <= 3; ++n) {
        const size_t before = table.size();
        // Row 3 has a null id, so a survey must count it without relying on ids that equal the row
        // number. Row n takes 4 + 4 + 8n bytes: 16, 24 and 32.
        table.i32(n == 3 ? -2147483647 : n).i32(n);
        for (int32_t p = 0; p < n; ++p) table.f32(float(p)).f32(1);
        lengths.push_back(int32_t(table.size() - before));
    }
    // Read as rows, zero bytes would pass for an id of 0 with no points, 8 bytes each. 64 of them
    // must not turn into eight more rows.
    table.raw(fixture::byte_string(padding, 0));
    fixture::byte_string index = fixture::index_for(lengths, first, msb_first);
    // Applied to the finished index bytes before they are written; the table file stays whole in
    // each case.
    damage(index);
    fixture::temp_dir dir;
    fixture::write_file(dir.file("tab"), table.data());
    fixture::write_file(dir.file("tax"), index);
    // Keeps whatever the open and the survey print about a damaged index out of the test output.
    // The text is not checked.
    captured_messages quiet;
    table_desc opened = vpf_open_table(dir.file("tab").c_str(), storage_file, "rb", nullptr);
    surveyed found{};
    found.result = survey_index(dir.file("tab").c_str(), opened, &found.survey);
    // Closed before the return, since dir goes away with this function.
    close_table(&opened);
    return found;
}

}  // namespace

TEST(IndexSurvey, FindsTheRowsAnIndexLosesInEitherByteOrder) {
    const auto count_of = [](int32_t count, bool msb_first) {
        // Captures by value, because the returned function runs after count_of has returned and
        // its parameters are gone.
        return [=](fixture::byte_string &index) {
            const fixture::byte_string word = fixture::bytes(msb_first).i32(count).data();
            // Overwrites the leading count in place. The index must hold at least those four
            // bytes.
            std::copy(word.begin(), word.end(), index.begin());
        };
    };
    for (const bool msb_first : {false, true}) {
        SCOPED_TRACE(msb_first ? "M" : "L");
        struct survey_case {
            const char *what;
            std::function<void(fixture::byte_string &)> damage;
            size_t padding;
            // In the order of the checks below. The stated count is reported as it stands, 9
            // included, and is not cut down to the entries present.
            int32_t result, count, entries, rows;
        };
        const survey_case cases[] = {
            {"whole", [](fixture::byte_string &) {}, 0, 0, 3, 3, 3},
            {"zero padding after the rows", [](fixture::byte_string &) {}, 64, 0, 3, 3, 3},
            {"cut to one entry", [](fixture::byte_string &i) { i.resize(16); }, 0, 1, 3, 1, 3},
            {"a count below its entries", count_of(2, msb_first), 0, 1, 2, 3, 3},
            {"a count above its entries", count_of(9, msb_first), 0, 1, 9, 3, 3},
            {"empty", [](fixture::byte_string &i) { i.clear(); }, 0, 1, 0, 0, 3},
        };
        for (const survey_case &c : cases) {
            SCOPED_TRACE(c.what);
            const surveyed found = survey_of(msb_first, c.damage, c.padding);
            EXPECT_EQ(found.result, c.result);
            EXPECT_EQ(found.survey.count, c.count);
            EXPECT_EQ(found.survey.entries, c.entries);
            EXPECT_EQ(found.survey.rows, c.rows);
        }
    }
}

TEST(IndexSurvey, HasNothingToSayOfFixedRowsOrATableNotOpen) {
    fixture::temp_dir dir;
    fixture::bytes table = fixture::table_start("L;t;-;ID=I,1,P,Id,-,-,-,:;");
    table.i32(1).i32(2);
    fixture::write_file(dir.file("fix"), table.data());
    table_desc opened = vpf_open_table(dir.file("fix").c_str(), storage_file, "rb", nullptr);
    // Filled with ones, so that the zero expected below proves the survey was cleared although the
    // call was refused.
    index_survey survey{1, 1, 1};
    EXPECT_EQ(survey_index(dir.file("fix").c_str(), opened, &survey), -1);
    EXPECT_EQ(survey.rows, 0);
    close_table(&opened);
    // The path is good here and only the descriptor is not open; the next call lacks the path too.
    EXPECT_EQ(survey_index(dir.file("fix").c_str(), table_desc{}, &survey), -1);
    EXPECT_EQ(survey_index(nullptr, table_desc{}, &survey), -1);
}
