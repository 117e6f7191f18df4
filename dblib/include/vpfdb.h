/*
 * vpfdb.h - a VPF database as a tree: database, libraries, coverages,
 * tiles and feature classes, read through the table handle (vpfhandle.h).
 *
 * A VPF database is a directory holding the database header table (DHT)
 * and the library attribute table (LAT).  Each library is a subdirectory
 * named by a row of LAT; it holds its header (LHT), its coverages (CAT),
 * its geographic reference (GRT), optionally its data quality (DQT) and its
 * lineage (LINEAGE.DOC), and one subdirectory per coverage.  A tiled
 * library names its tiles in the reference coverage TILEREF: TILEREF.AFT
 * gives each tile's id, name and face, FBR the face's bounding rectangle.
 * A coverage holds its feature class schema (FCS), optionally the feature
 * class attribute table (FCA), feature tables (.PFT .LFT .AFT .TFT .CFT),
 * join tables (.PJT .LJT .AJT .TJT .CJT), value description tables
 * (INT.VDT, CHAR.VDT) and its primitive tables (END CND EDG FAC RNG TXT,
 * EBR FBR), the last in one subdirectory per tile when the coverage is
 * tiled.
 *
 * Names.  Every name is matched by listing the directory, without regard
 * to case, with an ISO 9660 version suffix (";1") and a trailing '.'
 * ignored: "edg", "EDG" and "EDG.;1" are the same table.
 *
 * Names are input, not paths.  The names of libraries, coverages, tiles
 * and tables come from the files.  Each is taken as one component (a
 * tile's name as components separated by '\' or '/'); a component that is
 * empty, ".", "..", or that holds a '/', a '\' or a control character is
 * refused, and its library, coverage or tile is damaged.  Nothing is opened
 * outside the directory the caller named: directories are opened one
 * component at a time without following a symbolic link, and tables with
 * the handle's VPFH_BENEATH.
 *
 * Errors are values.  vpfdb_open fails only when the path cannot be opened
 * or is none of a database, a library or a coverage.  Whatever else is
 * wrong (a missing library, table or tile directory, a row that does not
 * decode, a name refused, relations in a circle) is listed as damage
 * (vpfdb_damage_*), and the rest of the tree stays usable.  An item whose
 * own tables could not be read has usable 0.
 *
 * Ownership and lifetimes.  Everything a call returns (the structures and
 * their texts) is borrowed from the vpfdb object and lives until
 * vpfdb_close, unless said otherwise.  Texts are NUL-terminated, trailing
 * blanks removed, as stored (ISO 8859-1 in the products); an item a product
 * leaves out is NULL.  A vpfh_table * that vpfdb_open_table gives is the
 * caller's, to close with vpfh_close; it does not depend on the vpfdb
 * object and may outlive it.
 *
 * Threads.  One vpfdb object is used by one thread at a time (its last
 * error is kept in it).  Different objects may be used on different
 * threads at the same time without a lock, and so may the tables opened.
 *
 * This header compiles as C and as C++.
 */
#ifndef VPFDB_H
#define VPFDB_H

#include <stdint.h>

#include "vpfhandle.h"

#if defined(__GNUC__) || defined(__clang__)
#define VPFDB_API __attribute__((visibility("default")))
#else
#define VPFDB_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef enum vpfdb_status {
    VPFDB_OK = 0,
    VPFDB_NOT_FOUND = 1,     /* the path, directory or table is not there */
    VPFDB_NOT_VPF = 2,       /* a directory that is no database, library or coverage */
    VPFDB_REFUSED = 3,       /* a name that is no single component, or leads out of the tree */
    VPFDB_TABLE_FAILED = 4,  /* the table handle failed: see vpfdb_error_message */
    VPFDB_NO_MEMORY = 5,     /* an allocation failed */
    VPFDB_BAD_ARGUMENT = 6,  /* a NULL pointer, an index out of range */
    VPFDB_SYSTEM_FAILED = 7, /* the system refused a directory for another reason */
    VPFDB_DAMAGED = 8        /* a table read but not as the format says */
} vpfdb_status;

