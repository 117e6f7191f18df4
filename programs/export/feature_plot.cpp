/*
 * Draws the chosen classes into one SVG picture, reading the features in up to two passes. The
 * first pass finds the extent and is left out when the request brings its own; fit_view turns the
 * extent into a projection, and the second pass sends each feature through it to the fill and
 * stroke helpers. Both passes go through each_feature. The output file is opened only once the
 * classes are chosen and the view fits, so an unusable request ends before that. The database
 * stays open while features are read and is closed on each way out.
 */
#include "export/feature_plot.h"

#include <cmath>
#include <cstdio>
#include <functional>

#include "dump/output_file.h"
#include "dump/svg_palette.h"
#include "dump/svg_path.h"
#include "dump/svg_picture.h"
#include "export/class_choice.h"
#include "numbers/numbers.h"
#include "vpffeature.h"

namespace vpfexport {

namespace svg = dump::svg;

namespace {

// Every selected feature of a class, with its damage counted.
bool each_feature(vpfdb *db, const class_ref &ref, int &damage,
                  const std::function<void(const vpfdb_feature &)> &each) {
    const vpfdb_feature_class *item = find_class(db, ref);
    vpfdb_features *cursor = nullptr;
    // A class that is not found or does not open adds one to damage and is passed over, so the
    // other classes are still drawn.
    if (item == nullptr || vpfdb_features_open(db, item, nullptr, &cursor) != VPFDB_OK) {
        ++damage;
        return false;
    }
    const vpfdb_feature *feature = nullptr;
    while (vpfdb_features_next(cursor, &feature) == VPFDB_OK && feature != nullptr) each(*feature);
    // The count is asked of the cursor, so it must be read before the cursor is closed.
    damage += vpfdb_features_damage_count(cursor);
    vpfdb_features_close(cursor);
    return true;
}

// Appends "x,y" rounded to a tenth of a pixel, which keeps the path text short: 12.34 becomes
// 123.4, rounds to 123 and is written as 12.3. The buffer has room for two numbers and the comma.
void put_pixel(std::string &data, svg::pixel p) {
    char digits[2 * numbers::number_room + 2];
    char *at = numbers::put_shortest<numbers::style::plain>(digits, std::round(p.x * 10) / 10);
    *at++ = ',';
    at = numbers::put_shortest<numbers::style::plain>(at, std::round(p.y * 10) / 10);
    data.append(digits, size_t(at - digits));
}

// A polygon's rings as one path, filled even-odd so that holes stay open.
void fill_polygons(dump::output &out, const svg::view &view, const vpf_geometry &g,
                   std::string_view colour) {
    std::string data;
    // first is the index of the ring's first position: with run_sizes 5 and 4 it is 0, then 5. A
    // position takes g.dimensions doubles, so with three dimensions position 2 starts at
    // coords[6]; just its first two values are drawn.
    int32_t first = 0;
    for (int32_t run = 0; run < g.run_count; first += g.run_sizes[run++]) {
        for (int32_t i = 0; i < g.run_sizes[run]; ++i) {
            const double *p = g.coords + size_t(first + i) * size_t(g.dimensions);
            // Each ring starts with its own M and ends with Z inside the one d attribute. The
            // even-odd rule needs the rings together: a hole in a path of its own would be filled
            // as well.
            data += i == 0 ? (data.empty() ? "M" : " M") : " L";
            put_pixel(data, view.project(p[0], p[1]));
        }
        data += " Z";
    }
    out.text("<path fill=\"");
    out.text(colour);
    out.text("\" fill-opacity=\"0.35\" fill-rule=\"evenodd\" d=\"");
    out.text(data);
    out.text("\"/>\n");
}

// Lines and points through the path writer, which cuts and thins them.
void stroke_runs(svg::path_writer &paths, const svg::view &view, const vpf_geometry &g) {
    int32_t first = 0;
    const bool points = g.type == VPF_GEOMETRY_POINT || g.type == VPF_GEOMETRY_MULTIPOINT;
    for (int32_t run = 0; run < g.run_count; first += g.run_sizes[run++]) {
        for (int32_t i = 0; i < g.run_sizes[run]; ++i) {
            const double *p = g.coords + size_t(first + i) * size_t(g.dimensions);
            paths.add(view.project(p[0], p[1]));
            // Ending the line after each position keeps the points of a multipoint from being
            // joined by a stroke.
            if (points) paths.end_line();
        }
        paths.end_line();
    }
}

// Whether the corner texts must be stacked is known only from a fitted view, so the fit is done
// once without room for them and, if they stack, again with one more line at the top and the
// bottom. The result is empty when either fit finds no room.
std::optional<svg::view> fit_view(const plot_request &request, svg::box extent, size_t classes) {
    svg::size_request size{request.width, request.height_cap, request.title ? svg::title_band : 0,
                           svg::legend_line * double(classes) + 4};
    std::optional<svg::view> view = svg::view::fit(extent, size);
    if (view && svg::lay_out_corners(*view).stacked) {
        size.top_band += svg::corner_line;
        size.bottom_band += svg::corner_line;
        view = svg::view::fit(extent, size);
    }
    return view;
}

}  // namespace

int plot_features(const dump::program &tool, const plot_request &request) {
    vpfdb *db = nullptr;
    if (vpfdb_open(request.path.c_str(), &db) != VPFDB_OK) {
        tool.report(db != nullptr ? vpfdb_error_message(db) : request.path + ": out of memory");
        vpfdb_close(db);
        return int(dump::status::failed);
    }
    const class_choice choice = choose_classes(db, {}, {}, request.classes);
    if (!choice.error.empty()) {
        vpfdb_close(db);
        return tool.usage_error(choice.error);
    }
    int damage = 0;
    svg::box extent = request.extent.value_or(svg::box{});
    if (!request.extent) {
        bool any = false;
        for (const class_ref &ref : choice.classes)
            each_feature(db, ref, damage, [&](const vpfdb_feature &f) {
                const vpf_geometry &g = f.geometry;
                for (int32_t i = 0; i < g.position_count; ++i) {
                    const double x = g.coords[size_t(i) * size_t(g.dimensions)];
                    const double y = g.coords[size_t(i) * size_t(g.dimensions) + 1];
                    if (!std::isfinite(x) || !std::isfinite(y)) continue;
                    // The first finite position makes a box of no size, which the later ones
                    // widen: (3,5) and then (1,7) give x 1 to 3 and y 5 to 7. Starting from the
                    // default box instead would pull its own corners into the extent.
                    extent = any ? svg::box{std::min(extent.xmin, x), std::min(extent.ymin, y),
                                            std::max(extent.xmax, x), std::max(extent.ymax, y)}
                                 : svg::box{x, y, x, y};
                    any = true;
                }
            });
        damage = 0;  // counted again while drawing
    }
    const std::optional<svg::view> view = fit_view(request, extent, choice.classes.size());
    if (!view) {
        vpfdb_close(db);
        return tool.usage_error("--height " + std::to_string(request.height_cap) +
                                ": no room for the drawing beside the title and the legend");
    }
    dump::output_file file(tool, request.output, {request.path});
    if (!file.is_open()) {
        vpfdb_close(db);
        return int(file.refusal());
    }
    dump::status outcome = dump::status::complete;
    {
        dump::output out(file.stream());
        svg::picture drawing(out, *view, request.title);
        drawing.begin();
        svg::rectangle clip = view->plot_area();
        // The clip is a little wider than the plot area, so a position exactly on the edge counts
        // as inside.
        clip.left -= 0.04, clip.top -= 0.04, clip.right += 0.04, clip.bottom += 0.04;
        for (size_t c = 0; c < choice.classes.size(); ++c) {
            const class_ref &ref = choice.classes[c];
            // A class that is not found still gets its legend entry, by label alone, and keeps its
            // index c, so the colours of the others do not shift.
            const vpfdb_feature_class *item = find_class(db, ref);
            const std::string title =
                ref.label() +
                (item != nullptr && item->description ? ": " + std::string(item->description) : "");
            drawing.begin_table(title);
            {
                svg::path_writer paths(out, clip);
                each_feature(db, ref, damage, [&](const vpfdb_feature &f) {
                    const vpf_geometry &g = f.geometry;
                    // Polygons are filled here and then also go through stroke_runs, which draws
                    // their outline.
                    if (g.type == VPF_GEOMETRY_POLYGON || g.type == VPF_GEOMETRY_MULTIPOLYGON)
                        fill_polygons(out, *view, g, svg::colour_of(c));
                    stroke_runs(paths, *view, g);
                });
            }
            drawing.end_table();
        }
        drawing.end();
        // Damage turns the status to damaged but the picture is still finished; finish has the
        // last word, as writing may fail too.
        if (damage > 0) {
            tool.report(request.path, std::to_string(damage) + " features not drawn (damaged)");
            outcome = dump::status::damaged;
        }
        outcome = file.finish(out, outcome);
    }
    vpfdb_close(db);
    return int(outcome);
}

}  // namespace vpfexport
