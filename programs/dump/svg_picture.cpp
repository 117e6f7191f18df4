/*
 * Writes one SVG document in order: begin() puts out the head, the frame, the title and the corner
 * values, begin_table() and end_table() bracket the paths that the caller sends to the same
 * output, and end() adds the legend and closes the document. The titles gathered by begin_table()
 * tie the parts together, as a title's index gives the colour of both its group and its legend
 * entry. begin() and end() each compute the corner layout from the same view, so they agree on
 * whether stacked values take an extra line.
 */
#include "dump/svg_picture.h"

#include <algorithm>

#include "dump/svg_palette.h"
#include "dump/svg_text.h"
#include "dump/svg_text_width.h"

namespace dump::svg {

namespace {

// Must equal the font-size of the group that begin() opens for these texts: corner() leaves the
// attribute out at this size, so the group's size is the one drawn.
constexpr double corner_font = 11;
constexpr double least_corner_font = 8;
// Between the two values of a pair, and between a text and the edge.
constexpr double corner_gap = 8;
constexpr double edge_gap = 2;

std::string corner_value(double x, double y) { return shortest(x) + ", " + shortest(y); }

// The values at the corners: top left, top right, bottom left, bottom right.
struct corner_values {
    std::string text[4];
};

// Table y grows upwards, so the top corners take ymax: an extent from 0, 0 to 10, 5 gives "0, 5",
// "10, 5", "0, 0" and "10, 0".
corner_values values_of(const box &e) {
    return {{corner_value(e.xmin, e.ymax), corner_value(e.xmax, e.ymax),
             corner_value(e.xmin, e.ymin), corner_value(e.xmax, e.ymin)}};
}

// The extent's value at a corner of the plot area: a left value begins at
// x, a right one ends there, each moved in from the picture's edge when it
// would leave it.
std::string corner(const view &v, double x, double y, const std::string &value, bool right,
                   double font_size) {
    const double width = text_width(value, font_size);
    const double edge = v.width() - edge_gap;
    // In a picture 120 wide the edge is 118: a right value 110 wide that should end at 100 is
    // moved to end at 112, so that it begins at 2. A value wider than the picture stays at its own
    // side's edge and runs over the other one.
    x = right ? std::min(edge, std::max(x, edge_gap + width))
              : std::max(edge_gap, std::min(x, edge - width));
    std::string text = "<text x=\"" + pixels(x) + "\" y=\"" + pixels(y) + "\"";
    if (right) text += " text-anchor=\"end\"";
    if (font_size != corner_font) text += " font-size=\"" + shortest(font_size) + "\"";
    return text + ">" + value + "</text>\n";
}

}  // namespace

corner_layout lay_out_corners(const view &v) {
    const corner_values values = values_of(v.extent());
    const double room = v.plot_area().right - v.plot_area().left - corner_gap;
    const auto pair_fits = [&](double size) {
        return text_width(values.text[0], size) + text_width(values.text[1], size) <= room &&
               text_width(values.text[2], size) + text_width(values.text[3], size) <= room;
    };
    // Tries 11, 10, 9 and 8; both pairs must fit at the same size, since all four values share it.
    for (double size = corner_font; size >= least_corner_font; --size)
        if (pair_fits(size)) return {size, false};
    return {least_corner_font, true};
}

void picture::begin() {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string width = std::to_string(view_.width());
    const std::string height = std::to_string(view_.height());
    // The view box equals the size, so one unit in the coordinates below is one pixel.
    head += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
            "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
    if (title_) head += "<title>" + escaped(*title_) + "</title>\n";
    head += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"#FFFFFF\"/>\n";
    const rectangle &plot = view_.plot_area();
    head += "<rect x=\"" + pixels(plot.left) + "\" y=\"" + pixels(plot.top) + "\" width=\"" +
            pixels(plot.right - plot.left) + "\" height=\"" + pixels(plot.bottom - plot.top) +
            "\" fill=\"none\" stroke=\"#BBBBBB\" stroke-width=\"1\"/>\n";
    head += "<g font-family=\"sans-serif\" font-size=\"11\" fill=\"#555555\">\n";
    // Fitted before it is escaped: the other way round, an escaped & would be measured as several
    // characters and could be cut in its middle.
    if (title_)
        head += "<text x=\"" + pixels(view_.width() / 2.0) +
                "\" y=\"17\" font-size=\"14\" text-anchor=\"middle\">" +
                escaped(fitted(*title_, view_.width() - 2 * edge_gap, 14)) + "</text>\n";
    const corner_values values = values_of(view_.extent());
    const corner_layout layout = lay_out_corners(view_);
    // Stacked, the top baselines lie 18 and 6 above the plot area and the bottom ones 14 and 26
    // below it; otherwise each pair shares a baseline.
    const double line = layout.stacked ? corner_line : 0;
    const double size = layout.font_size;
    head += corner(view_, plot.left, plot.top - 6 - line, values.text[0], false, size);
    head += corner(view_, plot.right, plot.top - 6, values.text[1], true, size);
    head += corner(view_, plot.left, plot.bottom + 14, values.text[2], false, size);
    head += corner(view_, plot.right, plot.bottom + 14 + line, values.text[3], true, size);
    head += "</g>\n";
    out_.text(head);
}

void picture::begin_table(const std::string &title) {
    std::string head = "<g fill=\"none\" stroke=\"";
    // Taken before the title is pushed, so the first table has index 0 here as in the legend.
    head += colour_of(drawn_.size());
    head += "\">\n<title>" + escaped(title) + "</title>\n";
    out_.text(head);
    drawn_.push_back(title);
}

void picture::end_table() { out_.text("</g>\n"); }

void picture::end() {
    std::string tail = "<g font-family=\"sans-serif\" font-size=\"11\">\n";
    const double top =
        view_.plot_area().bottom + margin + (lay_out_corners(view_).stacked ? corner_line : 0);
    // An entry too long for the picture's width is cut with an ellipsis.
    const double room = view_.width() - (margin + 16) - edge_gap;
    for (size_t i = 0; i < drawn_.size(); ++i) {
        // With the plot area's bottom at 500 and no stacking, the third entry starts at 500 + 20 +
        // 32 = 552, its square at 555 and its text's baseline at 564.
        const double line = top + legend_line * double(i);
        tail += "<rect x=\"" + pixels(margin) + "\" y=\"" + pixels(line + 3) +
                "\" width=\"10\" height=\"10\" fill=\"" + std::string(colour_of(i)) + "\"/>\n";
        tail += "<text x=\"" + pixels(margin + 16) + "\" y=\"" + pixels(line + 12) +
                "\" fill=\"#333333\">" + escaped(fitted(drawn_[i], room, 11)) + "</text>\n";
    }
    tail += "</g>\n</svg>\n";
    out_.text(tail);
}

}  // namespace dump::svg
