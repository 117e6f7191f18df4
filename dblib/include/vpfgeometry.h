/*
 * vpfgeometry.h - the geometry of one assembled VPF feature.
 *
 * A feature's geometry is a flat list of positions cut into runs: each
 * point is a run of one position, a line a run of its positions, a polygon
 * ring a closed run whose last position repeats its first.  Polygons group
 * consecutive rings: the first ring of a polygon is its outer ring, the
 * others are its holes.  Outer rings run counterclockwise and holes
 * clockwise (RFC 7946), whatever the order the edges were walked in.
 *
 * Coordinates are doubles, dimensions of them a position.  A geometry
 * whose coordinates were stored as 32-bit floats ('C', 'Z') says so in
 * stored_as_float: its values are floats widened exactly, and writers show
 * them in the shortest form that reads back as the same float.
 *
 * Everything a vpf_geometry points at is borrowed from whoever assembled
 * it, valid until that object's next call.  This header compiles as C and
 * as C++.
 */
#ifndef VPFGEOMETRY_H
#define VPFGEOMETRY_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum vpf_geometry_type {
    VPF_GEOMETRY_NONE = 0, /* no geometry: written as JSON null, SQL NULL */
    VPF_GEOMETRY_POINT = 1,
    VPF_GEOMETRY_LINESTRING = 2,
    VPF_GEOMETRY_POLYGON = 3,
    VPF_GEOMETRY_MULTIPOINT = 4,
    VPF_GEOMETRY_MULTILINESTRING = 5,
    VPF_GEOMETRY_MULTIPOLYGON = 6
} vpf_geometry_type; /* the values are the WKB type codes */

typedef struct vpf_geometry {
    vpf_geometry_type type;
    int32_t dimensions;      /* 2 or 3 */
    int32_t stored_as_float; /* 1: the values are floats widened */
    const double *coords;    /* position_count * dimensions values */
    int32_t position_count;
    const int32_t *run_sizes; /* positions in each run */
    int32_t run_count;
    /* Polygons: the number of rings of each polygon, polygon_count of them
     * (1 for a POLYGON); NULL and 0 for the other types. */
    const int32_t *polygon_rings;
    int32_t polygon_count;
} vpf_geometry;

#ifdef __cplusplus
}
#endif

#endif /* VPFGEOMETRY_H */
