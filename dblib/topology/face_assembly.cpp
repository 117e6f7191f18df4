// Faces as polygons.  A face's rings are its RNG rows from its RING_PTR
// on, while they name the face.  The walks keep the face on their right,
// so the loops they close clockwise are outer rings and those closed
// anticlockwise are holes, whichever ring they came from; each is given
// the other way round as it goes out (outer rings anticlockwise, holes
// clockwise).  A face whose outer ring touches itself, so that it is
// more than one loop, gives each hole to the smallest outer ring that
// holds it.
#include <cmath>
#include <string>

#include "assembler.h"
#include "coordinate_checks.h"

namespace vpf::topology {

namespace {

// Whether the point lies inside the closed loop, by the crossings of a ray
// towards +x.
bool inside_loop(const loop_splitter &loops, int32_t loop, const double *point) {
    bool inside = false;
    const int32_t size = loops.loop_size(loop);
    for (int32_t i = 0; i + 1 < size; ++i) {
        const double *a = loops.loop_position(loop, i);
        const double *b = loops.loop_position(loop, i + 1);
        if ((a[1] > point[1]) == (b[1] > point[1])) continue;
        const double x = a[0] + (point[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
        if (point[0] < x) inside = !inside;
    }
    return inside;
}

std::string face_name(int32_t face_id) { return "face " + std::to_string(face_id); }

}  // namespace

status assembler::faces(edge_source &edges, face_source &faces, std::span<const int32_t> face_ids) {
    begin_feature();
    geometry_.reset(VPF_GEOMETRY_MULTIPOLYGON, 2, false);
    for (int32_t face_id : face_ids) {
        if (face_id == universe_face) continue;
        if (status s = face(edges, faces, face_id); !s) return s;
    }
    if (geometry_.polygon_count() == 0)
        return status::damaged(face_ids.empty() ? "the feature has no face"
                                                : "the feature has no face but the universe face");
    geometry_.set_layout(dimensions_, all_float_);
    if (geometry_.polygon_count() == 1) geometry_.set_type(VPF_GEOMETRY_POLYGON);
    return {};
}

status assembler::face(edge_source &edges, face_source &faces, int32_t face_id) {
    if (status s = check_id(face_id, faces.face_count(), "face", "face", "the feature"); !s)
        return s;
    face_record record;
    if (status s = faces.face(face_id, record); !s) return s;
    if (record.ring_ptr == 0) return status::damaged(face_name(face_id) + " has no ring");
    const int32_t ring_count = faces.ring_count();
    if (status s = check_id(record.ring_ptr, ring_count, "ring", "ring", face_name(face_id)); !s)
        return s;
    loops_.reset();
    walked_.clear();
    ring_record ring;
    for (int32_t r = record.ring_ptr; r <= ring_count; ++r) {
        if (status s = faces.ring(r, ring); !s) return s;
        if (ring.face_id != face_id) {
            if (r == record.ring_ptr)
                return status::damaged(face_name(face_id) + "'s first ring " + std::to_string(r) +
                                       " belongs to face " + std::to_string(ring.face_id));
            break;
        }
        if (status s = walk(edges, face_id, ring.start_edge, r); !s) return s;
    }
    return emit_polygons(face_id);
}

status assembler::emit_polygons(int32_t face_id) {
    shells_.clear();
    holes_.clear();
    for (int32_t loop = 0; loop < loops_.loop_count(); ++loop)
        (loops_.loop_area(loop) < 0 ? shells_ : holes_).push_back(loop);
    if (shells_.empty())
        return status::damaged(face_name(face_id) + " has no outer ring round an area");
    hole_shell_.assign(holes_.size(), 0);
    if (shells_.size() > 1) {
        for (size_t h = 0; h < holes_.size(); ++h) {
            const double *point = loops_.loop_position(holes_[h], 0);
            int32_t best = -1;
            for (size_t s = 0; s < shells_.size(); ++s) {
                if (!inside_loop(loops_, shells_[s], point)) continue;
                if (best < 0 || std::fabs(loops_.loop_area(shells_[s])) <
                                    std::fabs(loops_.loop_area(shells_[size_t(best)])))
                    best = int32_t(s);
            }
            if (best < 0)
                return status::damaged("a hole of " + face_name(face_id) +
                                       " lies outside its outer rings");
            hole_shell_[h] = best;
        }
    }
    geometry_.set_layout(dimensions_, all_float_);
    const auto put_reversed = [this](int32_t loop) {
        for (int32_t i = loops_.loop_size(loop); i-- > 0;)
            geometry_.add_position(loops_.loop_position(loop, i));
        geometry_.end_run();
    };
    for (size_t s = 0; s < shells_.size(); ++s) {
        put_reversed(shells_[s]);
        for (size_t h = 0; h < holes_.size(); ++h)
            if (hole_shell_[h] == int32_t(s)) put_reversed(holes_[h]);
        geometry_.end_polygon();
    }
    return {};
}

}  // namespace vpf::topology
