// The SVG document around the drawing: the background, the frame of the
// plot area with the extent's values at its corners, the title, one group
// per table with its colour and title, and the legend that names them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dump/output_sink.h"
#include "dump/svg_view.h"

namespace dump::svg {

// Height of the title's band above the picture, and of a legend line.
constexpr double title_band = 24;
constexpr double legend_line = 16;
// The line that the corner values take above and below the plot area when
// they are stacked.
constexpr double corner_line = 12;

// How the extent's values are set at the plot area's corners: in the
// largest font size from 11 down to 8 in which each pair, above and
// below, stands side by side, or, when none does, at 8 and stacked, the
// left value a line above the right one on top, a line below it at the
// bottom.  A stacked layout needs corner_line more above and below.
struct corner_layout {
    double font_size = 11;
    bool stacked = false;
};
corner_layout lay_out_corners(const view &view);

class picture {
public:
    picture(output &out, const view &view, const std::optional<std::string> &title)
        : out_(out), view_(view), title_(title) {}

    // The document's head: everything up to the first table.
    void begin();
    // A table's group: its colour (the next of the palette) and its
    // title; its paths follow, then end_table.
    void begin_table(const std::string &title);
    void end_table();
    // The legend and the document's end.
    void end();

private:
    output &out_;
    const view &view_;
    const std::optional<std::string> &title_;
    std::vector<std::string> drawn_;
};

}  // namespace dump::svg
