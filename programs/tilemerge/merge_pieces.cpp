/*
 * Joins the pieces of one feature through GEOS, by union for polygons and by line merging for
 * lines. Both ways run the same course: check the pieces, gather them into one GEOS collection,
 * join, copy the outcome into the result buffer, and lend a view of it. The context and that
 * buffer live in the merger's state and are reused, so a merge of either kind overwrites what the
 * previous one lent out. The caller's geometry is assigned only on success; failures come back as
 * a status and a reason.
 */
#include "tilemerge/merge_pieces.h"

#include <new>
#include <vector>

#include "tilemerge/geometry_buffer.h"
#include "tilemerge/geos_context.h"

namespace tilemerge {

namespace {

using geometry = geos_context::geometry;

bool is_polygonal(vpf_geometry_type t) {
    return t == VPF_GEOMETRY_POLYGON || t == VPF_GEOMETRY_MULTIPOLYGON;
}
bool is_linear(vpf_geometry_type t) {
    return t == VPF_GEOMETRY_LINESTRING || t == VPF_GEOMETRY_MULTILINESTRING;
}

merge_result bad(std::string reason) { return {merge_status::bad_pieces, std::move(reason)}; }

// Stops at the first piece that fails, counting from 1 in the message. It must come before any
// conversion, which relies on the counts it verifies.
merge_result check_pieces(std::span<const vpf_geometry> pieces, bool (*kind)(vpf_geometry_type)) {
    if (pieces.empty()) return bad("no pieces");
    for (size_t n = 0; n < pieces.size(); ++n) {
        const std::string piece = "piece " + std::to_string(n + 1) + ": ";
        if (!kind(pieces[n].type)) return bad(piece + "of another kind than the first");
        if (const std::string wrong = check_parts(pieces[n]); !wrong.empty())
            return bad(piece + wrong);
    }
    return {};
}

// Starts at 2, so one 3-D piece among 2-D ones makes the result 3-D.
int32_t widest(std::span<const vpf_geometry> pieces) {
    int32_t dimensions = 2;
    for (const vpf_geometry &p : pieces) dimensions = std::max(dimensions, p.dimensions);
    return dimensions;
}

bool all_float(std::span<const vpf_geometry> pieces) {
    for (const vpf_geometry &p : pieces)
        if (!p.stored_as_float) return false;
    return true;
}

}  // namespace

struct merger::state {
    geos_context geos;
    geometry_buffer result;

    merge_result geos_failure(const char *doing) {
        // Taking the message also empties it, so the next merge starts without this one's error.
        std::string message = geos.take_error();
        return {merge_status::geos_failed,
                std::string(doing) + (message.empty() ? "" : ": " + message)};
    }

    // The pieces as one GEOS collection of their parts; null when GEOS
    // refused a piece.
    geometry collected(std::span<const vpf_geometry> pieces, int type) {
        GEOSContextHandle_t h = geos.handle();
        std::vector<GEOSGeometry *> parts;
        bool refused = false;
        for (const vpf_geometry &piece : pieces) {
            geometry g = geos.to_geos(piece);
            if (!g) {
                refused = true;
                break;
            }
            const int count = GEOSGetNumGeometries_r(h, g.get());
            // The parts are cloned because g owns them and is destroyed at the end of each turn,
            // while the new collection needs parts of its own.
            for (int n = 0; n < count; ++n)
                parts.push_back(GEOSGeom_clone_r(h, GEOSGetGeometryN_r(h, g.get(), n)));
        }
        if (refused) {
            // No collection has taken the clones yet, so they are destroyed here.
            for (GEOSGeometry *part : parts) GEOSGeom_destroy_r(h, part);
            return geos.own(nullptr);
        }
        return geos.own(GEOSGeom_createCollection_r(h, type, parts.data(), unsigned(parts.size())));
    }

    // Each piece snapped onto the ones before it.
    geometry snapped(std::span<const vpf_geometry> pieces, double tolerance) {
        GEOSContextHandle_t h = geos.handle();
        geometry so_far = geos.to_geos(pieces[0]);
        // The first piece stays as it is and fixes the line the others move to, so the order of
        // the pieces can affect the result. Each turn wraps the previous collection in a new one:
        // three pieces give ((1, 2), 3), which the union accepts nested.
        for (size_t n = 1; so_far && n < pieces.size(); ++n) {
            geometry piece = geos.to_geos(pieces[n]);
            if (!piece) return geos.own(nullptr);
            geometry snapped_piece = geos.own(GEOSSnap_r(h, piece.get(), so_far.get(), tolerance));
            if (!snapped_piece) return geos.own(nullptr);
            // Both are released because the new collection takes ownership; keeping them in their
            // holders would destroy them twice.
            GEOSGeometry *both[] = {so_far.release(), snapped_piece.release()};
            so_far = geos.own(GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, both, 2));
        }
        return so_far;
    }

