// tabplot run as it is built, on byte-made tables: the picture to the
// byte, its well-formedness, its pixels once rendered, and the failures it
// reports while it still draws the other tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "program_runner.h"
#include "svg_check.h"
#include "vpftable.h"

namespace {

using program_runner::run;
using program_runner::run_result;

constexpr float nan_f = NAN;
constexpr float inf_f = INFINITY;

// A variable-length edge table: lines with repeated positions, a null
// (NaN) and an infinite position, an empty value; XML's special
// characters in its description.
std::string write_edges(const fixture::temp_dir &dir) {
    // The `*` count makes LINE variable-length, so each row stores its own number of positions and
    // an index file is needed to find the rows.
    const std::string header = "L;Roads & <paths>;-;ID=I,1,P,Id,:LINE=C,*,N,Line,:;";
    // The second and third positions of the first line differ by 0.01 units, about a tenth of a
    // pixel at the 9.84 pixels per unit of the golden picture. In the second line the NaN leaves
    // (50,10) alone, and in the fourth the infinity leaves (60,0) alone, so both must be handled
    // as single positions with no neighbour to join.
    const std::vector<std::vector<coord_2f>> lines = {
        {{0, 0}, {10, 10}, {10.01f, 10.01f}, {20, 0}},
        {{30, 0}, {40, 10}, {nan_f, 0}, {50, 10}},
        {},
        {{60, 0}, {inf_f, 1}, {70, 10}, {80, 0}},
    };
    fixture::bytes table = fixture::table_start(header);
    // Taken before any row is added, so it is the offset of row 1. The index built from it is
    // wrong if anything is appended to the table earlier.
    const int32_t first = int32_t(table.size());
    std::vector<int32_t> lengths;
    for (size_t i = 0; i < lines.size(); ++i) {
        fixture::bytes row;
        // A row is its 1-based id, its position count, then 8 bytes for each position. The four
        // rows therefore take 40, 40, 8 and 40 bytes; the empty line is still a row and still gets
        // an index entry.
        row.i32(int32_t(i + 1)).i32(int32_t(lines[i].size()));
        for (const coord_2f &p : lines[i]) row.f32(p.x).f32(p.y);
        table.raw(row.data());
        lengths.push_back(int32_t(row.size()));
    }
    fixture::write_file(dir.file("edg"), table.data());
    // The index carries the table's name with its last letter changed to x, here edg and edx.
    // Copies of the table under other names must keep that pairing.
    fixture::write_file(dir.file("edx"), fixture::index_for(lengths, first));
    return "edg";
}

// A fixed-length point table stored most significant byte first: one
// position in each of a 'B', a 'Z' and a 'Y' column (the third axis is
// not drawn).
std::string write_points(const fixture::temp_dir &dir) {
    const std::string header =
        "M;Spot heights;-;ID=I,1,P,Id,:AT=B,1,N,At,:PEAK=Z,1,N,Peak,:TOP=Y,1,N,Top,:;";
    fixture::bytes table = fixture::table_start(header, true);
    // After the id come two doubles for AT, three floats for PEAK and three doubles for TOP,
    // giving the positions (5,40), (100,50) and (50,30). PEAK sets the far corner of the golden
    // extent, and the third values 7 and 1e6 lie off the drawn plane. The columns have fixed
    // counts, so no index file is written.
    table.i32(1).f64(5).f64(40).f32(100).f32(50).f32(7).f64(50).f64(30).f64(1e6);
    fixture::write_file(dir.file("pts"), table.data());
    return "pts";
}

// A readable table with only an integer and a text column: it opens without trouble but offers
// nothing to draw, which sets it apart from a table that is missing.
std::string write_no_coordinates(const fixture::temp_dir &dir) {
    fixture::bytes table = fixture::table_start("L;Names;-;ID=I,1,P,Id,:N=T,4,N,Name,:;");
    table.i32(1).text("abcd");
    fixture::write_file(dir.file("nam"), table.data());
    return "nam";
}

// The path leads into the source tree, not the temporary directory, so an update run changes the
// checked-in file.
std::string golden_path() { return std::string(VPF_SOURCE_DIR) + "/tests/golden/tabplot.svg"; }

// The picture written to a file, checked by an XML parser.
void expect_well_formed(const fixture::temp_dir &dir, const std::string &svg) {
    // Without xmllint this returns silently instead of skipping, so the caller's other checks
    // still count. Tests that want the gap reported test for the tool themselves.
    if (svg_check::xmllint().empty()) return;
    const std::string file = dir.file("check.svg");
    fixture::write_file(file, svg);
    EXPECT_EQ(svg_check::xml_problems(file), "");
}

TEST(Tabplot, TheSmallTablesPictureIsTheGoldenFile) {
    fixture::temp_dir dir;
    // The tables are named relative to the directory tabplot runs in. The names reach the picture,
    // so a full temporary path would make its bytes differ from run to run.
    const run_result result =
        run(TABPLOT_PATH, {write_edges(dir), write_points(dir)}, "", dir.path().string());
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // VPF_UPDATE_GOLDEN=1 writes the picture as the new golden file.
    if (std::getenv("VPF_UPDATE_GOLDEN") != nullptr) fixture::write_file(golden_path(), result.out);
    // In an update run the file has just been written from the same output, so this comparison
    // passes; only a run without the variable tests anything. It also stands before the skip
    // below, so the bytes are compared even where xmllint is missing.
    EXPECT_EQ(result.out, program_runner::read_text(golden_path()));
    if (svg_check::xmllint().empty()) GTEST_SKIP() << svg_check::xmllint_missing;
    expect_well_formed(dir, result.out);
}

// Positions of the golden tables in pixels: 984 pixels for the 100 units
// of the extent (0,0)-(100,50), 20 pixels of margin.
std::string at(const char *kind, double x, double y, int radius) {
    const double scale = 9.84;
    const double px = 20 + x * scale;
    const double py = 20 + (50 - y) * scale;
    return std::string(kind) + ":" + std::to_string(px) + "," + std::to_string(py) + "," +
           std::to_string(radius);
}

TEST(Tabplot, TheRenderedPictureShowsThePositionsAndTheLegend) {
    const std::string rsvg = svg_check::find_on_path("rsvg-convert");
    if (rsvg.empty()) GTEST_SKIP() << svg_check::rsvg_missing;
    const std::string python = svg_check::python();
    if (python.empty()) GTEST_SKIP() << "python3 not found: install Debian's python3";
    fixture::temp_dir dir;
    const run_result plot =
        run(TABPLOT_PATH, {"-o", "pic.svg", write_edges(dir), write_points(dir)}, "",
            dir.path().string());
    // Later steps read pic.svg, so a failed plot ends the test here instead of causing misleading
    // render errors.
    ASSERT_EQ(plot.status, 0) << plot.err;
    const run_result render = run(rsvg.c_str(), {dir.file("pic.svg"), "-o", dir.file("pic.png")});
    ASSERT_EQ(render.status, 0) << render.err;
    // (50,10) must be lit though the NaN cut it from its line. (65,5) must be blank because it is
    // halfway between (60,0) and (70,10), where a stroke bridging the infinity would run. (10,5)
    // lies under the peak of the first line and would be covered if the outline were filled.
    const run_result pixels =
        run(python.c_str(),
            {std::string(VPF_SOURCE_DIR) + "/tests/svg/check_pixels.py", dir.file("pic.png"),
             // Lines, their ends and middles, and the dots.
             at("lit", 0, 0, 1), at("lit", 10, 10, 1), at("lit", 15, 5, 1), at("lit", 35, 5, 1),
             at("lit", 50, 10, 1), at("lit", 75, 5, 1), at("lit", 5, 40, 1), at("lit", 100, 50, 1),
             at("lit", 50, 30, 1),
             // Where no position is, nor the positions cut off at
             // the NaN and the infinity.
             at("blank", 25, 30, 8), at("blank", 85, 20, 8), at("blank", 45, 5, 3),
             at("blank", 65, 5, 3), at("blank", 10, 5, 3), "colour:0072B2", "colour:D55E00"});
    EXPECT_EQ(pixels.status, 0) << pixels.out << pixels.err;
}

// Small pictures, rendered: no text box overlaps another, and none leaves
// the picture.  The corner values shrink or stack, the legend's entries
// and the title are cut with an ellipsis.
TEST(Tabplot, TheTextsOfSmallPicturesKeepApartAndInside) {
    const std::string rsvg = svg_check::find_on_path("rsvg-convert");
    if (rsvg.empty()) GTEST_SKIP() << svg_check::rsvg_missing;
    const std::string python = svg_check::python();
    if (python.empty()) GTEST_SKIP() << "python3 not found: install Debian's python3";
    fixture::temp_dir dir;
    std::vector<std::string> tables;
    const std::string edges = write_edges(dir);
    // Ten names from roads_0g to roads_9g, each with its index copied to the matching x name, give
    // the legend ten entries to fit.
    for (char n = '0'; n <= '9'; ++n) {
        tables.push_back(std::string("roads_") + n + "g");
        std::filesystem::copy_file(dir.file("edg"), dir.file(tables.back()));
        std::filesystem::copy_file(dir.file("edx"), dir.file(std::string("roads_") + n + "x"));
    }
    const std::vector<std::string> two = {edges, write_points(dir)};
    // The tables member is a reference, so the vectors it names must be declared before this array
    // and outlive it.
    const struct {
        const char *what;
        std::vector<std::string> options;
        const std::vector<std::string> &tables;
    } cases[] = {
        {"ten tables in 400 by 300", {"--width", "400", "--height", "300"}, tables},
        {"and a long title",
         {"--width=400", "--height=300", "--title", "Roads, paths and every edge of the sheet"},
         tables},
        {"a narrow picture", {"--width", "120", "--extent=-1000.125,-50.5,1000.25,50.75"}, two},
        {"the default size", {}, two},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {"-o", "pic.svg"});
        args.insert(args.end(), c.tables.begin(), c.tables.end());
        const run_result plot = run(TABPLOT_PATH, args, "", dir.path().string());
        ASSERT_EQ(plot.status, 0) << plot.err;
        const run_result boxes =
            run(python.c_str(), {std::string(VPF_SOURCE_DIR) + "/tests/svg/check_text_boxes.py",
                                 rsvg, dir.file("pic.svg")});
        EXPECT_EQ(boxes.status, 0) << boxes.out << boxes.err;
    }
}

