// Header parsing, from a table file made byte by byte and from the
// definition text of a table being written; both must give the same
// descriptor.  Readers of single items are checked on their own as well,
// with the positions they leave, since every later item depends on those.
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform.h"
#include "vpftable.h"
#include "vpftable/header_tokens.h"
#include "vpftable/release_columns.h"

namespace {

using namespace std::string_literals;

// The same message stands for a damaged length word, a count past 32 bits and a record length past
// 32 bits, so a failing test is told apart by its label and not by this text.
const std::string bad_file = "\nparse_data_def: Bad VPF file.\n";
const std::string no_id =
    "\nparse_data_def: No 'ID' in header definition.\n\t\tPlease fix input text header file.\n";

// Gives back what the parser made, as closing a table does.
void free_columns(table_desc &table) {
    // The count goes back to 0 after the release, so the descriptor no longer claims columns it
    // has lost. The destructor of parsed comes through here after a rejected parse too, with a
    // null column array and a count of 0.
    vpf::release_columns(table);
    table.column_count = 0;
}

// One parse, with its messages and, for a table file, where the file was
// left.
struct parsed {
    // Value-initialised, so whatever the parser leaves untouched reads as zero or null in the
    // checks.
    table_desc table{};
    int32_t record_length = 0;
    std::string messages;
    // Stays -1 for a definition text, since only parse_file has a file to ask.
    long position = -1;
    int16_t swap_flag = 0;

    parsed() = default;
    // The destructor releases the columns, so a copy would release the same ones a second time.
    parsed(const parsed &) = delete;
    parsed &operator=(const parsed &) = delete;
    ~parsed() { free_columns(table); }

