// The two dump programs run as they are built, on byte-made tables; their
// standard output must be exactly what the formats give.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "program_runner.h"
#include "terminal.h"
#include "vpftable.h"

namespace {

using program_runner::run;
using program_runner::run_result;

// Table files of one test, with the index for variable-length rows.
class tables {
public:
    // Writes the table and, when index is set, its index (the path with its
    // last character replaced by 'x').
    std::string write(const std::string &name, std::string_view header, bool msb_first,
                      const std::vector<fixture::bytes> &rows, bool index = true) {
        fixture::bytes table = fixture::table_start(header, msb_first);
        const int32_t first = int32_t(table.size());
        std::vector<int32_t> lengths;
        for (const fixture::bytes &row : rows) {
            table.raw(row.data());
            lengths.push_back(int32_t(row.size()));
        }
        std::string path = dir_.file(name);
        fixture::write_file(path, table.data());
        if (index)
            fixture::write_file(index_path(path), fixture::index_for(lengths, first, msb_first));
        return path;
    }
    static std::string index_path(std::string path) {
        path.back() = 'x';
        return path;
    }
    const fixture::temp_dir &dir() const { return dir_; }

private:
    fixture::temp_dir dir_;
};

// Every column type stands before the printed ones; 'I' other than column
// 0 and the second 'C' column of one element show what each program takes.
constexpr std::string_view every_type_header =
    "L;Every type;-;ID=I,1,P,Row id,-,-,-,:NAME=T,*,N,Name,-,-,-,:CODE=T,1,N,Code,-,-,-,:"
    "COUNT=S,1,N,Count,-,-,-,:WIDTH=F,1,N,Width,-,-,-,:LENGTH=R,1,N,Length,-,-,-,:"
    "WHEN=D,1,N,When,-,-,-,:P3=Z,1,N,Point,-,-,-,:P2D=B,1,N,Point,-,-,-,:"
    "P3D=Y,1,N,Point,-,-,-,:LEFT=K,1,N,Left,-,-,-,:NEAR=K,*,N,Near,-,-,-,:"
    "NONE=X,*,N,Nothing,-,-,-,:HEIGHTS=I,*,N,Heights,-,-,-,:COORDS=C,*,N,Coords,-,-,-,:"
    "LABEL=T,4,N,Label,-,-,-,:START=C,1,N,Start,-,-,-,:;";

struct every_type_row {
    int32_t id;
    std::string name;
    char code;
    std::vector<coord_2f> coords;
    std::string label;  // 4 characters
    coord_2f start;
};

fixture::bytes every_type_bytes(const every_type_row &r, bool msb_first) {
    fixture::bytes b(msb_first);
    b.i32(r.id);
    b.i32(int32_t(r.name.size())).text(r.name);
    b.u8(uint8_t(r.code));
    b.i16(-7).f32(2.5f).f64(-1e300).text("20240131235958      ");
    b.f32(9.5f).f32(8.5f).f32(7.5f);
    b.f64(1.25).f64(2.25);
    b.f64(3.5).f64(4.5).f64(5.5);
    b.key(0xE4, 70000, 65535, 255);
    b.i32(2).key(0x00, 0, 0, 0).key(0xFC, 1, 2, 3);
    b.i32(3);  // NONE: a count and no data
    b.i32(2).i32(1111).i32(2222);
    b.i32(int32_t(r.coords.size()));
    for (const coord_2f &c : r.coords) b.f32(c.x).f32(c.y);
    b.text(r.label);
    b.f32(r.start.x).f32(r.start.y);
    return b;
}

const std::vector<every_type_row> every_type_rows = {
    {7, "Main", 'A', {{1.5f, 2.0f}, {-3.0f, 0.25f}}, "abcd", {0.0078125f, -0.0f}},
    {-2147483647, "", ' ', {}, "  x ", {123456.7890625f, 1e-7f}},
    {2147483647, "Elm street", 'Z', {{NAN, -INFINITY}, {-1e-10f, 3.4e38f}}, "wxyz", {0, 0}},
};

const std::string every_type_coords =
    "7\n1.500000 2.000000 \n-3.000000 0.250000 \n0.007812 -0.000000 \nEND\n"
    "-2147483647\n123456.789062 0.000000 \nEND\n"
    "2147483647\nnan -inf \n-0.000000 339999995214436424907732413799364296704.000000 \n"
    "0.000000 0.000000 \nEND\n"
    "END";

const std::string every_type_text =
    "7   Main\nA\nabcd\n"
    "-2147483647   \n \n  x \n"
    "2147483647   Elm street\nZ\nwxyz\n"
    "END";

std::string write_every_type(tables &t, bool msb_first) {
    std::string header(every_type_header);
    if (msb_first) header[0] = 'M';
    std::vector<fixture::bytes> rows;
    rows.reserve(every_type_rows.size());
    for (const every_type_row &r : every_type_rows) rows.push_back(every_type_bytes(r, msb_first));
    return t.write(msb_first ? "msb.tbl" : "lsb.tbl", header, msb_first, rows);
}

TEST(Programs, every_column_type_in_both_byte_orders) {
    tables t;
    for (bool msb_first : {false, true}) {
        SCOPED_TRACE(msb_first ? "most significant byte first" : "least significant byte first");
        const std::string path = write_every_type(t, msb_first);
        const run_result coords = run(TABCOORDS_PATH, {path});
        EXPECT_EQ(coords.out, every_type_coords);
        EXPECT_EQ(coords.err, "");
        EXPECT_EQ(coords.status, 0);
        const run_result text = run(TABTEXT_PATH, {path});
        EXPECT_EQ(text.out, every_type_text);
        EXPECT_EQ(text.err, "");
        EXPECT_EQ(text.status, 0);
    }
}

// Fixed-length rows: single coordinates, texts of fixed count, and a
// stored NUL character, which "%c" writes as it is.
TEST(Programs, fixed_length_rows) {
    tables t;
    fixture::bytes row1;
    fixture::bytes row2;
    row1.i32(1).f32(-1.0f).f32(0.5f).text("ab ").u8(0).text("x");
    row2.i32(2).f32(10.0f).f32(-20.0f).text("cde").text("Q").text(" ");
    const std::string path = t.write("fixed.tbl",
                                     "L;Fixed;-;ID=I,1,P,Id,:PT=C,1,N,Point,:LABEL=T,3,N,Label,:"
                                     "CODE=T,1,N,Code,:MARK=T,1,N,Mark,:;",
                                     false, {row1, row2}, false);
    EXPECT_EQ(run(TABCOORDS_PATH, {path}).out,
              "1\n-1.000000 0.500000 \nEND\n2\n10.000000 -20.000000 \nEND\nEND");
    using namespace std::string_literals;
    EXPECT_EQ(run(TABTEXT_PATH, {path}).out, "1   ab \n\0\nx\n2   cde\nQ\n \nEND"s);
}

// A text ends at its first NUL, whatever follows it, in variable and fixed
// counts alike; an empty text and one that ends with its NUL print as
// lines of their own.
TEST(Programs, texts_end_at_their_first_nul) {
    tables t;
    using namespace std::string_literals;
    fixture::bytes row;
    row.i32(1).i32(5).text("ab\0de"s).text("c\0\0d"s).i32(0).i32(3).text("xy\0"s);
    const std::string path =
        t.write("nul.tbl", "L;-;-;ID=I,1,P,Id,:V=T,*,N,V,:F=T,4,N,F,:E=T,*,N,E,:W=T,*,N,W,:;",
                false, {row});
    EXPECT_EQ(run(TABTEXT_PATH, {path}).out, "1   ab\nc\n\nxy\nEND");
}

// Column 0 of type 'S' prints no IDs; IDs of several values print each.
TEST(Programs, id_columns_of_other_shapes) {
    tables t;
    fixture::bytes short_row;
    fixture::bytes array_row;
    short_row.i16(5).i32(1).f32(1.0f).f32(2.0f).text("ab");
    array_row.i32(3).i32(10).i32(-20).i32(30).i32(1).f32(1.0f).f32(2.0f).text("ab");
    const std::string short_ids = t.write(
        "short.tbl", "L;-;-;ID=S,1,P,Id,:PTS=C,*,N,Points,:T=T,2,N,T,:;", false, {short_row});
    const std::string id_arrays = t.write(
        "arrays.tbl", "L;-;-;ID=I,*,P,Id,:PTS=C,*,N,Points,:T=T,2,N,T,:;", false, {array_row});
    EXPECT_EQ(run(TABCOORDS_PATH, {short_ids}).out, "1.000000 2.000000 \nEND\nEND");
    EXPECT_EQ(run(TABTEXT_PATH, {short_ids}).out, "ab\nEND");
    EXPECT_EQ(run(TABCOORDS_PATH, {id_arrays}).out, "10\n-20\n30\n1.000000 2.000000 \nEND\nEND");
    EXPECT_EQ(run(TABTEXT_PATH, {id_arrays}).out, "10   -20   30   ab\nEND");
}

// A table without text columns writes all IDs on one line, then END.
TEST(Programs, text_column_zero_and_tables_without_texts) {
    tables t;
    fixture::bytes text_first;
    fixture::bytes ids_only1;
    fixture::bytes ids_only2;
    text_first.text("Hi").i32(4);
    ids_only1.i32(1).i32(0);
    ids_only2.i32(2).i32(0);
    const std::string texts =
        t.write("texts.tbl", "L;-;-;ID=T,2,P,Id,:N=I,1,N,N,:;", false, {text_first}, false);
    const std::string ids =
        t.write("ids.tbl", "L;-;-;ID=I,1,P,Id,:PTS=C,*,N,P,:;", false, {ids_only1, ids_only2});
    EXPECT_EQ(run(TABTEXT_PATH, {texts}).out, "Hi\nEND");
    EXPECT_EQ(run(TABCOORDS_PATH, {texts}).out, "END\nEND");
    EXPECT_EQ(run(TABTEXT_PATH, {ids}).out, "1   2   END");
    EXPECT_EQ(run(TABCOORDS_PATH, {ids}).out, "1\nEND\n2\nEND\nEND");
}

TEST(Programs, tables_without_rows_print_only_end) {
    tables t;
    const std::string variable =
        t.write("empty.tbl", "L;-;-;ID=I,1,P,Id,:PTS=C,*,N,P,:;", false, {});
    const std::string fixed = t.write("empty.fix", "L;-;-;ID=I,1,P,Id,:;", false, {}, false);
    for (const std::string &path : {variable, fixed}) {
        for (const char *program : {TABCOORDS_PATH, TABTEXT_PATH}) {
            const run_result r = run(program, {path});
            EXPECT_EQ(r.out, "END") << program << " " << path;
            EXPECT_EQ(r.status, 0);
        }
    }
}

// The examples of the programs' manual pages.
TEST(Programs, documented_examples) {
    tables t;
    fixture::bytes coords_row;
    coords_row.i32(7).text("x").i32(2).f32(1.5f).f32(2.0f).f32(-3.0f).f32(0.25f);
    const std::string coords =
        t.write("edg", "L;-;-;ID=I,1,P,Id,:C=T,1,N,C,:PTS=C,*,N,Points,:;", false, {coords_row});
    EXPECT_EQ(run(TABCOORDS_PATH, {coords}).out,
              "7\n1.500000 2.000000 \n-3.000000 0.250000 \nEND\nEND");

    fixture::bytes main_row;
    fixture::bytes empty_row;
    main_row.i32(1).i32(4).text("Main").text("A");
    empty_row.i32(2).i32(0).text("B");
    const std::string text =
        t.write("txt", "L;-;-;ID=I,1,P,Id,:NAME=T,*,N,Name,:CODE=T,1,N,Code,:;", false,
                {main_row, empty_row});
    EXPECT_EQ(run(TABTEXT_PATH, {text}).out, "1   Main\nA\n2   \nB\nEND");
}

// More output than the programs buffer at once, in one value.
TEST(Programs, values_larger_than_the_output_buffer) {
    tables t;
    fixture::bytes row;
    std::string expected_coords = "1\n";
    const std::string long_text(100000, 'q');
    row.i32(1).i32(int32_t(long_text.size())).text(long_text).i32(9000);
    for (int i = 0; i < 9000; ++i) {
        const float x = float(i) * 0.37f - 1000.0f;
        const float y = float(i) / 7.0f;
        row.f32(x).f32(y);
        char line[128];
        std::snprintf(line, sizeof line, "%f %f \n", double(x), double(y));
        expected_coords += line;
    }
    const std::string path =
        t.write("big", "L;-;-;ID=I,1,P,Id,:NAME=T,*,N,N,:PTS=C,*,N,P,:;", false, {row});
    EXPECT_EQ(run(TABCOORDS_PATH, {path}).out, expected_coords + "END\nEND");
    EXPECT_EQ(run(TABTEXT_PATH, {path}).out, "1   " + long_text + "\nEND");
}

// Without an argument the path is one line of standard input, of any
// length, blanks inside it kept; the open drops the trailing ones.
TEST(Programs, path_from_standard_input) {
    tables t;
    const std::string directory = "a directory with blanks/" + std::string(120, 'd');
    std::filesystem::create_directories(t.dir().path() / directory);
    fixture::bytes row;
    row.i32(5).i32(1).f32(0.5f).f32(0.25f);
    const std::string path =
        t.write(directory + "/edg", "L;-;-;ID=I,1,P,Id,:PTS=C,*,N,P,:;", false, {row});
    ASSERT_GT(path.size(), 150u);  // well past 79 characters
    const std::string expected = "5\n0.500000 0.250000 \nEND\nEND";
    EXPECT_EQ(run(TABCOORDS_PATH, {}, path + "   \n").out, expected);
    EXPECT_EQ(run(TABCOORDS_PATH, {}, path).out, expected);
    EXPECT_EQ(run(TABCOORDS_PATH, {}, path + "\r\nignored\n").out, expected);
    EXPECT_EQ(run(TABCOORDS_PATH, {path}).out, expected);
    EXPECT_EQ(run(TABTEXT_PATH, {}, path + "  \n").out, "5   END");
}

TEST(Programs, further_arguments_are_ignored) {
    tables t;
    const std::string path = write_every_type(t, false);
    EXPECT_EQ(run(TABCOORDS_PATH, {path, "other", "--help"}).out, every_type_coords);
    EXPECT_EQ(run(TABTEXT_PATH, {path, "--version"}).out, every_type_text);
}

// The data-disc prompt through the programs' own show_lines, once, then
// the library's message and only the final END.
TEST(Programs, a_missing_table_is_reported_and_ends_with_status_1) {
    tables t;
    const std::string path = t.dir().file("nothing.tbl");
    for (const char *program : {TABCOORDS_PATH, TABTEXT_PATH}) {
        const run_result r = run(program, {path});
        // The prompt's path line has room for 54 characters.
        EXPECT_EQ(r.out,
                  "Please insert\nVPF data disc\nin data drive\n" + path.substr(0, 54) + "\nEND");
        EXPECT_EQ(r.err,
                  "\nvpf_open_table: error opening <" + path + ">: No such file or directory\n");
        EXPECT_EQ(r.status, 1);
    }
}

// An empty path has no drive letter to differ from: no prompt.
TEST(Programs, empty_standard_input_gives_an_empty_path) {
    for (const char *program : {TABCOORDS_PATH, TABTEXT_PATH}) {
        const run_result r = run(program, {}, "");
        EXPECT_EQ(r.out, "END");
        EXPECT_EQ(r.err, "\nvpf_open_table: error opening <>: No such file or directory\n");
        EXPECT_EQ(r.status, 1);
    }
}

TEST(Programs, a_missing_index_is_reported_and_ends_with_status_1) {
    tables t;
    fixture::bytes row;
    row.i32(1).i32(0);
    const std::string path =
        t.write("noindex.tbl", "L;-;-;ID=I,1,P,Id,:PTS=C,*,N,P,:;", false, {row}, false);
    for (const char *program : {TABCOORDS_PATH, TABTEXT_PATH}) {
        const run_result r = run(program, {path}, "\n");
        EXPECT_EQ(r.out, "END");
        EXPECT_EQ(r.err, tables::index_path(path) +
                             ": No such file or directory\nhit RETURN to continue...");
        EXPECT_EQ(r.status, 1);
    }
}

// A row the index places outside the file is reported by the library and
// skipped; tabcoords still closes it, the rows after it follow, and the
// status says that the dump is not whole.
TEST(Programs, a_row_that_cannot_be_read_prints_nothing_and_the_walk_goes_on) {
    tables t;
    fixture::bytes row1;
    fixture::bytes row3;
    row1.i32(1).i32(1).f32(1.0f).f32(1.0f).text("a");
    row3.i32(3).i32(1).f32(3.0f).f32(3.0f).text("c");
    const std::string header = "L;-;-;ID=I,1,P,Id,:PTS=C,*,N,P,:T=T,1,N,T,:;";
    const std::string path = t.write("gap.tbl", header, false, {row1, row3}, false);
    const int32_t first = int32_t(4 + header.size());
    fixture::bytes index;
    index.i32(3).i32(first - 4);
    index.i32(first).i32(int32_t(row1.size()));
    index.i32(1 << 30).i32(17);
    index.i32(first + int32_t(row1.size())).i32(int32_t(row3.size()));
    fixture::write_file(tables::index_path(path), index.data());

    const run_result coords = run(TABCOORDS_PATH, {path});
    EXPECT_EQ(coords.out, "1\n1.000000 1.000000 \nEND\nEND\n3\n3.000000 3.000000 \nEND\nEND");
    EXPECT_NE(coords.err, "");
    EXPECT_EQ(coords.status, 2);
    const run_result text = run(TABTEXT_PATH, {path});
    EXPECT_EQ(text.out, "1   a\n3   c\nEND");
    EXPECT_EQ(text.status, 2);
}

TEST(Programs, help_and_version_only_as_the_sole_argument) {
    tables t;
    for (const char *program : {TABCOORDS_PATH, TABTEXT_PATH}) {
        const std::string name = std::filesystem::path(program).filename().string();
        const run_result help = run(program, {"--help"});
        EXPECT_EQ(help.out.rfind("usage: " + name + " [TABLE]\n", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("Exit status: 0 after a complete dump; 1 when"), std::string::npos);
        EXPECT_EQ(help.status, 0);
        const run_result short_help = run(program, {"-h"});
        EXPECT_EQ(short_help.out, help.out);
        EXPECT_EQ(short_help.status, 0);
        const run_result version = run(program, {"--version"});
        EXPECT_EQ(version.out, name + " (vpftable) " + vpftable_version() + "\n");
        EXPECT_EQ(version.status, 0);
        // With more arguments, or written as a path, it names a table.
        EXPECT_EQ(run(program, {"--version", "x"}).status, 1);
    }
    fixture::bytes row;
    row.i32(4).i32(0);
    t.write("--help", "L;-;-;ID=I,1,P,Id,:PTS=C,*,N,P,:;", false, {row});
    const run_result file = run(TABCOORDS_PATH, {"./--help"}, "", t.dir().path().string());
    EXPECT_EQ(file.out, "4\nEND\nEND");
    EXPECT_EQ(file.status, 0);
}

// ---- how a dump ends -------------------------------------------------------

std::string program_name(const char *program) {
    return std::filesystem::path(program).filename().string();
}

// Standard output of the program to be run: a full device, or a pipe whose
// reader has gone, with SIGPIPE ignored (the write then fails with EPIPE)
// or at its default (the program ends by the signal).
void output_to_full_device() {
    const int full = ::open("/dev/full", O_WRONLY);
    if (full < 0 || ::dup2(full, STDOUT_FILENO) < 0) _exit(125);
}

void output_to_closed_pipe(bool ignore_sigpipe) {
    int ends[2];
    if (::pipe(ends) != 0 || ::dup2(ends[1], STDOUT_FILENO) < 0) _exit(125);
    ::close(ends[0]);
    ::close(ends[1]);
    std::signal(SIGPIPE, ignore_sigpipe ? SIG_IGN : SIG_DFL);
}

// Rows of one ID and one point each, with a text.
fixture::bytes small_row(int32_t id) {
    fixture::bytes row;
    row.i32(id).i32(1).f32(float(id)).f32(0.5f).i32(1).text("t");
    return row;
}

constexpr std::string_view small_header = "L;-;-;ID=I,1,P,Id,:PTS=C,*,N,P,:T=T,*,N,T,:;";

// Row 1 is more than the programs buffer at once (9000 points, a text of
// 100000 characters); row 2 lies outside the file, so a walk that went on
// after a failed write would report it.
std::string write_large_then_damaged(tables &t) {
    fixture::bytes row;
    row.i32(1).i32(9000);
    for (int i = 0; i < 9000; ++i) row.f32(float(i)).f32(-float(i));
    row.i32(100000).text(std::string(100000, 'q'));
    const std::string path = t.write("large.tbl", small_header, false, {row}, false);
    const int32_t first = int32_t(4 + small_header.size());
    fixture::bytes index;
    index.i32(2).i32(first - 4).i32(first).i32(int32_t(row.size())).i32(1 << 30).i32(9);
    fixture::write_file(tables::index_path(path), index.data());
    return path;
}

// Every way a dump ends, with its exit status and what the program says:
// 0 complete; 1 the table not opened, or standard output not written; 2
// rows that could not be read.  "{path}" in a message stands for the
// table's path, "{name}" for the program's.
TEST(Programs, the_exit_status_tells_how_the_dump_ended) {
    tables t;
    const std::string complete =
        t.write("ok.tbl", small_header, false, {small_row(1), small_row(2)});
    std::vector<fixture::bytes> twelve;
    for (int32_t id = 1; id <= 12; ++id) twelve.push_back(small_row(id));
    const std::string truncated = t.write("cut.tbl", small_header, false, twelve);
    const size_t seven_rows = 4 + small_header.size() + 7 * twelve[0].size();
    fixture::byte_string bytes = fixture::read_file(truncated);
    bytes.resize(seven_rows);
    fixture::write_file(truncated, bytes);
    const std::string readme = t.dir().file("README.md");
    fixture::write_file(readme,
                        std::string_view("# vpftable\n\nA C/C++ library for VPF tables.\n"));
    const std::string notes = t.dir().file("notes.tex");
    fixture::write_file(notes, std::string_view("\\documentclass{article}\n"));
    const std::string large = write_large_then_damaged(t);
    const std::string not_a_table =
        "\nparse_data_def: Bad VPF file.\n\nvpf_open_table: <{path}> is not a VPF table\n";

    const struct {
        const char *what;
        std::string path;
        std::function<void()> in_child;
        int status;
        const char *err;  // nullptr: the library's reports of the rows, whatever they say
    } cases[] = {
        {"a complete dump", complete, {}, 0, ""},
        {"a missing table",
         t.dir().file("missing"),
         {},
         1,
         "\nvpf_open_table: error opening <{path}>: No such file or directory\n"},
        {"a README", readme, {}, 1, not_a_table.c_str()},
        {"a file whose name ends in x", notes, {}, 1, not_a_table.c_str()},
        {"7 rows of 12", truncated, {}, 2, nullptr},
        {"a small dump to a full device", complete, output_to_full_device, 1,
         "{name}: write error: No space left on device\n"},
        {"a large dump to a full device", large, output_to_full_device, 1,
         "{name}: write error: No space left on device\n"},
        {"a closed pipe, SIGPIPE ignored", large, [] { output_to_closed_pipe(true); }, 1,
         "{name}: write error: Broken pipe\n"},
    };
    for (const char *program : {TABCOORDS_PATH, TABTEXT_PATH}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(program_name(program) + ", " + c.what);
            const run_result r = run(program, {c.path}, "", "", c.in_child);
            EXPECT_EQ(r.status, c.status);
            if (c.err == nullptr) {
                EXPECT_NE(r.err.find("lies outside the file"), std::string::npos) << r.err;
            } else {
                std::string expected = c.err;
                for (const auto &[mark, text] :
                     {std::pair<std::string, std::string>{"{name}", program_name(program)},
                      {"{path}", c.path}})
                    if (const size_t at = expected.find(mark); at != std::string::npos)
                        expected.replace(at, mark.size(), text);
                EXPECT_EQ(r.err, expected);
            }
            if (!c.in_child) {
                EXPECT_TRUE(r.out.ends_with("END")) << r.out;
            }
            EXPECT_EQ(r.out.find("hit RETURN"), std::string::npos);
        }
        // With SIGPIPE at its default, a closed pipe ends the program.
        const run_result piped =
            run(program, {large}, "", "", [] { output_to_closed_pipe(false); });
        EXPECT_EQ(piped.signal, SIGPIPE);
        EXPECT_EQ(piped.err, "");
    }
}

// In the child: where the test runs as root, the program runs as nobody,
// whom a file's mode can keep out.  Ends the child with 77 when the
// program cannot be run so.
void drop_to_nobody(const char *program) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(77);
    if (::access(program, X_OK) != 0) _exit(77);
}