TEST(Tabplot, TablesThatCannotBeDrawnAreNamedAndTheOthersDrawn) {
    fixture::temp_dir dir;
    const std::string edges = write_edges(dir);
    const std::string names = write_no_coordinates(dir);
    // The good table stands between the two bad ones, so drawing must go on after a failure and a
    // later failure must still be reported.
    const run_result result = run(TABPLOT_PATH, {"missing", edges, names}, "", dir.path().string());
    EXPECT_EQ(result.status, 1);
    // Without a data-disc prompt: the tools' own lines alone.
    EXPECT_EQ(result.err,
              "tabplot: missing: No such file or directory\n"
              "tabplot: nam: no coordinate columns\n");
    EXPECT_NE(result.out.find("<title>edg: Roads &amp; &lt;paths&gt;</title>"), std::string::npos);
    // This searches the whole output, so even a word such as "name" in the SVG would fail it, not
    // just a legend entry for the table.
    EXPECT_EQ(result.out.find("nam"), std::string::npos);
    expect_well_formed(dir, result.out);
}

// An edge table whose second row lies outside the file.
std::string write_damaged(const fixture::temp_dir &dir) {
    const std::string header = "L;d;-;ID=I,1,P,Id,:LINE=C,*,N,Line,:;";
    // Four bytes of header length precede the header text, so the first row starts at 4 +
    // header.size().
    const int32_t first = int32_t(4 + header.size());
    fixture::bytes row;
    // The row takes 4 + 4 + 16 = 24 bytes, the length the expected message quotes. It is stored
    // twice with id 1, so the "row 2" of that message can come only from the place in the index.
    row.i32(1).i32(2).f32(0).f32(0).f32(1).f32(1);
    fixture::bytes table = fixture::table_start(header);
    table.raw(row.data()).raw(row.data());
    fixture::write_file(dir.file("bad"), table.data());
    // The index opens with the row count and the header length, followed by an offset and a length
    // for each row. It lists three rows though the table stores two: entries 1 and 3 point at the
    // real ones and entry 2 at 99999, so a reader has to get past the damage to reach the last
    // row.
    fixture::write_file(dir.file("bax"), fixture::bytes()
                                             .i32(3)
                                             .i32(first - 4)
                                             .i32(first)
                                             .i32(int32_t(row.size()))
                                             .i32(99999)
                                             .i32(int32_t(row.size()))
                                             .i32(first + int32_t(row.size()))
                                             .i32(int32_t(row.size()))
                                             .data());
    return "bad";
}

