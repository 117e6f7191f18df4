// The path writer: a table's lines and single positions as SVG path data,
// of a size bounded by the picture rather than by the table.
//
// Positions come in pixels.  Each is rounded to a tenth of a pixel, the
// output position; a position within less than half a pixel (on both
// axes) of the last one written is dropped, but a line's last position is
// always written unless it is the same output position as the one before,
// so that lines still meet where they meet in the table.  A position that
// is not finite breaks the line there, and so does the edge of the plot
// area: segments are cut where they leave it.  A piece of line with one
// output position is drawn as a dot, a circle of dot_radius pixels.
//
// Lines go out as <path> elements of one pixel wide strokes, dots as
// <path> elements of zero-length segments with round caps, whose
// diameter is the stroke width.  Each kind is gathered in a buffer of its
// own and written as one element when the buffer is full, so memory stays
// flat and no attribute grows beyond what XML parsers take.
#pragma once

#include <cstdint>
#include <string>

#include "dump/output_sink.h"
#include "dump/svg_text.h"
#include "dump/svg_view.h"

namespace dump::svg {

constexpr double line_width = 1;
constexpr double dot_radius = 1.5;

// The smallest step, in tenths of a pixel on either axis, from the last
// position written to one that is written too: half a pixel.
constexpr int64_t least_step = 5;

class path_writer {
public:
    // Path data of about buffer_size bytes per element (the last position
    // of a piece may run over it).
    path_writer(output &out, rectangle clip, int64_t step = least_step, size_t buffer_size = 60000);
    ~path_writer() { finish(); }
    path_writer(const path_writer &) = delete;
    path_writer &operator=(const path_writer &) = delete;

    // The positions of one line, in order.  Inline for the common case: a
    // step from within the plot area to within it.
    void add(pixel p) {
        if (previous_inside_ && clip_.contains(p)) {
            position_in_plot(p);
            previous_ = p;
        } else {
            add_at_edge(p);
        }
    }
    void end_line();
    // Writes what the buffers hold.
    void finish();

    int64_t positions_written() const { return written_; }

private:
    struct tenths {
        int64_t x, y;
        bool operator==(const tenths &) const = default;
    };

    void add_at_edge(pixel p);
    // Rounded half up: the clip area's positions are not negative.
    void position_in_plot(pixel p) {
        const tenths at{int64_t(p.x * 10 + 0.5), int64_t(p.y * 10 + 0.5)};
        if (kept_ > 0 && at.x - last_.x < step_ && last_.x - at.x < step_ &&
            at.y - last_.y < step_ && last_.y - at.y < step_) {
            has_dropped_ = true;
            dropped_ = at;
            return;
        }
        keep(at);
    }
    void keep(tenths at);
    void end_piece();
    void append_move(std::string &data, tenths at);
    void append_step(tenths from, tenths to, bool first_after_command);
    void flush_lines();
    void flush_dots();

    output &out_;
    rectangle clip_;
    int64_t step_;
    size_t buffer_size_;
    std::string lines_;
    std::string dots_;

    // The piece being drawn: its positions written, the last of them, and
    // the latest position dropped since.
    int64_t kept_ = 0;
    tenths last_{0, 0};
    bool has_dropped_ = false;
    tenths dropped_{0, 0};
    // The line's previous position, as given, for cutting at the edges.
    bool has_previous_ = false;
    bool previous_inside_ = false;
    pixel previous_;

    int64_t written_ = 0;
};

// Cuts the segment from a to b to the part of it in the rectangle: false
// when none of it is; else a and b are the part's ends, and entered and
// left tell whether a and b were moved to an edge.
bool clip_segment(const rectangle &area, pixel &a, pixel &b, bool &entered, bool &left);

}  // namespace dump::svg
