// GEOS through its reentrant C interface: one context per merger (and so
// per thread), whose messages are kept as text rather than printed, and
// geometries converted to and from vpf_geometry.
#pragma once

#include <geos_c.h>

#include <memory>
#include <string>

#include "tilemerge/geometry_buffer.h"
#include "vpfgeometry.h"

namespace tilemerge {

class geos_context {
public:
    geos_context();
    ~geos_context();
    geos_context(const geos_context &) = delete;
    geos_context &operator=(const geos_context &) = delete;

    GEOSContextHandle_t handle() const { return handle_; }
    // GEOS's last error message, "" when none since the last take.
    std::string take_error();

    struct destroyer {
        GEOSContextHandle_t handle;
        void operator()(GEOSGeometry *g) const { GEOSGeom_destroy_r(handle, g); }
    };
    using geometry = std::unique_ptr<GEOSGeometry, destroyer>;
    geometry own(GEOSGeometry *g) const { return geometry(g, destroyer{handle_}); }

    // A GEOS geometry of a vpf_geometry whose parts add up (see
    // check_parts); null when GEOS refused it.
    geometry to_geos(const vpf_geometry &g) const;

    // The polygons of a GEOS geometry (the polygonal parts of a
    // collection) into out, outer rings anticlockwise and holes clockwise;
    // false when it holds none.
    bool polygons_from_geos(const GEOSGeometry *g, int32_t dimensions, geometry_buffer &out) const;
    // The lines of a GEOS geometry into out.
    bool lines_from_geos(const GEOSGeometry *g, int32_t dimensions, geometry_buffer &out) const;

private:
    static void keep_message(const char *message, void *context);

    GEOSContextHandle_t handle_;
    std::string error_;
};

// Whether a geometry's runs cover its positions and its polygons' rings
// its runs; "" when they do, else what is wrong.
std::string check_parts(const vpf_geometry &g);

}  // namespace tilemerge