TEST(Tabplot, ADamagedRowIsReportedOnceWhetherOneOrTwoPassesAreMade) {
    fixture::temp_dir dir;
    const std::string bad = write_damaged(dir);
    const std::string message =
        "tabplot: bad: row 2: the index puts it at 99999, 24 bytes, outside the table's rows\n";
    // Without --extent the tool must read the rows to learn their bounds and again to draw them;
    // with it, drawing alone is enough. The same message is expected once in both runs.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{bad}, std::vector<std::string>{"--extent=0,0,1,1", bad}}) {
        const run_result result = run(TABPLOT_PATH, args, "", dir.path().string());
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, message);
        // A path starting at x 20, the left margin, is the intact line beginning at (0,0), so the
        // picture is still drawn despite status 2.
        EXPECT_NE(result.out.find("M20 "), std::string::npos);
        expect_well_formed(dir, result.out);
    }
    // A table not opened outranks the damage.
    const run_result both = run(TABPLOT_PATH, {bad, "missing"}, "", dir.path().string());
    EXPECT_EQ(both.status, 1);
}

TEST(Tabplot, OptionsShapeThePictureAndUsageErrorsDrawNothing) {
    fixture::temp_dir dir;
    const std::string edges = write_edges(dir);
    // Capped at 200 pixels high: 116 pixels for the 70 units of the
    // extent, beside the margins, the title and the legend; the width
    // shrinks with them.
    const run_result capped =
        run(TABPLOT_PATH,
            {"--height", "200", "--extent=0,0,70,70", "--title", "A & B", "-o", "pic.svg", edges},
            "", dir.path().string());
    EXPECT_EQ(capped.status, 0) << capped.err;
    EXPECT_EQ(capped.out, "");
    const std::string picture = program_runner::read_text(dir.file("pic.svg"));
    // The width is 116 + 2 * 20 = 156, as the extent is square and the sides hold only margins.
    EXPECT_NE(picture.find("width=\"156\" height=\"200\""), std::string::npos) << picture;
    EXPECT_NE(picture.find("<title>A &amp; B</title>"), std::string::npos);
    // The label of the top left corner: the smallest x with the largest y.
    EXPECT_NE(picture.find(">0, 70</text>"), std::string::npos);
    expect_well_formed(dir, picture);

    // Numbers with trailing letters, too few values and a reversed range are all refused. The
    // height of 60 is within the accepted range, but the capped picture above needed 200 - 116 =
    // 84 pixels beside its drawing, so nothing would be left here.
    const struct {
        std::vector<std::string> args;
        std::string first_line;
    } errors[] = {
        {{}, "tabplot: no table given"},
        {{"--width", "10", edges}, "tabplot: --width 10: not a number of pixels from 50 to 100000"},
        {{"--height=2x", edges}, "tabplot: --height 2x: not a number of pixels from 50 to 100000"},
        {{"--extent", "1,2,3", edges},
         "tabplot: --extent 1,2,3: not four numbers XMIN,YMIN,XMAX,YMAX with XMIN < XMAX and "
         "YMIN < YMAX"},
        {{"--extent", "3,0,1,1", edges},
         "tabplot: --extent 3,0,1,1: not four numbers XMIN,YMIN,XMAX,YMAX with XMIN < XMAX and "
         "YMIN < YMAX"},
        {{"--height", "60", "--title", "t", edges},
         "tabplot: --height 60: no room for the drawing beside the title and the legend"},
    };
    for (const auto &e : errors) {
        const run_result result = run(TABPLOT_PATH, e.args, "", dir.path().string());
        EXPECT_EQ(result.status, 2) << e.first_line;
        EXPECT_EQ(result.out, "") << e.first_line;
        // Just the first line is compared, so text may follow it. If there is no newline, find
        // gives npos and substr takes the whole output.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), e.first_line);
    }
    const run_result help = run(TABPLOT_PATH, {"--help"});
    EXPECT_EQ(help.status, 0);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(help.out.rfind("usage: tabplot ", 0), 0u);
    // The option comes after a table name and must still win over drawing it.
    const run_result version = run(TABPLOT_PATH, {edges, "--version"});
    EXPECT_EQ(version.out.rfind("tabplot (vpftable) ", 0), 0u);
    const run_result unwritable =
        run(TABPLOT_PATH, {"-o", dir.file("no/such/dir.svg"), edges}, "", dir.path().string());
    EXPECT_EQ(unwritable.status, 1);
    EXPECT_EQ(unwritable.err,
              "tabplot: " + dir.file("no/such/dir.svg") + ": No such file or directory\n");
    // /dev/full opens normally and fails on writing, unlike the missing directory above. A small
    // picture may sit in a buffer until the end, so the error shows up only if the final flush or
    // close is checked too.
    const run_result full = run(TABPLOT_PATH, {"-o", "/dev/full", edges}, "", dir.path().string());
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "tabplot: /dev/full: No space left on device\n");
}

}  // namespace
