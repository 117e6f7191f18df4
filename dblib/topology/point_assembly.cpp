// Point features from their nodes, and texts from their shape lines.
#include <algorithm>
#include <string>

#include "assembler.h"
#include "coordinate_checks.h"

namespace vpf::topology {

status assembler::points(node_source &nodes, std::span<const int32_t> node_ids) {
    begin_feature();
    if (node_ids.empty()) return status::damaged("the feature has no node");
    // The type follows the count of ids, so {5, 5} is a multipoint though it names one node twice.
    // The layout given here is provisional: each node below sets it again.
    geometry_.reset(node_ids.size() == 1 ? VPF_GEOMETRY_POINT : VPF_GEOMETRY_MULTIPOINT, 2, false);
    node_record node;
    for (int32_t id : node_ids) {
        if (status s = check_id(id, nodes.node_count(), "node", "node", "the feature"); !s)
            return s;
        if (status s = nodes.node(id, node); !s) return s;
        const coordinate_list &list = node.coordinate;
        if (status s = check_coordinates(list, "node", id); !s) return s;
        // position(0) below reads without a check of its own, so a node with no position has to be
        // refused here.
        if (list.position_count() != 1)
            return status::damaged(primitive_name("node", id) + " has " +
                                   std::to_string(list.position_count()) + " positions, not one");
        if (status s = note_dimensions(list, "node", id); !s) return s;
        geometry_.set_layout(dimensions_, all_float_);
        geometry_.add_position(list.position(0));
        geometry_.end_run();
    }
    return {};
}

// A repeated position of the shape line is given once.
status assembler::text(text_source &texts, int32_t text_id) {
    begin_feature();
    // Cleared before the checks, so a text that is refused does not leave the string of the text
    // before it.
    text_string_.clear();
    if (status s = check_id(text_id, texts.text_count(), "text", "text", "the feature"); !s)
        return s;
    text_record record;
    if (status s = texts.text(text_id, record); !s) return s;
    const coordinate_list &list = record.shape_line;
    if (status s = check_coordinates(list, "text", text_id); !s) return s;
    if (list.position_count() == 0)
        return status::damaged(primitive_name("text", text_id) + " has no shape line");
    if (status s = note_dimensions(list, "text", text_id); !s) return s;
    geometry_.reset(VPF_GEOMETRY_LINESTRING, dimensions_, all_float_);
    const size_t dims = size_t(dimensions_);
    for (int32_t i = 0; i < list.position_count(); ++i) {
        const double *p = list.position(i);
        // Compares with the position just before it in the list, not with all those kept: A A B A
        // gives A B A. Equality is exact, number by number.
        if (i > 0 && std::equal(p, p + dims, list.position(i - 1))) continue;
        geometry_.add_position(p);
    }
    // A shape line whose positions are all the same is down to one position here, as is one that
    // held a single position; both become a point.
    if (geometry_.position_count() == 1) geometry_.set_type(VPF_GEOMETRY_POINT);
    geometry_.end_run();
    // The record's view is borrowed from the source and lasts until its next call, so the string
    // is copied.
    text_string_.assign(record.string);
    return {};
}

}  // namespace vpf::topology
