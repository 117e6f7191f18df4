// Prints each face fixture, one JSON object a line: its name, and for each
// tile the edges as GeoJSON LineStrings and every face but the universe as
// assembled, or the damage reported for it.  check_polygonize.py compares
// them with Shapely's polygonization of the same edges.
#include <cstdint>
#include <string>
#include <vector>

#include "assembler.h"
#include "dump/geometry_json.h"
#include "dump/output_sink.h"
#include "dump/text_encoding.h"
#include "topology_fixtures.h"

namespace {

// Writes a member of the tile's object, without the braces or the comma after it, which main
// supplies. The edges keep their table order, so element 0 of the array is edge 1.
void write_edges(dump::output &out, const vpf::topology::memory_edges &edges) {
    out.text("\"edges\":[");
    for (size_t i = 0; i < edges.rows.size(); ++i) {
        const auto &coords = edges.rows[i].coordinates;
        const int32_t count = int32_t(coords.values.size() / size_t(coords.dimensions));
        // The geometry only points at this count and at the edge's own values, so it must be
        // written before this pass of the loop ends.
        const int32_t runs[1] = {count};
        vpf_geometry line{};
        line.type = VPF_GEOMETRY_LINESTRING;
        line.dimensions = coords.dimensions;
        line.coords = coords.values.data();
        line.position_count = count;
        line.run_sizes = runs;
        line.run_count = 1;
        if (i > 0) out.character(',');
        dump::write_geometry_json(out, line);
    }
    out.character(']');
}

void write_faces(dump::output &out, const topology_test::tile_plan &tile,
                 vpf::topology::memory_edges &edges, vpf::topology::memory_faces &faces) {
    vpf::topology::assembler assembler;
    out.text("\"faces\":{");
    // Face 1 is the universe, and face numbers start at 1, so face_count is itself the last face.
    for (int32_t face = 2; face <= tile.face_count; ++face) {
        if (face > 2) out.character(',');
        out.text("\"" + std::to_string(face) + "\":");
        const int32_t ids[1] = {face};
        // A refused face does not end the dump: its reason is written as the face's value, and the
        // line stays whole JSON.
        if (const vpf::topology::status s = assembler.faces(edges, faces, ids); s) {
            dump::write_geometry_json(out, assembler.geometry());
        } else {
            out.text("{\"damage\":");
            dump::json_string(out, s.reason());
            out.character('}');
        }
    }
    out.character('}');
}

}  // namespace

int main() {
    dump::output out;
    for (const topology_test::fixture &fixture : topology_test::face_fixtures()) {
        // The name goes in unescaped, so a fixture's name must hold no quote or backslash.
        out.text("{\"name\":\"" + fixture.name + "\",\"tiles\":[");
        for (size_t t = 0; t < fixture.tiles.size(); ++t) {
            const topology_test::tile_plan &tile = fixture.tiles[t];
            auto edges = topology_test::build_edges(tile);
            auto faces = topology_test::build_faces(tile);
            if (t > 0) out.character(',');
            out.character('{');
            write_edges(out, edges);
            out.character(',');
            write_faces(out, tile, edges, faces);
            out.character('}');
        }
        out.text("]}\n");
    }
    // The sync comes before failed() is asked, so that a failure it meets still makes the exit
    // code 1.
    out.sync();
    return out.failed() ? 1 : 0;
}
