/*
 * Works out the scale, plot area and picture size for an extent. view::fit passes the extent
 * through widened first, since it divides by the spans.
 */
#include "dump/svg_view.h"

#include <cmath>

namespace dump::svg {

box widened(box extent) {
    const double width = extent.xmax - extent.xmin;
    const double height = extent.ymax - extent.ymin;
    // A flat axis borrows the other one's length: x from 5 to 5 with y from 0 to 10 becomes x from
    // 0 to 10.
    const double side = width > 0 ? width : height > 0 ? height : 1;
    if (!(width > 0)) {
        const double centre = extent.xmin + width / 2;
        extent.xmin = centre - side / 2;
        extent.xmax = centre + side / 2;
    }
    if (!(height > 0)) {
        const double centre = extent.ymin + height / 2;
        extent.ymin = centre - side / 2;
        extent.ymax = centre + side / 2;
    }
    return extent;
}

std::optional<view> view::fit(box extent, const size_request &request) {
    view v;
    v.extent_ = widened(extent);
    const double span_x = v.extent_.xmax - v.extent_.xmin;
    const double span_y = v.extent_.ymax - v.extent_.ymin;
    const double around = request.top_band + request.bottom_band + 2 * margin;
    double plot_width = request.width - 2 * margin;
    const double most_height = request.height_cap - around;
    if (plot_width < 1 || most_height < 1) return std::nullopt;
    v.scale_ = plot_width / span_x;
    double plot_height = span_y * v.scale_;
    // With the default request, an extent 1 wide and 4 high gets scale 984 and height 3936, over
    // the 2008 available; the scale drops to 502 and the plot area to 502 by 2008.
    if (plot_height > most_height) {
        plot_height = most_height;
        v.scale_ = plot_height / span_y;
        plot_width = span_x * v.scale_;
    }
    v.plot_ = {margin, request.top_band + margin, margin + plot_width,
               request.top_band + margin + plot_height};
    // The exact comparison works because plot_width still holds this very expression unless the
    // height cap changed it.
    v.width_ = plot_width == request.width - 2 * margin ? request.width
                                                        : int(std::ceil(plot_width + 2 * margin));
    v.height_ = int(std::ceil(plot_height + around));
    return v;
}

}  // namespace dump::svg
