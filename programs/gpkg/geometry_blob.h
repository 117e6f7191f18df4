// A feature's geometry as a GeoPackage stores it: the binary header (magic
// "GP", version 0, flags with the envelope kind, the empty flag and the
// byte order, the srs_id, the envelope) followed by the geometry in ISO
// well-known binary, z types as 1000 + the type, everything in the
// machine's byte order.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "gpkg/result.h"
#include "vpfgeometry.h"

namespace gpkg {

// A geometry column's declared type: one of the six, or GEOMETRY, which
// holds any of them.  The values are the WKB codes (GEOMETRY 0).
enum class column_geometry : int {
    geometry = 0,
    point = 1,
    linestring = 2,
    polygon = 3,
    multipoint = 4,
    multilinestring = 5,
    multipolygon = 6
};

// "POINT", ..., "MULTIPOLYGON", "GEOMETRY": the name in
// gpkg_geometry_columns and the feature table's column type.
std::string_view type_name(column_geometry type);

// The bounds of a geometry's positions; positions with an axis that is not
// a finite number are left out.  empty when no position counts.
struct envelope {
    double min_x = 0, max_x = 0, min_y = 0, max_y = 0, min_z = 0, max_z = 0;
    bool has_z = false;
    bool empty = true;
};

// Whether the geometry's parts add up: runs covering the positions, rings
// of polygons covering the runs, rings closed, points of one position.
result check_geometry(const vpf_geometry &geometry);

envelope envelope_of(const vpf_geometry &geometry);

// The type a geometry is written as in a column of the declared type: its
// own, or (a point, line or polygon in a column of its multi type) the
// multi type, holding it as its one part.  Failure for a type the column
// cannot hold.
result written_type(vpf_geometry_type type, column_geometry declared, vpf_geometry_type &written);

// Appends the GeoPackage binary geometry of a checked geometry (not
// VPF_GEOMETRY_NONE, which is SQL NULL) as a value of a column of the
// declared type.  A geometry without positions is written as an empty
// geometry of its type (the empty flag, no envelope).  Sets *bounds.
result append_blob(std::vector<unsigned char> &out, const vpf_geometry &geometry,
                   column_geometry declared, int32_t srs_id, envelope &bounds);

}  // namespace gpkg