/* A short fixed text for a status ("not found", ...). */
VPFDB_API const char *vpfdb_status_text(vpfdb_status status);

/* What the path given to vpfdb_open is, told by the tables in it. */
typedef enum vpfdb_kind {
    VPFDB_DATABASE = 1, /* DHT and LAT */
    VPFDB_LIBRARY = 2,  /* LHT or CAT */
    VPFDB_COVERAGE = 3  /* FCS */
} vpfdb_kind;

/* A bounding rectangle, in the library's coordinates. */
typedef struct vpfdb_extent {
    double xmin, ymin, xmax, ymax;
} vpfdb_extent;

/* One row of a header table, every column as text: numbers in the shortest
 * form that reads back the same (several separated by blanks), texts and
 * dates without their trailing blanks, key triplets as ROW/TILE/EXTERNAL
 * ('-' for an absent id), coordinates as "N positions"; a null value is
 * NULL. */
typedef struct vpfdb_field {
    const char *name;
    char type; /* the column's type letter */
    const char *text;
} vpfdb_field;

typedef struct vpfdb_record {
    const vpfdb_field *fields;
    int32_t field_count;
} vpfdb_record;

/* The text of the field named name (compared without regard to case), or
 * NULL when the record has no such field or its value is null.  record may
 * be NULL. */
VPFDB_API const char *vpfdb_field_text(const vpfdb_record *record, const char *name);

/* ------------------------------------------------------------------------
 * The tree.
 * ---------------------------------------------------------------------- */

typedef struct vpfdb vpfdb;
typedef struct vpfdb_library vpfdb_library;
typedef struct vpfdb_coverage vpfdb_coverage;

/* A tile of a tiled library, from TILEREF.AFT. */
typedef struct vpfdb_tile {
    int32_t id;       /* TILEREF.AFT's ID, which feature tables' TILE_ID name */
    const char *name; /* TILE_NAME as stored: "E\J\2" */
    /* The name's components joined by '/' ("E/J/2"), each matched on disc
     * in any of its forms; NULL when the name was refused. */
    const char *path;
    int32_t face_id;     /* FAC_ID; 0 when none */
    int has_extent;      /* 1 when FBR gave the face's rectangle */
    vpfdb_extent extent; /* valid when has_extent */
} vpfdb_tile;

/* A column of a feature table. */
typedef struct vpfdb_attribute {
    const char *name;
    char type;               /* T I S F R D C Z B Y K X */
    int32_t count;           /* element count; -1 variable */
    const char *description; /* NULL when none */
    const char *value_table; /* the VDT its header names ("INT.VDT"); NULL when none */
} vpfdb_attribute;

/* One row of FCS: a relation from TABLE1's column KEY1 to TABLE2's column
 * KEY2, read by position (the columns are named TABLE1_KEY and TABLE2_KEY,
 * or FOREIGN_KEY and PRIMARY_KEY).  Names as FCS spells them. */
typedef struct vpfdb_relation {
    int32_t row;
    const char *table1, *key1, *table2, *key2;
} vpfdb_relation;

/* A feature class, from FCS (FCA where present adds its type and
 * description). */