    // Both globals are put back before the checks run: error_stream must not outlive the local
    // capture it points into, and byte_swap_active is saved first and then cleared, so that an 'M'
    // table cannot change how a later test starts.
    void run() {
        fixture::captured_stream capture;
        error_stream = capture.get();
        record_length = parse_data_def(&table);
        error_stream = nullptr;
        swap_flag = byte_swap_active;
        byte_swap_active = 0;
        messages = capture.text();
    }
};

// The result goes through a parameter because ASSERT_NE needs a function that returns void. A
// failed assertion leaves only this function; the caller carries on with an unparsed table.
void parse_file(parsed &out, const fixture::byte_string &content) {
    fixture::temp_dir dir;
    const std::string path = dir.file("table.tab");
    fixture::write_file(path, content);
    FILE *file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    out.table.open_mode = mode_read;
    out.table.table_file = file;
    out.run();
    // The position has to be taken before fclose, after which the stream may no longer be used.
    out.position = std::ftell(file);
    std::fclose(file);
    // The descriptor lives on in the caller, so the pointer to the closed stream is cleared.
    out.table.table_file = nullptr;
}

// The text is taken by value to give the parser a writable buffer of its own. That buffer is gone
// when the caller compares the descriptor, so names and descriptions have to be copies and not
// pointers into the text.
void parse_text(parsed &out, std::string text) {
    out.table.open_mode = mode_write;
    out.table.definition_text = text.data();
    out.run();
    out.table.definition_text = nullptr;
}

// ---- whole headers, field by field -----------------------------------------

struct column_expect {
    std::string name;
    // Expected in upper case even when the header has a lower-case letter: "ID=i" must give 'I'.
    // The key letter below keeps its case, so 'p' stays 'p'.
    char type;
    // -1 stands for a '*' in the header, a count that varies from row to row.
    int32_t count;
    char key;
    std::string description;
    // Empty when the header gives a hyphen or leaves the name out. The two names below are null in
    // that case, and the checks keep the difference.
    std::string value_table;
    const char *thematic;   // nullptr: none
    const char *narrative;  // nullptr: none
};

struct header_case {
    const char *label;
    std::string text;
    // Used twice: it picks the byte order in which the table file is made, and it is the value
    // expected in msb_first and in the swap flag.
    bool msb_first;
    std::string description;
    std::string narrative;
    // -1 if a variable column makes the rows differ in length, 0 if the columns add no bytes or
    // there are none.
    int32_t record_length;
    std::vector<column_expect> columns;
    bool file_only = false;  // the text holds a NUL byte, which no C string can
};

// GoogleTest finds this overload by argument lookup and shows the label in its messages; otherwise
// it would dump the bytes of the struct.
void PrintTo(const header_case &c, std::ostream *out) { *out << c.label; }

// The record length is the sum of count times stored size. In every_stored_size, S with count 3
// adds 6, F with 2 adds 8, T with 7 adds 7, and X adds nothing, which gives 113 with the others.
// In hash_in_description_swallows_a_column the '#' stays in the description "a#b", but column
// counting takes it for a comment up to the next ':', so Z is lost and the length is 4 + 3 = 7.
// Most cases run through both the file and the text path, so an expectation changed here changes
// for both.
const std::vector<header_case> header_cases = {
    {"fixed_and_variable_columns",
     "L;desc;-;ID=I,1,P,Row Identifier,-,-,-,:PTS=C,*,N,Points,-,-,-,:;",
     false,
     "desc",
     "",
     -1,
     {{"ID", 'I', 1, 'P', "Row Identifier", "", nullptr, nullptr},
      {"PTS", 'C', -1, 'N', "Points", "", nullptr, nullptr}}},
    {"one_integer_column",
     "L;desc;-;ID=I,1,P,Row Identifier,-,-,-,:;",
     false,
     "desc",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Row Identifier", "", nullptr, nullptr}}},
    {"first_letter_l_taken_for_order",
     "Lakes;-;ID=I,1,P,Id,:;",
     false,
     "akes",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Id", "", nullptr, nullptr}}},
    {"no_order_letter",
     "Table;-;ID=I,1,P,Id,:;",
     false,
     "Table",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Id", "", nullptr, nullptr}}},
    {"no_order_letter_leading_semicolon",
     ";desc;nar.doc;ID=I,1,P,Id,:;",
     false,
     "desc",
     "nar.doc",
     4,
     {{"ID", 'I', 1, 'P', "Id", "", nullptr, nullptr}}},
    {"most_significant_first",
     "m;desc;-;ID=I,1,P,Id,:;",
     true,
     "desc",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Id", "", nullptr, nullptr}}},
    {"no_columns", "L;desc;-;;", false, "desc", "", 0, {}},
    {"only_the_order_letter", "L;", false, "", "", 0, {}},
    {"optional_names_all_left_out",
     "L;d;-;ID=I,1,P,Row Identifier,:;",
     false,
     "d",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Row Identifier", "", nullptr, nullptr}}},
    {"two_optional_names",
     "L;d;-;ID=I,1,P,Row Identifier,-,-,:;",
     false,
     "d",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Row Identifier", "", nullptr, nullptr}}},
    {"all_optional_names",
     "L;d;n.doc;ID=I,1,P,Id,val.vdt,ID.ti,id.doc,:;",
     false,
     "d",
     "n.doc",
     4,
     {{"ID", 'I', 1, 'P', "Id", "val.vdt", "ID.ti", "id.doc"}}},
    {"hyphen_thematic_then_narrative",
     "L;d;-;ID=I,1,P,Id,-,-,notes.doc,:;",
     false,
     "d",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Id", "", nullptr, "notes.doc"}}},
    {"thematic_without_narrative",
     "L;d;-;ID=I,1,P,Id,-,id.ti,:;",
     false,
     "d",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Id", "", "id.ti", nullptr}}},
    {"every_stored_size",
     "L;d;-;ID=I,1,P,a,:S=S,3,N,b,:F=F,2,N,c,:R=R,1,N,d,:T=T,7,N,e,:D=D,1,N,f,:"
     "C=C,1,N,g,:Z=Z,1,N,h,:B=B,1,N,i,:Y=Y,1,N,j,:X=X,5,N,k,:;",
     false,
     "d",
     "",
     4 + 6 + 8 + 8 + 7 + 20 + 8 + 12 + 16 + 24,
     {{"ID", 'I', 1, 'P', "a", "", nullptr, nullptr},
      {"S", 'S', 3, 'N', "b", "", nullptr, nullptr},
      {"F", 'F', 2, 'N', "c", "", nullptr, nullptr},
      {"R", 'R', 1, 'N', "d", "", nullptr, nullptr},
      {"T", 'T', 7, 'N', "e", "", nullptr, nullptr},
      {"D", 'D', 1, 'N', "f", "", nullptr, nullptr},
      {"C", 'C', 1, 'N', "g", "", nullptr, nullptr},
      {"Z", 'Z', 1, 'N', "h", "", nullptr, nullptr},
      {"B", 'B', 1, 'N', "i", "", nullptr, nullptr},
      {"Y", 'Y', 1, 'N', "j", "", nullptr, nullptr},
      {"X", 'X', 5, 'N', "k", "", nullptr, nullptr}}},
    {"key_column_makes_rows_variable",
     "L;d;-;ID=I,1,P,Id,:K=K,1,F,Key,:T=T,3,N,t,:;",
     false,
     "d",
     "",
     -1,
     {{"ID", 'I', 1, 'P', "Id", "", nullptr, nullptr},
      {"K", 'K', 1, 'F', "Key", "", nullptr, nullptr},
      {"T", 'T', 3, 'N', "t", "", nullptr, nullptr}}},
    {"counts_that_add_nothing",
     "L;d;-;ID=I,0,P,Id,:N=X,1,N,n,:;",
     false,
     "d",
     "",
     0,
     {{"ID", 'I', 0, 'P', "Id", "", nullptr, nullptr},
      {"N", 'X', 1, 'N', "n", "", nullptr, nullptr}}},
    {"count_beyond_16_bits",
     "L;d;-;ID=I,1,P,Id,:T=T,70000,N,t,:;",
     false,
     "d",
     "",
     70004,
     {{"ID", 'I', 1, 'P', "Id", "", nullptr, nullptr},
      {"T", 'T', 70000, 'N', "t", "", nullptr, nullptr}}},
    {"lower_case_letters",
     "l;d;-;ID=i,1,p,Id,:TXT=t,4,n,Text,:;",
     false,
     "d",
     "",
     8,
     {{"ID", 'I', 1, 'p', "Id", "", nullptr, nullptr},
      {"TXT", 'T', 4, 'n', "Text", "", nullptr, nullptr}}},
    // Blanks are skipped before items, not after the letters.
    {"blanks_around_items",
     "L; a desc ;-;  ID  =I, 2, P,  Row Id   , val ,-, -,:;",
     false,
     "a desc ",
     "",
     8,
     {{"ID", 'I', 2, 'P', "Row Id", "val ", nullptr, nullptr}}},
    {"quoted_description_with_colon_and_quote",
     R"(L;d;-;ID=I,1,P,"Row \: \"Id\"",-,-,-,:;)",
     false,
     "d",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Row : \"Id\"", "", nullptr, nullptr}}},
    {"hash_in_description_swallows_a_column",
     "L;d;-;ID=I,1,P,Id,-,-,-,:N=T,3,N,a#b,-,-,-,:Z=S,1,N,z,-,-,-,:;",
     false,
     "d",
     "",
     7,
     {{"ID", 'I', 1, 'P', "Id", "", nullptr, nullptr},
      {"N", 'T', 3, 'N', "a#b", "", nullptr, nullptr}}},
    {"comments_before_items",
     "L;#old\\desc;-;#was B:ID=I,1,P,#n:Id,:;",
     false,
     "desc",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Id", "", nullptr, nullptr}}},
    {"tabs_pass_the_next_character",
     "L;d;-;I\tD=I,1,\tP,Row\t,Id,-,-,-,:;",
     false,
     "d",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Row,Id", "", nullptr, nullptr}}},
    {"backslash_keeps_a_line_end",
     "L;d;-;ID=I,1,P,Id,v\\\nt,-,-,:;",
     false,
     "d",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Id", "v\nt", nullptr, nullptr}}},
    {"long_items_are_cut",
     "L;" + std::string(90, 'd') + ";narrative_name.doc;ID=I,1,P," + std::string(85, 'x') +
         ",value_table_name.vdt,-,-,:;",
     false,
     std::string(80, 'd'),
     "narrative_na",
     4,
     {{"ID", 'I', 1, 'P', std::string(80, 'x'), "value_table_", nullptr, nullptr}}},
    // The readers stop at the end of the text: the ':' inside the quotes is
    // counted, so the column is read right up to the end.
    {"unterminated_quote_at_the_end",
     R"(L;d;-;ID=I,1,P,"Id:;)",
     false,
     "d",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Id:", "", nullptr, nullptr}}},
    {"comment_at_the_end",
     R"(L;d;-;ID=I,1,P,"a:",#rest;)",
     false,
     "d",
     "",
     4,
     {{"ID", 'I', 1, 'P', "a:", "", nullptr, nullptr}}},
    {"backslash_at_the_end",
     "L;d;-;ID=I,1,P,\"a:\",v\\;",
     false,
     "d",
     "",
     4,
     {{"ID", 'I', 1, 'P', "a:", "v\\", nullptr, nullptr}}},
    {"tab_at_the_end",
     "L;d;-;ID=I,1,P,\"a:\",v\t;",
     false,
     "d",
     "",
     4,
     {{"ID", 'I', 1, 'P', "a:", "v", nullptr, nullptr}}},
    {"backslash_at_the_end_inside_quotes",
     "L;d;-;ID=I,1,P,\"a:\\;",
     false,
     "d",
     "",
     4,
     {{"ID", 'I', 1, 'P', "a:", "", nullptr, nullptr}}},
    {"nul_byte_ends_the_text",
     "L;d;-;ID=I,1,P,Id,:\0X=Q,1,N,x,:;"s,
     false,
     "d",
     "",
     4,
     {{"ID", 'I', 1, 'P', "Id", "", nullptr, nullptr}},
     true},
};

// A null name and an empty one are different results here. The name of the field is passed in
// because both calls would otherwise fail at the same line with nothing to tell them apart.
void expect_optional_name(const char *actual, const char *expected, const char *what) {
    if (expected == nullptr) {
        EXPECT_EQ(actual, nullptr) << what;
    } else {
        ASSERT_NE(actual, nullptr) << what;
        EXPECT_STREQ(actual, expected) << what;
    }
}

// Shared by the file and text suites, which is how the two sources are held to the same
// descriptor. The header length is left to the callers, because only a file has the length word in
// front.
void expect_header(const parsed &p, const header_case &c) {
    EXPECT_EQ(p.messages, "");
    EXPECT_EQ(p.record_length, c.record_length);
    EXPECT_EQ(p.table.msb_first, c.msb_first ? 1 : 0);
    EXPECT_EQ(p.swap_flag, c.msb_first ? 1 : 0);
    EXPECT_STREQ(p.table.table_description, c.description.c_str());
    EXPECT_STREQ(p.table.narrative_table, c.narrative.c_str());
    // Must be an assertion that stops: the loop below indexes the parsed array by the expected
    // number of columns and would read past its end if fewer were made.
    ASSERT_EQ(p.table.column_count, int32_t(c.columns.size()));
    // Holds for a header without columns too. Such a header and a rejected one both give a record
    // length and a count of 0; the non-null array is what sets them apart, as expect_rejected
    // wants null.
    ASSERT_NE(p.table.columns, nullptr);
    for (size_t i = 0; i < c.columns.size(); ++i) {
        SCOPED_TRACE("column " + std::to_string(i));
        const column_def &actual = p.table.columns[i];
        const column_expect &expected = c.columns[i];
        EXPECT_STREQ(actual.column_name, expected.name.c_str());
        EXPECT_EQ(actual.type_code, expected.type);
        EXPECT_EQ(actual.element_count, expected.count);
        EXPECT_EQ(actual.key_kind, expected.key);
        EXPECT_STREQ(actual.column_description, expected.description.c_str());
        EXPECT_STREQ(actual.value_table, expected.value_table.c_str());
        expect_optional_name(actual.thematic_index, expected.thematic, "thematic_index");
        expect_optional_name(actual.narrative_name, expected.narrative, "narrative_name");
    }
}

// A definition text is handed over as a plain char pointer, so a NUL byte would end it early and
// the header length could not match the size of the string.
std::vector<header_case> text_cases() {
    std::vector<header_case> cases;
    for (const header_case &c : header_cases)
        if (!c.file_only) cases.push_back(c);
    return cases;
}

// GoogleTest makes this the last part of the test's name, so labels must be unique within a list
// and consist of letters, digits and underscores.
std::string label_of(const testing::TestParamInfo<header_case> &info) { return info.param.label; }

// Two empty fixtures, because each suite takes its own list: the file suite gets the whole of it,
// the text suite the filtered one.
class HeaderFromFile : public testing::TestWithParam<header_case> {};
class HeaderFromText : public testing::TestWithParam<header_case> {};

TEST_P(HeaderFromFile, fields) {
    const header_case &c = GetParam();
    // Rows behind the header must be left for the row reader.
    fixture::bytes content = fixture::table_start(c.text, c.msb_first);
    // Without bytes behind the header, a parser that read too far would stop at the end of the
    // file and leave the same position as a correct one.
    content.text("rows");
    parsed p;
    parse_file(p, content.data());
    expect_header(p, c);
    // The length counts the 4-byte length word as well: "L;" has a length word of 2 and a header
    // length of 6, which is also where the first row starts.
    EXPECT_EQ(p.table.header_length, int32_t(c.text.size()) + 4);
    EXPECT_EQ(p.position, long(c.text.size()) + 4);
}

TEST_P(HeaderFromText, fields) {
    const header_case &c = GetParam();
    parsed p;
    parse_text(p, c.text);
    expect_header(p, c);
    // No length word stands before a definition text, so nothing is added to its size.
    EXPECT_EQ(p.table.header_length, int32_t(c.text.size()));
}

INSTANTIATE_TEST_SUITE_P(HeaderParse, HeaderFromFile, testing::ValuesIn(header_cases), label_of);
INSTANTIATE_TEST_SUITE_P(HeaderParse, HeaderFromText, testing::ValuesIn(text_cases()), label_of);

// ---- null values -------------------------------------------------------------

TEST(HeaderParse, null_values_by_type) {
    parsed p;
    // The order of the columns matters. T comes before the variable column V and gets as many
    // blanks as its count, 5; W has the same count but comes after V and gets 10.
    parse_text(p,
               "L;d;-;ID=I,1,P,a,:S=S,1,N,b,:F=F,1,N,c,:R=R,1,N,d,:T=T,5,N,e,:D=D,1,N,f,:"
               "C=C,1,N,g,:V=T,*,N,h,:W=T,5,N,i,:K=K,1,N,j,:;");
    ASSERT_EQ(p.table.column_count, 10);
    const column_def *c = p.table.columns;
    // One above INT32_MIN, not INT32_MIN itself; the short null value below is likewise one above
    // the smallest short.
    EXPECT_EQ(c[0].null_value.as_int, -2147483647);
    EXPECT_EQ(c[1].null_value.as_short, -32767);
    // Compared as bits, because this pattern is a NaN and a NaN is not equal even to itself.
    EXPECT_EQ(std::bit_cast<uint32_t>(c[2].null_value.as_float), 0x7FFFFFFFu);
    EXPECT_EQ(std::bit_cast<uint64_t>(c[3].null_value.as_double), UINT64_C(0x7FFFFFFFFFFFFFFF));
    EXPECT_STREQ(c[4].null_value.as_text, "     ") << "fixed record: element_count blanks";
    EXPECT_STREQ(c[5].null_value.as_date, "                    ");
    EXPECT_EQ(c[6].null_value.as_zero, 0);
    EXPECT_STREQ(c[7].null_value.as_text, "          ") << "a variable count: 10 blanks";
    EXPECT_STREQ(c[8].null_value.as_text, "          ") << "after a variable column: 10 blanks";
    EXPECT_EQ(c[9].null_value.as_zero, 0);
    EXPECT_EQ(p.record_length, -1);
}

TEST(HeaderParse, key_column_makes_later_text_nulls_variable) {
    parsed p;
    // No '*' appears here: the 'K' column alone makes the rows variable, so T gets 10 blanks in
    // spite of its fixed count of 3.
    parse_text(p, "L;d;-;ID=I,1,P,a,:K=K,1,N,k,:T=T,3,N,t,:;");
    ASSERT_EQ(p.table.column_count, 3);
    EXPECT_STREQ(p.table.columns[2].null_value.as_text, "          ");
}

// A fixed 'T' column's null value is whole in any table that could hold a
// value of it, an empty one too; the blanks of all such values together
// never pass the file's size or 1 MiB, whichever is larger, however many a
// damaged header asks for.
TEST(HeaderParse, fixed_text_null_values_are_whole_within_the_files_size_or_1_mib) {
    constexpr size_t mib = size_t(1) << 20;
    const struct {
        const char *what;
        std::string text;
        size_t rows_bytes;  // blanks after the header
        size_t blanks;      // 0: as many as the file has bytes
    } cases[] = {
        {"an empty table", "L;Empty;-;ID=I,1,P,Id,:NAME=T,100,N,Name,:;", 0, 100},
        {"a count of 10^8 in an empty table", "L;d;-;ID=I,1,P,Id,:BIG=T,100000000,N,big,:;", 0,
         mib},
        {"a count of 10^8 in a file past 1 MiB", "L;d;-;ID=I,1,P,Id,:BIG=T,100000000,N,big,:;",
         2 * mib, 0},
    };
    // The first table has no rows and still gets its 100 blanks, as these are far below 1 MiB. The
    // second is tiny, so its 10^8 is cut to 1048576. In the third the file is the larger bound:
    // 2097152 blanks, 43 bytes of header text and the 4-byte length word allow 2097199.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        fixture::bytes content = fixture::table_start(c.text);
        content.text(std::string(c.rows_bytes, ' '));
        parsed p;
        parse_file(p, content.data());
        ASSERT_EQ(p.table.column_count, 2);
        EXPECT_EQ(p.messages, "");
        EXPECT_EQ(std::strlen(p.table.columns[1].null_value.as_text),
                  c.blanks != 0 ? c.blanks : content.size());
    }
}

// ---- rejected headers ------------------------------------------------------------

struct rejection_case {
    const char *label;
    std::string text;
    // Compared with everything the parse wrote, so a second message or a missing line break fails
    // the test.
    std::string message;
};

void PrintTo(const rejection_case &c, std::ostream *out) { *out << c.label; }

// The bounds in numbers: 4 + 2147483647 is past INT32_MAX by 4; two Y columns of 50000000 take 24
// bytes an element, 2400000000 together, although each alone would fit; and the X column adds no
// bytes at all, but its count of 2147483648 does not fit by itself. The message with a NUL byte
// needs the s suffix, since a plain literal would be cut there when made into a string. NAME=Q
// shows that the test for 'ID' comes before the one for the type.
const std::vector<rejection_case> rejection_cases = {
    {"first_column_not_id", "L;desc;-;id=I,1,P,Id,:;", no_id},
    {"no_id_before_a_bad_type", "L;desc;-;NAME=Q,1,P,Id,:;", no_id},
    {"unknown_type", "L;d;-;ID=I,1,P,Id,:N=Q,1,N,n,:;", "\nparse_data_def: no such type < Q >"},
    {"unknown_type_upper_cased", "L;d;-;ID=I,1,P,Id,:T=T,4,N,t,:N=q,1,N,n,:;",
     "\nparse_data_def: no such type < Q >"},
    // The column count does not see quotes: the ':' inside them makes a
    // second column, which finds only the end of the text.
    {"unescaped_colon_in_quotes", R"(L;d;-;ID=I,1,P,"a:b",-,-,-,:;)",
     "\nparse_data_def: no such type < \0 >"s},
    {"record_length_beyond_32_bits", "L;d;-;ID=I,1,P,Id,:T=T,2147483647,N,t,:;", bad_file},
    {"record_length_beyond_32_bits_by_many_columns",
     "L;d;-;ID=I,1,P,Id,:A=Y,50000000,N,a,:B=Y,50000000,N,b,:;", bad_file},
    {"count_beyond_32_bits", "L;d;-;ID=I,1,P,Id,:X=X,2147483648,N,x,:;", bad_file},
};

class Rejections : public testing::TestWithParam<rejection_case> {};

// Columns read before the bad one must have been given back: T in unknown_type_upper_cased is
// valid, yet neither a count nor an array may remain.
void expect_rejected(const parsed &p, const std::string &message) {
    EXPECT_EQ(p.record_length, 0);
    EXPECT_EQ(p.table.column_count, 0);
    EXPECT_EQ(p.table.columns, nullptr);
    EXPECT_EQ(p.messages, message);
}

TEST_P(Rejections, from_a_table_file) {
    parsed p;
    parse_file(p, fixture::table_start(GetParam().text).data());
    expect_rejected(p, GetParam().message);
}

TEST_P(Rejections, from_a_definition_text) {
    parsed p;
    parse_text(p, GetParam().text);
    expect_rejected(p, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(HeaderParse, Rejections, testing::ValuesIn(rejection_cases),
                         [](const testing::TestParamInfo<rejection_case> &info) {
                             return std::string(info.param.label);
                         });

// A damaged length word must be caught before it decides what is read or
// allocated: nothing at all is allocated for a rejected length.
struct damaged_case {
    const char *label;
    fixture::byte_string content;
};

void PrintTo(const damaged_case &c, std::ostream *out) { *out << c.label; }

// Writes the length as given, whatever the size of the text, so the two can disagree.
fixture::byte_string with_length(int32_t length, std::string_view text, bool msb_first = false) {
    fixture::bytes b(msb_first);
    b.i32(length).text(text);
    return b.data();
}

// 20 bytes long, which makes 24 the smallest file that holds it with its length word.
const std::string small_header = "L;d;-;ID=I,1,P,Id,:;";

// INT32_MAX - 3 is there for the sum: with the 4 bytes of the length word it is one more than an
// int32_t can hold, so a check done in 32 bits would wrap. The length 20 written least significant
// byte first becomes 0x14000000, or 335544320, when its bytes are reversed.
const std::vector<damaged_case> damaged_cases = {
    {"zero_length", with_length(0, small_header)},
    {"negative_length", with_length(-5, small_header)},
    {"negative_length_msb", with_length(-5, "M;d;-;ID=I,1,P,Id,:;", true)},
    {"one_byte_past_the_file", with_length(int32_t(small_header.size()) + 1, small_header)},
    {"largest_length", with_length(INT32_MAX, small_header)},
    {"largest_length_that_fits_nothing", with_length(INT32_MAX - 3, small_header)},
    // An 'M' table whose length word was written least significant first
    // reads as a huge length once reversed.
    {"msb_letter_with_lsb_length", with_length(20, "M;d;-;ID=I,1,P,Id,:;", false)},
    {"file_shorter_than_the_length_word", {0x05, 0x00}},
    {"empty_file", {}},
    {"length_word_only", with_length(1, "")},
};

class DamagedLengths : public testing::TestWithParam<damaged_case> {};

TEST_P(DamagedLengths, are_rejected_without_allocating) {
    // Gives the last check a known starting value. Two of the cases begin with 'M', and they too
    // must leave the flag at 0, so it may not be set before the length has been accepted.
    byte_swap_active = 0;
    parsed p;
    vpf::platform::testing::fail_allocation(0);
    parse_file(p, GetParam().content);
    EXPECT_EQ(vpf::platform::testing::allocations_made(), 0);
    expect_rejected(p, bad_file);
    EXPECT_EQ(p.swap_flag, 0) << "byte_swap_active is left as it was";
}

INSTANTIATE_TEST_SUITE_P(HeaderParse, DamagedLengths, testing::ValuesIn(damaged_cases),
                         [](const testing::TestParamInfo<damaged_case> &info) {
                             return std::string(info.param.label);
                         });

// The accepted side of the bound: a length of 20 in a file of 24 bytes passes, while 21 over the
// same text is among the damaged lengths.
TEST(HeaderParse, header_filling_the_whole_file_is_accepted) {
    parsed p;
    parse_file(p, fixture::table_start(small_header).data());
    EXPECT_EQ(p.record_length, 4);
    EXPECT_EQ(p.table.header_length, int32_t(small_header.size()) + 4);
}

// The closing byte is dropped unseen, so a one-byte header has no text.
TEST(HeaderParse, one_byte_header_has_no_text) {
    parsed p;
    // Only the 'L' belongs to the header. The four letters after it stand for rows, so the header
    // ends at 4 + 1 = 5 and the file must be left there.
    parse_file(p, with_length(1, "Lrows"));
    EXPECT_EQ(p.messages, "");
    EXPECT_EQ(p.record_length, 0);
    EXPECT_EQ(p.table.column_count, 0);
    EXPECT_EQ(p.table.header_length, 5);
    EXPECT_EQ(p.position, 5);
}

// The buffer still holds its closing NUL, so the parser gets a valid pointer to an empty text.
// That is accepted as a table without columns and not reported as an error.
TEST(HeaderParse, empty_definition_text_gives_no_columns) {
    parsed p;
    parse_text(p, "");
    EXPECT_EQ(p.messages, "");
    EXPECT_EQ(p.record_length, 0);
    EXPECT_EQ(p.table.column_count, 0);
    EXPECT_EQ(p.table.header_length, 0);
}

// Does not use parsed, whose run() clears the flag and would hide the result. The flag starts at
// 1, so finding 0 proves that the 'L' cleared it, and the columns have to be released by hand.
TEST(HeaderParse, each_parse_sets_the_swap_flag_from_its_own_table) {
    byte_swap_active = 1;
    table_desc table{};
    std::string text = "L;d;-;ID=I,1,P,Id,:;";
    table.open_mode = mode_write;
    table.definition_text = text.data();
    parse_data_def(&table);
    EXPECT_EQ(byte_swap_active, 0);
    free_columns(table);
}

// EXPECT_EXIT runs the block in a child process, so the redirected output, the forced failure and
// the unreleased table end with that process and do not reach the tests after it.
TEST(HeaderParse, memory_exhaustion_ends_the_program_in_the_table_module) {
    EXPECT_EXIT(
        {
            // The report goes to standard output; the death test sees stderr.
            dup2(2, 1);
            table_desc table{};
            std::string text = "L;d;-;ID=I,1,P,Id,:;";
            table.open_mode = mode_write;
            table.definition_text = text.data();
            vpf::platform::testing::fail_allocation(1);
            parse_data_def(&table);
        },
        testing::ExitedWithCode(1), "out of memory in vpftable");
}

// ---- item readers ----------------------------------------------------------------

struct token_case {
    std::string text;
    size_t start;
    char delimiter;
    std::string item;
    // Index of the next unread character, normally just behind the delimiter.
    size_t position;
};

// In "  abc,def" two blanks are skipped, the item takes indexes 2 to 4 and the comma at 5 is
// consumed, which leaves 6. A ':' as the first character of an item is not consumed, and the
// position goes back to where the call started, so the caller can see that the column has ended.
// Outside quotes a backslash is kept and does not protect the delimiter, as "a\,b" shows; before a
// line end it is dropped and the line end kept.
TEST(HeaderTokens, next_token_items_and_positions) {
    const std::vector<token_case> cases = {
        {"  abc,def", 0, ',', "abc", 6},
        {"ab:c,d", 0, ',', "ab:c", 5},  // a ':' does not end a plain item
        {"abc", 0, ',', "abc", 3},      // the end of the text ends it
        {"", 0, ',', "", 0},
        {"abc", 7, ',', "", 3},          // a position past the end stays at it
        {"#c:ab,", 0, ',', "ab", 6},     // comment to ':'
        {"#c\\ ab,", 0, ',', " ab", 7},  // to a backslash; blanks then are kept
        {"#comment", 0, ',', "", 8},
        {"  :rest", 0, ',', "", 0},  // a ':' item leaves the position alone
        {"#c::x", 0, ',', "", 0},    // even after a comment
        {R"("a\"b\:c",x)", 0, ',', "a\"b:c", 10},
        {"\"a\tb\",", 0, ',', "ab", 6},
        {"\"a\"x,y", 0, ',', "a", 4},  // exactly one character after the quote
        {"\"abc", 0, ',', "abc", 4},   // unterminated
        {"\"ab\\", 0, ',', "ab", 4},
        {"a\t,b,c", 0, ',', "a,b", 5},  // a tab passes the delimiter through
        {"ab\t", 0, ',', "ab", 3},
        {"a\\\nb,", 0, ',', "a\nb", 5},
        {"a\\b,", 0, ',', "a\\b", 4},
        {"a\\,b", 0, ',', "a\\", 3},
        {"x=I,", 2, ',', "I", 4},
    };
    for (const token_case &c : cases) {
        // PrintToString writes tabs, line ends and quotes as escapes, so the trace names the case
        // on one readable line.
        SCOPED_TRACE(testing::PrintToString(c.text));
        // The position goes in as the start and comes back as the end; the reader changes it in
        // place.
        size_t position = c.start;
        vpf::scratch_block<char> item = vpf::next_token(c.text, position, c.delimiter);
        EXPECT_EQ(std::string(item.get()), c.item);
        EXPECT_EQ(position, c.position);
    }
}

// Blanks in front are skipped and quotes taken off before the comparison, so " -" and a quoted
// hyphen both count as lone. Blanks behind are part of the item, so "- " is kept.
TEST(HeaderTokens, next_item_empties_a_lone_hyphen) {
    for (const auto &[text, item] : std::vector<std::pair<std::string, std::string>>{
             {" -,", ""}, {"\"-\",", ""}, {"--,", "--"}, {"- ,", "- "}}) {
        size_t position = 0;
        EXPECT_EQ(std::string(vpf::next_item(text, position, ',').get()), item) << text;
    }
}

// For " I,1" the blank, the letter and the comma are consumed, which leaves 3. With nothing but
// blanks the result is a NUL character and the position is at the end of the text, which is how a
// missing type comes to be reported as type \0.
TEST(HeaderTokens, next_letter_takes_one_character_and_its_comma) {
    const std::vector<std::tuple<std::string, char, size_t>> cases = {
        {" I,1", 'I', 3}, {"\tp,", 'p', 3}, {"I", 'I', 1}, {"  ", '\0', 2}, {"", '\0', 0}};
    for (const auto &[text, letter, after] : cases) {
        size_t position = 0;
        EXPECT_EQ(vpf::next_letter(text, position), letter) << text;
        EXPECT_EQ(position, after) << text;
    }
}

// A '*' anywhere in the item gives -1, even after digits, and so does a written -1. An item
// without a number gives 0, whereas a number outside 32 bits gives no value, so the caller can
// reject it without mistaking it for a count of 0.
TEST(HeaderTokens, next_count_values) {
    const std::vector<std::pair<std::string, std::optional<int32_t>>> cases = {
        {"1,", 1},
        {"12*,", -1},
        {"*,", -1},
        {"-1,", -1},
        {"abc,", 0},
        {",", 0},
        {"+7x,", 7},
        {"#c: 5,", 5},
        {"70000,", 70000},
        {"2147483647,", INT32_MAX},
        {"-2147483648,", INT32_MIN},
        {"2147483648,", std::nullopt},
        {"-2147483649,", std::nullopt},
        {"99999999999999999999,", std::nullopt},
    };
    for (const auto &[text, count] : cases) {
        size_t position = 0;
        EXPECT_EQ(vpf::next_count(text, position), count) << text;
        // Each text ends with the item's own comma, so its size is the right position. This holds
        // for the numbers that do not fit as well: the item is consumed even when no value comes
        // back.
        EXPECT_EQ(position, text.size()) << text;
    }
}

// ---- trim_trailing_blanks -----------------------------------------------------------

TEST(TrimTrailingBlanks, cases) {
    // The text is cut at the first line end, and a blank just before that stays: "ab \ncd  " gives
    // "ab ". A string of nothing but blanks keeps one, and a tab is not a blank here, so it stops
    // the trimming.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"abc  ", "abc"},     {"   ", " "}, {" ", " "},   {"", ""},          {"a b", "a b"},
        {"ab \ncd  ", "ab "}, {"a\n", "a"}, {"\n  ", ""}, {"ab\t ", "ab\t"},
    };
    for (const auto &[input, output] : cases) {
        // The function shortens the string in place, so it works on a copy and the input stays
        // whole for the failure message.
        std::string s = input;
        char *result = trim_trailing_blanks(s.data());
        // The result is the caller's own buffer and not a new string, so there is nothing to
        // release.
        EXPECT_EQ(result, s.data());
        EXPECT_STREQ(result, output.c_str()) << testing::PrintToString(input);
    }
}

}  // namespace
