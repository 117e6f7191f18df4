// tabplot: draws the coordinates of one or more tables into one SVG file.
//
//     tabplot [-o FILE] [--width PX] [--height PX]
//             [--extent XMIN,YMIN,XMAX,YMAX] [--title TEXT] TABLE ...
//
// Two passes over each table at most: one for the extent (none when
// --extent gives it), one for the drawing, each a row at a time.  Tables
// that cannot be opened, or have no coordinate column, are reported and
// left out; the others are still drawn.
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dump/arguments.h"
#include "dump/coordinates.h"
#include "dump/output_file.h"
#include "dump/output_sink.h"
#include "dump/svg_path.h"
#include "dump/svg_picture.h"
#include "dump/svg_view.h"
#include "dump/table_access.h"
#include "dump/tool_program.h"
#include "export/feature_plot.h"
#include "vpftable.h"

namespace {

using dump::status;
namespace svg = dump::svg;

// Reads coordinate columns of tables, finds the area they cover, and draws them as paths in one
// picture; with --features the work goes to the export library instead. look_at_tables() runs
// first, since the number of drawable tables sets the height of the legend and their union sets
// the scale. Only when the view is known to fit is the output opened, and draw_table() then opens
// each table again and projects its positions through that view. No coordinates are kept between
// the two passes, only paths, titles and the union box.
constexpr std::string_view usage =
    "usage: tabplot [-o FILE] [--width PX] [--height PX] [--extent XMIN,YMIN,XMAX,YMAX]\n"
    "               [--title TEXT] TABLE ...\n"
    "       tabplot --features [--class NAME[,NAME...]] [OPTIONS] PATH\n"
    "Draws every coordinate column of the VPF tables TABLE ... into one SVG picture:\n"
    "a line for each value of two or more positions, a dot for a single position,\n"
    "each table in a colour of its own, named in the legend.\n"
    "  -o, --output FILE  write the picture to FILE instead of standard output\n"
    "  --width PX         width of the picture (default 1024)\n"
    "  --height PX        the picture's height at most (default 2048); the width\n"
    "                     shrinks so that both axes keep one scale\n"
    "  --extent XMIN,YMIN,XMAX,YMAX\n"
    "                     the area drawn, instead of the union of the tables' extents\n"
    "  --title TEXT       a title above the picture\n"
    "  --features         draw the features of the database, library or coverage PATH:\n"
    "                     polygons filled (holes open), lines, points as dots, a colour\n"
    "                     a class, named with its description in the legend\n"
    "  --class NAME,...   with --features, only these classes\n"
    "  -h, --help         show this help;  --version  show the version\n"
    "Exit status: 0 all drawn, 1 a table not opened, without coordinates, or the\n"
    "picture not written, 2 rows that could not be read or a usage error.\n";

constexpr dump::option_spec options[] = {
    {"output", 'o', true},  {"width", '\0', true}, {"height", '\0', true},
    {"extent", '\0', true}, {"title", '\0', true}, {"features", '\0', false},
    {"class", '\0', true},
};

// Both limits are inclusive and apply to --width and --height alike; the error text in
// read_settings() is built from them.
constexpr int least_size = 50;
constexpr int most_size = 100000;

// A table to draw: what the first look at it found.
struct table_plan {
    // Only the path is kept, not the open table, so draw_table() has to open it again and must
    // allow for that failing.
    std::string path;
    std::string title;  // "PATH: description"
};

std::optional<double> parse_number(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses text left over after the number, such as "12x", and an empty text
    // fails with an error code. from_chars also accepts "inf" and "nan", which would spoil the
    // scale, so they are turned away by isfinite().
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> parse_size(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "50" and "100000" pass; "49" is out of range, and "640px" fails because parsing stops at the
    // p, short of the end.
    if (error != std::errc() || end != text.data() + text.size() || value < least_size ||
        value > most_size)
        return std::nullopt;
    return value;
}

std::optional<svg::box> parse_extent(std::string_view text) {
    double values[4];
    for (int i = 0; i < 4; ++i) {
        // The first three numbers end at a comma and the fourth takes all the rest. With
        // "0,0,10,5,7" the fourth piece is "5,7", which parse_number() refuses, so a fifth number
        // is an error; with fewer than four, the missing comma is.
        const size_t comma = i < 3 ? text.find(',') : text.size();
        if (comma == std::string_view::npos) return std::nullopt;
        const std::optional<double> value = parse_number(text.substr(0, comma));
        if (!value) return std::nullopt;
        values[i] = *value;
        // Drops the number and its comma; after the fourth there is no comma, and removing one
        // character more would run past the end of the view.
        text.remove_prefix(i < 3 ? comma + 1 : comma);
    }
    // An area with no width or no height is refused as well as a reversed one, since equal bounds
    // fail the strict comparison.
    if (!(values[0] < values[2]) || !(values[1] < values[3])) return std::nullopt;
    return svg::box{values[0], values[1], values[2], values[3]};
}

std::string table_title(const std::string &path, const table_desc &table) {
    std::string_view description(table.table_description);
    while (!description.empty() && description.back() == ' ') description.remove_suffix(1);
    // A description of spaces alone has been trimmed to nothing by now, so the title falls back to
    // the bare path without a dangling colon.
    return description.empty() ? path : path + ": " + std::string(description);
}

// Every position of every coordinate column of the row, line by line.
template <typename Line>
void each_line(const table_desc &table, table_row row, const std::vector<int32_t> &columns,
               Line &&line) {
    // Hands over the type code with the raw value, because a value can be decoded into positions
    // only by its column's type. The indices must come from the same table as the row.
    for (const int32_t c : columns) line(table.columns[c].type_code, row[c]);
}

status add_extent(const dump::program &tool, const dump::open_table &source,
                  const std::vector<int32_t> &columns, dump::extent &box) {
    // Limits the rows to the columns that are read below and has to come before the walk. Other
    // columns must not be used from these rows.
    source.fill_only(columns);
    return dump::walk_rows(tool, source, dump::row_range{}, [&](int64_t, table_row row) {
        each_line(source.table(), row, columns, [&](char type, const field_value &value) {
            // The third coordinate is dropped and 0 stored in its place, as the picture is flat
            // and only x and y of the box are used.
            dump::for_each_position(type, value,
                                    [&](double x, double y, double) { box.add(x, y, 0); });
        });
        return true;
    });
}

struct settings {
    std::optional<std::string> output;
    int width = 1024;
    int height_cap = 2048;
    std::optional<svg::box> extent;
    std::optional<std::string> title;
};

// The options' values, or the usage error that they make.
std::string read_settings(const dump::arguments &args, settings &s) {
    s.output = args.value("output");
    s.title = args.value("title");
    // One loop serves both options, so they share limits and message. target points into s, which
    // is how the value gets there although the pair itself is const.
    for (const auto &[name, target] : {std::pair{"width", &s.width}, {"height", &s.height_cap}}) {
        if (const std::optional<std::string> text = args.value(name)) {
            const std::optional<int> size = parse_size(*text);
            if (!size)
                return "--" + std::string(name) + " " + *text + ": not a number of pixels from " +
                       std::to_string(least_size) + " to " + std::to_string(most_size);
            *target = *size;
        }
    }
    if (const std::optional<std::string> text = args.value("extent")) {
        s.extent = parse_extent(*text);
        if (!s.extent)
            return "--extent " + *text +
                   ": not four numbers XMIN,YMIN,XMAX,YMAX with XMIN < XMAX and YMIN < YMAX";
    }
    if (args.paths.empty()) return "no table given";
    // The empty string means success; main() treats any other result as a usage error.
    return {};
}

// Opens every table once: those that can be drawn, and, unless the
// extent is given, the union of their extents.
std::vector<table_plan> look_at_tables(const dump::program &tool, const dump::arguments &args,
                                       bool want_extent, dump::library_messages &messages,
                                       dump::extent &box, status &outcome) {
    std::vector<table_plan> plans;
    for (const std::string &path : args.paths) {
        const dump::open_table source(tool, path, messages);
        if (!source.is_open()) {
            outcome = dump::worse(outcome, status::failed);
            continue;
        }
        // Index damage is counted here once, at the first open. draw_table() opens quietly and
        // leaves it out of its own status.
        outcome = dump::worse(outcome, source.index_damage());
        const std::vector<int32_t> columns = dump::coordinate_columns(source.table());
        if (columns.empty()) {
            tool.report(path, "no coordinate columns");
            outcome = dump::worse(outcome, status::failed);
            continue;
        }
        // With --extent given the rows are not read in this pass, and box stays empty.
        if (want_extent) outcome = dump::worse(outcome, add_extent(tool, source, columns, box));
        plans.push_back({path, table_title(path, source.table())});
    }
    return plans;
}

// walked_before must be true exactly when look_at_tables() has already read the rows. A wrong true
// would hide damaged rows from the user, and a wrong false would report them twice.
status draw_table(const dump::program &tool, const table_plan &plan, bool walked_before,
                  const svg::view &view, dump::output &out, svg::picture &drawing,
                  dump::library_messages &messages) {
    // The first open said what was wrong with the index.
    const dump::open_table source(tool, plan.path, messages, dump::damaged_rows::skip_quietly);
    if (!source.is_open()) return status::failed;
    const table_desc &table = source.table();
    const std::vector<int32_t> columns = dump::coordinate_columns(table);
    source.fill_only(columns);
    drawing.begin_table(plan.title);
    status outcome = status::complete;
    {
        // Cut at the plot area's edges, a little outside them so that the
        // extent's own bounds are not lost to rounding.
        svg::rectangle clip = view.plot_area();
        // The picture's y grows downwards, so top is the smaller value and is lowered while bottom
        // is raised.
        clip.left -= 0.04, clip.top -= 0.04, clip.right += 0.04, clip.bottom += 0.04;
        svg::path_writer paths(out, clip);
        const auto draw_row = [&](int64_t, table_row row) {
            each_line(table, row, columns, [&](char type, const field_value &value) {
                dump::for_each_position(type, value, [&](double x, double y, double) {
                    // Positions are projected before they reach the writer, so clipping is done in
                    // picture units, the same as those of clip.
                    paths.add(view.project(x, y));
                });
                // Ends the line after every value, so that the last position of one row or column
                // is not joined to the first of the next.
                paths.end_line();
            });
            return !out.failed();
        };
        // After an extent pass the damaged rows have been reported once.
        const dump::damaged_rows damage =
            walked_before ? dump::damaged_rows::skip_quietly : dump::damaged_rows::report;
        outcome = dump::walk_rows(tool, source, dump::row_range{}, draw_row, damage);
    }
    // The path writer has left its scope above, so it is gone before the table is closed in the
    // same output.
    drawing.end_table();
    return outcome;
}

// --features: the features of one database, library or coverage.
int plot_features(const dump::program &tool, const dump::arguments &args, const settings &s) {
    if (args.paths.size() != 1)
        return tool.usage_error("--features draws one database, library or coverage");
    // The values go in by position: path, classes, output, title, extent, width and height. The
    // empty braces are the classes, filled in below.
    vpfexport::plot_request request{args.paths.front(), {},      s.output,    s.title,
                                    s.extent,           s.width, s.height_cap};
    if (const std::optional<std::string> names = args.value("class")) {
        for (size_t start = 0; start <= names->size();) {
            const size_t comma = std::min(names->find(',', start), names->size());
            // Empty names are passed over. For "A,,B" the commas at 1 and 2 give "A" and then
            // nothing, start becomes 3, and the end of the text closes "B".
            if (comma > start) request.classes.push_back(names->substr(start, comma - start));
            start = comma + 1;
        }
    }
    return vpfexport::plot_features(tool, request);
}

}  // namespace

int main(int argc, char **argv) {
    const dump::program tool("tabplot", usage);
    const dump::arguments args = dump::parse_arguments(argc, argv, options);
    if (const int answered = tool.answer(args); answered >= 0) return answered;
    settings s;
    // Runs ahead of the --features branch, so sizes, extent and the presence of a path are checked
    // for both kinds of picture.
    if (const std::string error = read_settings(args, s); !error.empty())
        return tool.usage_error(error);
    if (args.has("features")) return plot_features(tool, args, s);

    dump::library_messages messages;
    status outcome = status::complete;
    dump::extent box;
    const std::vector<table_plan> plans =
        look_at_tables(tool, args, !s.extent, messages, box, outcome);

    // An explicit extent wins. Without one the box stays at its default when no table gave a
    // position, because the bounds of an empty union mean nothing.
    svg::box extent = s.extent ? *s.extent : svg::box{};
    if (!s.extent && !box.empty()) extent = {box.min[0], box.min[1], box.max[0], box.max[1]};
    // The legend takes one line for each table that will be drawn, plus 4; with three tables that
    // is 3 * legend_line + 4. Tables left out by look_at_tables() take no room.
    svg::size_request request{s.width, s.height_cap, s.title ? svg::title_band : 0,
                              svg::legend_line * double(plans.size()) + 4};
    std::optional<svg::view> view = svg::view::fit(extent, request);
    // Corner values that cannot stand side by side take a line of their own.
    if (view && svg::lay_out_corners(*view).stacked) {
        request.top_band += svg::corner_line;
        request.bottom_band += svg::corner_line;
        // The wider bands leave less height for the drawing, so the view has to be fitted anew.
        // This second fit can fail where the first succeeded, which is why view is tested after
        // it.
        view = svg::view::fit(extent, request);
    }
    if (!view)
        return tool.usage_error("--height " + std::to_string(s.height_cap) +
                                ": no room for the drawing beside the title and the legend");

    // Opened only after the last usage error is past, so a picture that cannot be laid out leaves
    // the output alone.
    dump::output_file file(tool, s.output, args.paths);
    if (!file.is_open()) return int(file.refusal());
    {
        dump::output out(file.stream());
        svg::picture drawing(out, *view, s.title);
        drawing.begin();
        for (const table_plan &plan : plans) {
            // Stops at the first table after a failed write; end() and finish() still run, so the
            // failure reaches the exit status.
            if (out.failed()) break;
            outcome = dump::worse(outcome,
                                  draw_table(tool, plan, !s.extent, *view, out, drawing, messages));
        }
        drawing.end();
        // Has to stay inside the block, since out lives only here, and after end(), so that the
        // whole picture is covered by the final status.
        outcome = file.finish(out, outcome);
    }
    return int(outcome);
}
