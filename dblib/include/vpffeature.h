/*
 * vpffeature.h - the features of a feature class with their geometry,
 * assembled from the coverage's primitives (vpfdb.h, vpfgeometry.h).
 *
 * A cursor goes through a class's feature table in row order.  Each
 * feature gives its id, its tile, its feature-table row (the attributes,
 * read with the handle's typed access, vpfhandle.h) and its geometry:
 *   - point classes (END, CND): a Point, or a MultiPoint of several nodes;
 *   - line classes (EDG): a LineString where the edges chain end to start,
 *     else a MultiLineString;
 *   - area classes (FAC, RNG, EDG): a Polygon with its holes, or a
 *     MultiPolygon; the universe face 1 belongs to no feature;
 *   - text classes (TXT): the shape line as a LineString, or a Point for
 *     one position, with the string.
 * A feature's primitives are named by the feature table's key column, or
 * by the rows of the class's join table, each in the tile its join row
 * names (else the feature's TILE_ID).  A line or point feature may have
 * primitives in several tiles, and its edges chain across the tile line;
 * an area's faces and a text lie in one tile (a polygon cut at a tile
 * line is one feature a tile).  Complex classes are not assembled:
 * vpfdb_features_open refuses them.
 *
 * Selection: a bounding box (tiles whose TILEREF extent lies outside it
 * are passed over; a feature is selected when its geometry's box meets
 * it) and attribute equalities, all of which must hold.
 *
 * A feature that cannot be assembled (a missing tile, a damaged primitive
 * table, a ring that does not close) is listed as damage with its class,
 * id and reason, and skipped: the cursor goes on.  Memory is bounded by
 * the feature being assembled and the class's join table; primitive rows
 * are read one at a time.
 *
 * Ownership: a feature and everything it points at (its row, its
 * geometry, its text) are borrowed from the cursor until the next
 * vpfdb_features_next or vpfdb_features_close.  The cursor uses its vpfdb
 * object, which must stay open and is used by one thread at a time.
 *
 * This header compiles as C and as C++.
 */
#ifndef VPFFEATURE_H
#define VPFFEATURE_H

#include <stdint.h>

#include "vpfdb.h"
#include "vpfgeometry.h"

#ifdef __cplusplus
extern "C" {
#endif

/* An attribute equality: the column NAME (without regard to case) equal
 * to VALUE, read as the column's type: an integer for I and S, a number
 * for F and R, a text for T and D (trailing blanks ignored on both
 * sides). */
typedef struct vpfdb_condition {
    const char *name;
    const char *value;
} vpfdb_condition;

/* Zero-initialise, then set what is wanted.  first_row and row_count
 * limit the walk to rows first_row to first_row + row_count - 1 of the
 * feature table (0 and 0: every row), so that parts of one class may be
 * walked by several cursors at once, each row by one of them. */
typedef struct vpfdb_selection {
    int has_bbox;
    vpfdb_extent bbox;
    const vpfdb_condition *conditions;
    int32_t condition_count;
    int32_t first_row;
    int32_t row_count;
} vpfdb_selection;

typedef struct vpfdb_feature {
    int32_t id;                 /* the feature table's ID */
    int32_t row;                /* its row of the feature table */
    int32_t tile_id;            /* the tile of its (first) primitive; 0 untiled */
    const vpfdb_tile *tile;     /* NULL in an untiled coverage */
    const vpfh_row *attributes; /* the feature table's row */
    vpf_geometry geometry;
    const char *text; /* a text feature's STRING, NUL-terminated; NULL for others */
    int32_t text_length;
} vpfdb_feature;

typedef struct vpfdb_feature_damage {
    const char *class_name;
    int32_t id; /* the feature's id; 0 for damage of the class's join table */
    const char *reason;
} vpfdb_feature_damage;

typedef struct vpfdb_features vpfdb_features;

/* A cursor over feature_class's features that selection selects (NULL:
 * all).  On failure *cursor is NULL and vpfdb_error_message(db) says why:
 * VPFDB_BAD_ARGUMENT for a complex class, a condition on a column the
 * class does not have (the message lists those it has) or a value that is
 * not of the column's type; VPFDB_NOT_FOUND and others when the feature
 * table or join table cannot be opened. */
VPFDB_API vpfdb_status vpfdb_features_open(vpfdb *db, const vpfdb_feature_class *feature_class,
                                           const vpfdb_selection *selection,
                                           vpfdb_features **cursor);

/* The next feature selected: VPFDB_OK with *feature set, or VPFDB_OK with
 * *feature NULL after the last.  Damaged features are skipped (see
 * vpfdb_features_damage_*); a failure status only for no memory. */
VPFDB_API vpfdb_status vpfdb_features_next(vpfdb_features *cursor, const vpfdb_feature **feature);

/* The feature table's handle, for its columns (vpfh_column); the cursor's. */
VPFDB_API vpfh_table *vpfdb_features_table(const vpfdb_features *cursor);

/* The damage met so far, in the order met; it lives until the close. */
VPFDB_API int32_t vpfdb_features_damage_count(const vpfdb_features *cursor);
VPFDB_API const vpfdb_feature_damage *vpfdb_features_damage_at(const vpfdb_features *cursor,
                                                               int32_t i);

/* NULL is accepted. */
VPFDB_API void vpfdb_features_close(vpfdb_features *cursor);

#ifdef __cplusplus
}
#endif

#endif /* VPFFEATURE_H */