typedef struct vpfdb_feature_class {
    const char *name;          /* as FCS spells it (upper case without FCS) */
    char type;                 /* 'P' point, 'L' line, 'A' area, 'T' text, 'C' complex; 0 unknown */
    const char *description;   /* FCA's DESCR, else the feature table's description; NULL */
    const char *feature_table; /* "ROADL.LFT" as FCS spells it; NULL when FCS names none */
    /* The primitive tables the class's features are made of ("EDG"), or for
     * a complex class its component feature tables. */
    const char *const *primitive_tables;
    int32_t primitive_table_count;
    const char *join_table; /* "ROADL.LJT"; NULL when the features name their primitives */
    /* The column that names each feature's primitive: in the join table
     * when there is one, else in the feature table ("EDG_ID"); NULL. */
    const char *primitive_key;
    /* The column of the join table that names the feature ("LFT_ID"); NULL. */
    const char *join_feature_key;
    int32_t feature_count;             /* the feature table's rows; -1 when it was not read */
    const vpfdb_attribute *attributes; /* the feature table's columns */
    int32_t attribute_count;
    const char *narrative;           /* the feature table's narrative (.DOC) as text; NULL */
    const vpfdb_relation *relations; /* this class's rows of FCS */
    int32_t relation_count;
    int usable; /* 0 when its relations or its feature table failed */
    const vpfdb_coverage *coverage;
} vpfdb_feature_class;

/* A decoded value of a value description table. */
typedef struct vpfdb_value {
    const char *table;      /* the feature table it applies to, upper case */
    const char *attribute;  /* the column, upper case */
    char vdt;               /* 'I' INT.VDT, 'T' CHAR.VDT */
    int32_t int_value;      /* INT.VDT */
    const char *text_value; /* CHAR.VDT; NULL for INT.VDT */
    const char *description;
} vpfdb_value;

struct vpfdb_coverage {
    const char *name;        /* as CAT gives it (or the directory's name) */
    const char *description; /* NULL when none */
    int32_t level;           /* topology level 0 to 3; -1 unknown */
    int tiled;               /* 1 when its primitives are in tile directories */
    const char *path;        /* the directory, as the caller's path joined with the names found */
    const vpfdb_feature_class *classes;
    int32_t class_count;
    const vpfdb_value *values; /* both VDTs' rows */
    int32_t value_count;
    int usable;
    const vpfdb_library *library;
};

struct vpfdb_library {
    const char *name;        /* LAT's LIBRARY_NAME (or LHT's, or the directory's name) */
    const char *description; /* LHT's DESCRIPTION; NULL */
    int has_extent;          /* LAT's row */
    vpfdb_extent extent;
    /* The coordinate system from GRT: "geographic decimal degrees, WGS 84"
     * for GEO/DEC/WGE, else GRT's codes as "DATA_TYPE UNITS ELLIPSOID
     * GEO_DATUM_CODE"; NULL without GRT. */
    const char *coordinate_system;
    const char *path;
    const vpfdb_record *header;    /* LHT's first row; NULL */
    const vpfdb_record *reference; /* GRT's first row; NULL */
    const vpfdb_record *quality;   /* DQT's rows, quality_count of them */
    int32_t quality_count;
    const char *lineage;     /* LINEAGE.DOC as text; NULL */
    const vpfdb_tile *tiles; /* TILEREF.AFT's rows; none in an untiled library */
    int32_t tile_count;
    int32_t coverage_count;
    int usable;
    const vpfdb *database;
};

/* Open path, a database, a library or a coverage directory.  Like
 * vpfh_open, *db is set even when the open fails (read vpfdb_error_message,
 * then close it); it is NULL only without memory for it.  Opening reads
 * the whole tree's header tables: the feature tables' headers, not their
 * rows. */
VPFDB_API vpfdb_status vpfdb_open(const char *path, vpfdb **db);

/* Release everything; NULL is accepted. */
VPFDB_API void vpfdb_close(vpfdb *db);

/* The last failing call's message ("EDG: not found"), "" when none. */
VPFDB_API const char *vpfdb_error_message(const vpfdb *db);

VPFDB_API vpfdb_kind vpfdb_kind_of(const vpfdb *db);
VPFDB_API const char *vpfdb_path(const vpfdb *db);
/* DHT's DATABASE_NAME, DATABASE_DESC and VPF_VERSION; NULL when none. */
VPFDB_API const char *vpfdb_name(const vpfdb *db);
VPFDB_API const char *vpfdb_description(const vpfdb *db);
VPFDB_API const char *vpfdb_vpf_version(const vpfdb *db);
/* DHT's first row; NULL without DHT (a library or coverage opened alone). */
VPFDB_API const vpfdb_record *vpfdb_header(const vpfdb *db);