    geometry polygon_union(std::span<const vpf_geometry> pieces, const merge_options &options) {
        GEOSContextHandle_t h = geos.handle();
        geometry all = options.snap_tolerance > 0 ? snapped(pieces, options.snap_tolerance)
                                                  : collected(pieces, GEOS_GEOMETRYCOLLECTION);
        if (!all) return all;
        geometry whole = geos.own(GEOSUnaryUnion_r(h, all.get()));
        if (!whole) {
            // Pieces that are not valid themselves: made valid first.
            geos.take_error();
            // The failed union's message was dropped first, so that a success here leaves none
            // behind and a second failure reports its own.
            geometry valid = geos.own(GEOSMakeValid_r(h, all.get()));
            if (valid) whole = geos.own(GEOSUnaryUnion_r(h, valid.get()));
        }
        // The repair may return a collection with lines or points beside the polygons;
        // polygons_from_geos later picks out the polygons.
        if (whole && GEOSisValid_r(h, whole.get()) != 1)
            whole = geos.own(GEOSMakeValid_r(h, whole.get()));
        return whole;
    }
};

merger::merger() : state_(std::make_unique<state>()) {}
merger::~merger() = default;

merge_result merger::merge(std::span<const vpf_geometry> pieces, vpf_geometry &merged,
                           const merge_options &options) {
    // An empty span has no type to look at and goes to merge_polygons, whose check answers "no
    // pieces".
    if (!pieces.empty() && is_linear(pieces[0].type)) return merge_lines(pieces, merged);
    return merge_polygons(pieces, merged, options);
}

merge_result merger::merge_polygons(std::span<const vpf_geometry> pieces, vpf_geometry &merged,
                                    const merge_options &options) {
    try {
        if (merge_result r = check_pieces(pieces, is_polygonal); !r.ok()) return r;
        state &s = *state_;
        geometry whole = s.polygon_union(pieces, options);
        if (!whole) return s.geos_failure("the union of the pieces");
        if (!s.geos.polygons_from_geos(whole.get(), widest(pieces), s.result))
            return {merge_status::geos_failed, "the union of the pieces holds no polygon"};
        // Float pieces are not enough: a union can create crossing points that no float holds
        // exactly, so the result's values are tested too.
        s.result.set_stored_as_float(all_float(pieces) && s.result.values_are_floats());
        merged = s.result.view();
        return {};
    } catch (const std::bad_alloc &) {
        return {merge_status::geos_failed, "out of memory"};
    }
}

merge_result merger::merge_lines(std::span<const vpf_geometry> pieces, vpf_geometry &merged) {
    try {
        if (merge_result r = check_pieces(pieces, is_linear); !r.ok()) return r;
        state &s = *state_;
        GEOSContextHandle_t h = s.geos.handle();
        geometry all = s.collected(pieces, GEOS_MULTILINESTRING);
        if (!all) return s.geos_failure("the lines of the pieces");
        // Joined where the directions agree, then where a piece must be
        // turned round to meet the next.
        geometry joined = s.geos.own(GEOSLineMergeDirected_r(h, all.get()));
        // The second pass ignores direction and runs only if several lines remain. Lines A to B
        // and B to C are joined by the first pass; A to B and C to B meet at B head to head and
        // need the second.
        if (joined && GEOSGetNumGeometries_r(h, joined.get()) > 1)
            joined = s.geos.own(GEOSLineMerge_r(h, joined.get()));
        if (!joined) return s.geos_failure("joining the lines");
        if (!s.geos.lines_from_geos(joined.get(), widest(pieces), s.result))
            return {merge_status::geos_failed, "the joined lines hold no line"};
        // Set before the view is taken, because the view copies the flag.
        s.result.set_stored_as_float(all_float(pieces) && s.result.values_are_floats());
        merged = s.result.view();
        return {};
    } catch (const std::bad_alloc &) {
        return {merge_status::geos_failed, "out of memory"};
    }
}

}  // namespace tilemerge