// The system's reason follows the message of a table file that cannot be
// opened: glibc's fopen takes a directory for reading, but it is no table.
TEST(Programs, a_table_that_cannot_be_opened_is_told_with_the_reason) {
    tables t;
    const std::string directory = t.dir().path().string();
    const run_result r = run(TABCOORDS_PATH, {directory});
    EXPECT_EQ(r.err, "\nvpf_open_table: error opening <" + directory + ">: Is a directory\n");
    EXPECT_EQ(r.status, 1);

    const std::string unreadable = t.write("locked.tbl", small_header, false, {small_row(1)});
    std::filesystem::permissions(unreadable, std::filesystem::perms::none);
    std::filesystem::permissions(t.dir().path(), std::filesystem::perms::owner_all |
                                                     std::filesystem::perms::group_exec |
                                                     std::filesystem::perms::others_exec);
    for (const char *program : {TABCOORDS_PATH, TABTEXT_PATH}) {
        const run_result locked =
            run(program, {unreadable}, "", "", [program] { drop_to_nobody(program); });
        if (locked.status == 77) GTEST_SKIP() << "cannot run the programs as an unprivileged user";
        EXPECT_EQ(locked.err,
                  "\nvpf_open_table: error opening <" + unreadable + ">: Permission denied\n");
        EXPECT_EQ(locked.status, 1);
        EXPECT_TRUE(locked.out.ends_with("END"));
    }
}

// A path to be typed is asked for, on standard error; one that comes from
// a file or a pipe is not.
TEST(Programs, the_path_is_asked_for_only_at_a_terminal) {
    tables t;
    const std::string path = t.write("ok.tbl", small_header, false, {small_row(4)});
    for (const char *program : {TABCOORDS_PATH, TABTEXT_PATH}) {
        SCOPED_TRACE(program_name(program));
        const run_result piped = run(program, {}, path + "\n");
        EXPECT_EQ(piped.err, "");
        EXPECT_EQ(piped.status, 0);
        terminal::pseudo_terminal console(path + "\n");
        ASSERT_TRUE(console.ready());
        const run_result typed = run(program, {}, "", "", [&console] {
            if (::dup2(console.terminal_side(), STDIN_FILENO) < 0) _exit(125);
        });
        EXPECT_EQ(typed.err, "table path: ");
        EXPECT_EQ(typed.out, piped.out);
        EXPECT_EQ(typed.status, 0);
    }
}

}  // namespace