/* Libraries in LAT's order (one when a library or coverage was opened). */
VPFDB_API int32_t vpfdb_library_count(const vpfdb *db);
VPFDB_API const vpfdb_library *vpfdb_library_at(const vpfdb *db, int32_t i);
/* By name, without regard to case; NULL when none. */
VPFDB_API const vpfdb_library *vpfdb_find_library(const vpfdb *db, const char *name);

/* Coverages in CAT's order. */
VPFDB_API const vpfdb_coverage *vpfdb_coverage_at(const vpfdb_library *library, int32_t i);
VPFDB_API const vpfdb_coverage *vpfdb_find_coverage(const vpfdb_library *library, const char *name);
VPFDB_API const vpfdb_feature_class *vpfdb_find_class(const vpfdb_coverage *coverage,
                                                      const char *name);
/* The tile whose id is id; NULL when none. */
VPFDB_API const vpfdb_tile *vpfdb_tile_by_id(const vpfdb_library *library, int32_t id);

/* ------------------------------------------------------------------------
 * Tables.
 * ---------------------------------------------------------------------- */

/* Open the table named name (one component: "EDG", "ROADL.LFT") of a
 * coverage, or of one of its tiles when tile is not NULL, found as every
 * name is (its index file too).  On success *table is the caller's handle.
 * On failure *table is NULL and vpfdb_error_message names the table and the
 * reason: VPFDB_NOT_FOUND, VPFDB_REFUSED for a name that is no single
 * component or a link out of the tree, VPFDB_TABLE_FAILED when the handle
 * failed to open it (the handle's message is kept).  Directories are found
 * as they were listed when first looked in (the tree is taken not to
 * change while the object is open); opening the tables of one tile one
 * after the other lists its directory once. */
VPFDB_API vpfdb_status vpfdb_open_table(vpfdb *db, const vpfdb_coverage *coverage,
                                        const vpfdb_tile *tile, const char *name,
                                        vpfh_table **table);
/* The same for a table of a library's own directory ("GRT"). */
VPFDB_API vpfdb_status vpfdb_open_library_table(vpfdb *db, const vpfdb_library *library,
                                                const char *name, vpfh_table **table);

/* A narrative table (.DOC) of a coverage as text: its rows' texts, one line
 * each.  *text lives until vpfdb_close. */
VPFDB_API vpfdb_status vpfdb_narrative(vpfdb *db, const vpfdb_coverage *coverage, const char *name,
                                       const char **text);

/* ------------------------------------------------------------------------
 * Value description tables.
 * ---------------------------------------------------------------------- */

/* The description of an integer code of a feature table's column from the
 * coverage's INT.VDT; NULL when none.  table and attribute are compared
 * without regard to case, table with or without a version suffix. */
VPFDB_API const char *vpfdb_decode_int(const vpfdb_coverage *coverage, const char *table,
                                       const char *attribute, int32_t value);
/* The same for a text code, from CHAR.VDT (trailing blanks ignored). */
VPFDB_API const char *vpfdb_decode_text(const vpfdb_coverage *coverage, const char *table,
                                        const char *attribute, const char *value);

/* ------------------------------------------------------------------------
 * Damage met while reading the tree, in the order met.
 * ---------------------------------------------------------------------- */

typedef struct vpfdb_damage {
    const char *path;   /* the table or directory, as vpfdb_coverage.path is made */
    int32_t row;        /* the row concerned; 0 when none */
    const char *reason; /* "library BROWSE: directory not found" */
} vpfdb_damage;

VPFDB_API int32_t vpfdb_damage_count(const vpfdb *db);
VPFDB_API const vpfdb_damage *vpfdb_damage_at(const vpfdb *db, int32_t i);

#ifdef __cplusplus
}
#endif

#endif /* VPFDB_H */
