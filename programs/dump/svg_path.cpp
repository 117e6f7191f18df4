/*
 * Turns pixel positions into relative path data, gathered in lines_ and dots_. Any step that is
 * not from inside the plot area to inside it goes through add_at_edge, which cuts the segment with
 * clip_segment and hands what is left to position_in_plot; keep then appends the steps. end_piece
 * settles whether a piece becomes a line or a dot, so it has to run at a break before the next
 * position is kept. finish empties both buffers and has to come before the enclosing group is
 * closed.
 */
#include "dump/svg_path.h"

#include <algorithm>
#include <cmath>

namespace dump::svg {

namespace {

constexpr std::string_view line_element =
    "<path stroke-width=\"1\" stroke-linejoin=\"round\" stroke-linecap=\"round\" d=\"";
// The width 3 is twice dot_radius; the literal does not follow the constant, so the two have to
// change together.
constexpr std::string_view dot_element = "<path stroke-width=\"3\" stroke-linecap=\"round\" d=\"";
constexpr std::string_view element_end = "\"/>\n";

bool finite(pixel p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// A blank between two numbers, none where a minus sign parts them.
void append_number(std::string &out, int64_t value, bool first_after_command) {
    if (!first_after_command && value >= 0) out += ' ';
    append_tenths(out, value);
}

}  // namespace

namespace {

// Where the segment from a to b meets the edge: the edge's own coordinate
// on the axis it cuts, the other one from the slope, so that a segment far
// longer than the area (a double coordinate at 1e300, say) still ends
// exactly at the edge.
pixel on_edge(const rectangle &area, pixel a, pixel b, int edge) {
    const double edges[4] = {area.left, area.right, area.top, area.bottom};
    pixel p;
    // Edges 0 and 1 are left and right, 2 and 3 top and bottom, numbered as in clip_segment. It
    // picks an edge only on an axis along which the segment moves, so the divisor is not zero; the
    // clamp takes up rounding in the slope.
    if (edge < 2) {
        p.x = edges[edge];
        p.y = std::clamp(a.y + (p.x - a.x) * ((b.y - a.y) / (b.x - a.x)), area.top, area.bottom);
    } else {
        p.y = edges[edge];
        p.x = std::clamp(a.x + (p.y - a.y) * ((b.x - a.x) / (b.y - a.y)), area.left, area.right);
    }
    return p;
}

}  // namespace

// Narrows the range t0 to t1 of the segment edge by edge: a negative p crosses that edge inwards,
// a positive one outwards. With an area of 0 to 100 on both axes, (-50, 50) to (150, 50) gives
// 0.25 at the left and 0.75 at the right, so a becomes (0, 50) and b (100, 50).
bool clip_segment(const rectangle &area, pixel &a, pixel &b, bool &entered, bool &left) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - area.left, area.right - a.x, a.y - area.top, area.bottom - a.y};
    double t0 = 0, t1 = 1;
    int in_edge = -1, out_edge = -1;
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0) {
            if (r > t1) return false;
            if (r > t0) t0 = r, in_edge = i;
        } else {
            if (r < t0) return false;
            if (r < t1) t1 = r, out_edge = i;
        }
    }
    entered = in_edge >= 0;
    left = out_edge >= 0;
    // Both cuts need the uncut ends; a is overwritten first, so its old value is kept for b's cut.
    const pixel from = a;
    if (entered) a = on_edge(area, from, b, in_edge);
    if (left) b = on_edge(area, from, b, out_edge);
    return true;
}

path_writer::path_writer(output &out, rectangle clip, int64_t step, size_t buffer_size)
    : out_(out), clip_(clip), step_(step < 1 ? 1 : step), buffer_size_(buffer_size) {
    lines_.reserve(buffer_size_ + 64);
    dots_.reserve(buffer_size_ + 64);
}

void path_writer::add_at_edge(pixel p) {
    if (!finite(p)) {
        end_piece();
        has_previous_ = previous_inside_ = false;
        return;
    }
    if (!has_previous_) {
        if (clip_.contains(p)) position_in_plot(p);
    } else {
        pixel from = previous_, to = p;
        bool entered = false, left = false;
        // The difference of two finite doubles can overflow to infinity, which would spoil the
        // arithmetic of the cut.
        if (!finite({p.x - from.x, p.y - from.y}) ||
            !clip_segment(clip_, from, to, entered, left)) {
            end_piece();
        } else {
            if (entered) {
                end_piece();
                position_in_plot(from);
            }
            position_in_plot(to);
            if (left) end_piece();
        }
    }
    has_previous_ = true;
    previous_inside_ = clip_.contains(p);
    previous_ = p;
}

void path_writer::end_line() {
    end_piece();
    has_previous_ = previous_inside_ = false;
}

// The positions (10, 20), (30, 20) and (30, 45) become "M10 20l20 0 0 25". Steps are differences
// of rounded positions, so rounding errors do not add up along a line.
void path_writer::keep(tenths at) {
    has_dropped_ = false;
    if (kept_ == 0) {
        last_ = at;
        kept_ = 1;
        return;
    }
    // A piece's first position goes out with its second; a full buffer
    // goes out between two positions, the next element taking the line up
    // where it stands.
    const bool starts = kept_ == 1 || lines_.size() >= buffer_size_;
    if (starts) {
        if (lines_.size() >= buffer_size_) flush_lines();
        append_move(lines_, last_);
        lines_ += 'l';
        if (kept_ == 1) ++written_;
    }
    append_step(last_, at, starts);
    last_ = at;
    ++kept_;
    ++written_;
}

void path_writer::end_piece() {
    // Keeping the dropped end can raise kept_ from 1 to 2, which makes a short line of what would
    // otherwise be a dot.
    if (has_dropped_ && !(dropped_ == last_)) keep(dropped_);
    if (kept_ == 1) {
        if (dots_.size() >= buffer_size_) flush_dots();
        append_move(dots_, last_);
        dots_ += "h0";
        ++written_;
    }
    kept_ = 0;
    has_dropped_ = false;
}

void path_writer::append_move(std::string &data, tenths at) {
    data += 'M';
    append_number(data, at.x, true);
    append_number(data, at.y, false);
}

void path_writer::append_step(tenths from, tenths to, bool first_after_command) {
    append_number(lines_, to.x - from.x, first_after_command);
    append_number(lines_, to.y - from.y, false);
}

void path_writer::finish() {
    end_piece();
    flush_lines();
    flush_dots();
}

void path_writer::flush_lines() {
    if (lines_.empty()) return;
    out_.text(line_element);
    out_.text(lines_);
    out_.text(element_end);
    lines_.clear();
}

void path_writer::flush_dots() {
    if (dots_.empty()) return;
    out_.text(dot_element);
    out_.text(dots_);
    out_.text(element_end);
    dots_.clear();
}

}  // namespace dump::svg
