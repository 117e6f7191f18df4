// Features' geometry assembled from the primitives of one tile: faces
// from their rings walked round the edges, lines from their edges chained
// end to start, points from nodes, texts from their shape lines.  Each
// call leaves the geometry in the assembler's buffer, borrowed until the
// next call, or reports damage with its reason; the buffers and scratch
// room are kept from feature to feature.
//
// The room a call takes is bounded by the feature it assembles: a face's
// rings, a line's edges, a text's positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry_buffer.h"
#include "loop_splitter.h"
#include "primitives.h"
#include "vpfgeometry.h"

namespace vpf::topology {

// Face 1 of every face table lies outside everything.
inline constexpr int32_t universe_face = 1;

class assembler {
public:
    // The faces as one Polygon, or a MultiPolygon of several, each outer
    // ring anticlockwise with its holes clockwise after it.  The universe
    // face adds nothing.
    status faces(edge_source &edges, face_source &faces, std::span<const int32_t> face_ids);
    // The edges as one LineString where they chain end to start, else a
    // MultiLineString of the chains.
    status lines(edge_source &edges, std::span<const int32_t> edge_ids);
    // A Point, or a MultiPoint of several nodes.
    status points(node_source &nodes, std::span<const int32_t> node_ids);
    // The shape line as a LineString, or a Point for one position; the
    // string in text_string().
    status text(text_source &texts, int32_t text_id);

    vpf_geometry geometry() const { return geometry_.view(); }
    const std::string &text_string() const { return text_string_; }

private:
    // The axes and storage of the feature's primitives, which must agree.
    void begin_feature();
    status note_dimensions(const coordinate_list &list, const char *kind, int32_t id);

    status face(edge_source &edges, face_source &faces, int32_t face_id);
    status walk(edge_source &edges, int32_t face_id, primitive_key start_edge, int32_t ring_number);
    status emit_polygons(int32_t face_id);

    struct piece {
        size_t start;  // offset of its first value in piece_coords_
        int32_t count;
        int32_t edge_id;
    };
    status read_pieces(edge_source &edges, std::span<const int32_t> edge_ids);
    void chain_pieces();

    int32_t dimensions_ = 0;
    bool all_float_ = true;
    geometry_buffer geometry_;
    loop_splitter loops_;
    edge_record edge_;
    std::vector<int32_t> shells_, holes_, hole_shell_;
    // The sides of edges the face's walks took, each with its ring.
    std::unordered_map<uint64_t, int32_t> walked_;
    std::vector<double> piece_coords_;
    std::vector<piece> pieces_;
    std::vector<int32_t> chain_;
    std::string text_string_;
};

}  // namespace vpf::topology
