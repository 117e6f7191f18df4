// The picture's geometry: the plot area, drawn with one scale on both
// axes (x to the right, y up, as longitude and latitude on a plain grid),
// the margin around it, and the bands above and below for the title and
// the legend.
#pragma once

#include <optional>

namespace dump::svg {

// Around the plot area on every side; the corner values are written in it.
constexpr double margin = 20;

// A box in table units.
struct box {
    double xmin = 0, ymin = 0, xmax = 1, ymax = 1;
};

// A position in pixels from the picture's top left corner.
struct pixel {
    double x = 0, y = 0;
};

// An upright rectangle in pixels, edges included.
struct rectangle {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool contains(pixel p) const {
        return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom;
    }
};

struct size_request {
    int width = 1024;        // of the whole picture
    int height_cap = 2048;   // of the whole picture
    double top_band = 0;     // above the top margin: the title
    double bottom_band = 0;  // below the bottom margin: the legend
};

class view {
public:
    // The extent drawn on the widest plot area that width allows, as high
    // as the extent's aspect makes it; when the picture would be higher
    // than height_cap, the plot area is made lower and narrower at the
    // same time, so that the scale stays equal.  An extent without width
    // or height is widened about its centre to a square, to one of side 1
    // when it is a single point.  nullopt when the margins and bands leave
    // no room for a plot area.
    static std::optional<view> fit(box extent, const size_request &request);

    const box &extent() const { return extent_; }
    // Pixels per table unit, on both axes.
    double scale() const { return scale_; }
    const rectangle &plot_area() const { return plot_; }
    int width() const { return width_; }
    int height() const { return height_; }

    pixel project(double x, double y) const {
        return {plot_.left + (x - extent_.xmin) * scale_, plot_.top + (extent_.ymax - y) * scale_};
    }

private:
    box extent_;
    double scale_ = 1;
    rectangle plot_;
    int width_ = 0;
    int height_ = 0;
};

// The extent made drawable, as view::fit describes.
box widened(box extent);

}  // namespace dump::svg
