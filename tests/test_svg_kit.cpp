// The pieces of tabplot's pictures: the view with one scale on both axes,
// the path writer that bounds the picture's size, the escaping of texts
// and the numbers written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "dump/output_sink.h"
#include "dump/svg_path.h"
#include "dump/svg_text.h"
#include "dump/svg_text_width.h"
#include "dump/svg_view.h"

namespace {

namespace svg = dump::svg;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(SvgView, OneScaleOnBothAxesWithinTheWidthAndTheHeightCap) {
    const struct {
        const char *what;
        svg::box extent;
        svg::size_request request;
        double scale;
        int width, height;
        svg::box drawn;
    } cases[] = {
        // 984 pixels for 100 units; the height follows from the aspect.
        {"wide", {0, 0, 100, 50}, {1024, 2048, 0, 0}, 9.84, 1024, 532, {0, 0, 100, 50}},
        {"bands", {0, 0, 100, 50}, {1024, 2048, 24, 36}, 9.84, 1024, 592, {0, 0, 100, 50}},
        // Too high for the cap: 160 - 40 pixels for 120 units, the width
        // shrinks with it.
        {"capped", {-10, -60, 10, 60}, {1024, 160, 0, 0}, 1, 60, 160, {-10, -60, 10, 60}},
        // A horizontal line is drawn in a square, a point in a unit square.
        {"flat", {2, 5, 6, 5}, {440, 2048, 0, 0}, 100, 440, 440, {2, 3, 6, 7}},
        {"point", {2, 5, 2, 5}, {140, 2048, 0, 0}, 100, 140, 140, {1.5, 4.5, 2.5, 5.5}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<svg::view> view = svg::view::fit(c.extent, c.request);
        ASSERT_TRUE(view);
        EXPECT_NEAR(view->scale(), c.scale, 1e-12);
        EXPECT_EQ(view->width(), c.width);
        EXPECT_EQ(view->height(), c.height);
        EXPECT_EQ(view->extent().xmin, c.drawn.xmin);
        EXPECT_EQ(view->extent().ymax, c.drawn.ymax);
        // North up: the extent's top left corner at the plot area's.
        const svg::pixel corner = view->project(c.drawn.xmin, c.drawn.ymax);
        EXPECT_NEAR(corner.x, svg::margin, 1e-9);
        EXPECT_NEAR(corner.y, c.request.top_band + svg::margin, 1e-9);
        const svg::pixel far = view->project(c.drawn.xmax, c.drawn.ymin);
        EXPECT_NEAR(far.x, view->plot_area().right, 1e-9);
        EXPECT_NEAR(far.y, view->plot_area().bottom, 1e-9);
        EXPECT_LE(view->height(), c.request.height_cap);
    }
    // Margins and bands that leave no room.
    EXPECT_FALSE(svg::view::fit({0, 0, 1, 1}, {1024, 100, 24, 40}));
}

// The path writer's output for lines of pixels; a NaN stands for a
// position that is not finite.
std::string paths_of(const std::vector<std::vector<svg::pixel>> &lines,
                     svg::rectangle clip = {0, 0, 1000, 1000}, size_t buffer = 60000) {
    FILE *file = std::tmpfile();
    {
        dump::output out(file);
        svg::path_writer paths(out, clip, svg::least_step, buffer);
        for (const auto &line : lines) {
            for (const svg::pixel p : line) paths.add(p);
            paths.end_line();
        }
    }
    std::string text(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
}

const std::string line_path =
    "<path stroke-width=\"1\" stroke-linejoin=\"round\" stroke-linecap=\"round\" d=\"";
const std::string dot_path = "<path stroke-width=\"3\" stroke-linecap=\"round\" d=\"";
const std::string path_end = "\"/>\n";

TEST(SvgPath, StepsUnderHalfAPixelAreDroppedButEachLineKeepsItsEnd) {
    EXPECT_EQ(paths_of({{{10, 10}, {10.02, 10.04}, {10.3, 10.1}, {12, 10}, {12.2, 9.9}}}),
              line_path + "M10 10l2 0 0.2-0.1" + path_end);
    // Back where the line was written last: nothing more.
    EXPECT_EQ(paths_of({{{10, 10}, {20.25, 10}, {20.3, 10.2}, {20.25, 10.01}}}),
              line_path + "M10 10l10.3 0" + path_end);
    // A line that stays within one output position is a dot.
    EXPECT_EQ(paths_of({{{10, 10}, {10.01, 10}, {10, 10.04}}, {{30, 40.5}}}),
              dot_path + "M10 10h0M30 40.5h0" + path_end);
}

TEST(SvgPath, PositionsThatAreNotFiniteBreakTheLine) {
    // The piece left with one position after a break is a dot.
    EXPECT_EQ(paths_of({{{1, 1}, {5, 1}, {nan, 3}, {7, 7}, {1, inf}, {8, 8}, {9, 9}}}),
              line_path + "M1 1l4 0M8 8l1 1" + path_end + dot_path + "M7 7h0" + path_end);
    EXPECT_EQ(paths_of({{{nan, nan}, {inf, 1}}, {}}), "");
}

TEST(SvgPath, LinesAreCutWhereTheyLeaveThePlotArea) {
    const svg::rectangle area{10, 10, 20, 20};
    // In, out and in again; one out past a corner; one wholly outside.
    EXPECT_EQ(
        paths_of({{{15, 15}, {25, 15}, {25, 18}, {15, 18}}, {{0, 30}, {30, 0}}, {{0, 0}, {5, 5}}},
                 area),
        line_path + "M15 15l5 0M20 18l-5 0M10 20l10-10" + path_end);
    // Far beyond the area, as a double coordinate may lie.
    EXPECT_EQ(paths_of({{{15, 15}, {1e300, 15}, {-1e300, 15}}}, area),
              line_path + "M15 15l5 0M20 15l-10 0" + path_end);
}

TEST(SvgPath, FullBuffersGoOutAsElementsOfTheirOwnAndTheLineGoesOn) {
    std::vector<svg::pixel> line;
    for (int i = 0; i < 6; ++i) line.push_back({10.0 * i, 10.0 * (i % 2)});
    EXPECT_EQ(paths_of({line}, {0, 0, 1000, 1000}, 12),
              line_path + "M0 0l10 10 10-10" + path_end + line_path + "M20 0l10 10 10-10" +
                  path_end + line_path + "M40 0l10 10" + path_end);
}

TEST(SvgText, TextsAreEscapedAndMadeValidUtf8) {
    const struct {
        std::string_view text, escaped;
    } cases[] = {
        {"a&b<c>\"d'", "a&amp;b&lt;c&gt;&quot;d&apos;"},
        {"M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x97\xBA",
         "M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x97\xBA"},
        // Latin-1: a lone byte, a lead byte without its continuation, an
        // overlong form, a surrogate's encoding.
        {"M\xFCller", "M\xC3\xBCller"},
        {"\xC3(", "\xC3\x83("},
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"},
        {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80"},
        // Characters XML does not allow.
        {std::string_view("a\0b\x01\x1F\tc\n", 8),
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\xEF\xBF\xBD\tc\n"},
        {"\xEF\xBF\xBE", "\xEF\xBF\xBD"},
    };
    for (const auto &c : cases) EXPECT_EQ(svg::escaped(c.text), c.escaped) << c.text;
}

// A text cut to a width keeps whole characters and ends with an ellipsis;
// the estimate grows with the text and the font size.
TEST(SvgText, TextsAreCutToTheirWidthWithAnEllipsis) {
    const std::string ellipsis = "\xE2\x80\xA6";
    EXPECT_LT(svg::text_width("iii", 11), svg::text_width("mmm", 11));
    EXPECT_DOUBLE_EQ(svg::text_width("abc", 22), 2 * svg::text_width("abc", 11));
    EXPECT_DOUBLE_EQ(svg::text_width("\xC3\xBC", 11), svg::text_width("\xFC", 11));
    EXPECT_EQ(svg::fitted("edg: Edges", 1000, 11), "edg: Edges");
    const std::string cut = svg::fitted("roads: Edge Primitive Table", 60, 11);
    EXPECT_TRUE(cut.ends_with(ellipsis)) << cut;
    EXPECT_TRUE(
        std::string("roads: Edge Primitive Table").starts_with(cut.substr(0, cut.size() - 3)));
    EXPECT_LE(svg::text_width(cut, 11), 60);
    EXPECT_GT(svg::text_width(cut, 11), 60 - svg::text_width("W", 11) - 1);
    // A character of several bytes is kept whole or left out.
    const std::string umlauts = svg::fitted("\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC\xC3\xBC", 30, 11);
    EXPECT_EQ(umlauts.size() % 2, 1u) << umlauts;
    EXPECT_EQ(svg::fitted("anything", 3, 11), "");
}

TEST(SvgText, NumbersInTheirShortestForm) {
    EXPECT_EQ(svg::shortest(8.5), "8.5");
    EXPECT_EQ(svg::shortest(double(49.757809f)), "49.75781");  // a float coordinate
    EXPECT_EQ(svg::shortest(0.1), "0.1");                      // a double
    EXPECT_EQ(svg::shortest(-180), "-180");
    EXPECT_EQ(svg::shortest(1e300), "1e+300");
    EXPECT_EQ(svg::pixels(12), "12");
    EXPECT_EQ(svg::pixels(12.25), "12.3");
    EXPECT_EQ(svg::pixels(-0.449), "-0.4");
    EXPECT_EQ(svg::pixels(1004.04), "1004");
}

}  // namespace
