/*
 * Writes the SVG document as text, in the order begin, a begin_table and end_table pair for each
 * table, then end; another order leaves the groups unbalanced. begin takes its positions from the
 * view. begin_table records the title in drawn_, whose index gives the table's colour both in its
 * group and in the legend that end writes. The view and the title are held by reference and have
 * to outlive the picture.
 */
#include "dump/svg_picture.h"

#include "dump/svg_palette.h"
#include "dump/svg_text.h"

namespace dump::svg {

namespace {

// The extent's values at a corner of the plot area.
std::string corner(double x, double y, double value_x, double value_y, bool right) {
    return "<text x=\"" + pixels(x) + "\" y=\"" + pixels(y) + "\"" +
           (right ? " text-anchor=\"end\"" : "") + ">" + shortest(value_x) + ", " +
           shortest(value_y) + "</text>\n";
}

}  // namespace

void picture::begin() {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const std::string width = std::to_string(view_.width());
    const std::string height = std::to_string(view_.height());
    head += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
            "\" viewBox=\"0 0 " + width + " " + height + "\">\n";
    if (title_) head += "<title>" + escaped(*title_) + "</title>\n";
    head += "<rect width=\"" + width + "\" height=\"" + height + "\" fill=\"#FFFFFF\"/>\n";
    const rectangle &plot = view_.plot_area();
    head += "<rect x=\"" + pixels(plot.left) + "\" y=\"" + pixels(plot.top) + "\" width=\"" +
            pixels(plot.right - plot.left) + "\" height=\"" + pixels(plot.bottom - plot.top) +
            "\" fill=\"none\" stroke=\"#BBBBBB\" stroke-width=\"1\"/>\n";
    head += "<g font-family=\"sans-serif\" font-size=\"11\" fill=\"#555555\">\n";
    if (title_)
        head += "<text x=\"" + pixels(view_.width() / 2.0) +
                "\" y=\"17\" font-size=\"14\" text-anchor=\"middle\">" + escaped(*title_) +
                "</text>\n";
    const box &e = view_.extent();
    // The offsets of 6 above and 14 below keep the baselines within the margin of 20. Table y
    // grows upwards, so ymax belongs at the top.
    head += corner(plot.left, plot.top - 6, e.xmin, e.ymax, false);
    head += corner(plot.right, plot.top - 6, e.xmax, e.ymax, true);
    head += corner(plot.left, plot.bottom + 14, e.xmin, e.ymin, false);
    head += corner(plot.right, plot.bottom + 14, e.xmax, e.ymin, true);
    head += "</g>\n";
    out_.text(head);
}

void picture::begin_table(const std::string &title) {
    std::string head = "<g fill=\"none\" stroke=\"";
    // The size before the push is this table's index, the same one end uses; a ninth table has
    // index 8, which wraps to the first colour.
    head += colour_of(drawn_.size());
    head += "\">\n<title>" + escaped(title) + "</title>\n";
    out_.text(head);
    drawn_.push_back(title);
}

void picture::end_table() { out_.text("</g>\n"); }

void picture::end() {
    std::string tail = "<g font-family=\"sans-serif\" font-size=\"11\">\n";
    // The legend starts below the bottom margin, in the room that size_request's bottom_band sets
    // aside. With the plot's bottom at 500, the second entry starts at 536, its square at 539 and
    // its text's baseline at 548.
    const double top = view_.plot_area().bottom + margin;
    for (size_t i = 0; i < drawn_.size(); ++i) {
        const double line = top + legend_line * double(i);
        tail += "<rect x=\"" + pixels(margin) + "\" y=\"" + pixels(line + 3) +
                "\" width=\"10\" height=\"10\" fill=\"" + std::string(colour_of(i)) + "\"/>\n";
        tail += "<text x=\"" + pixels(margin + 16) + "\" y=\"" + pixels(line + 12) +
                "\" fill=\"#333333\">" + escaped(drawn_[i]) + "</text>\n";
    }
    tail += "</g>\n</svg>\n";
    out_.text(tail);
}

}  // namespace dump::svg
