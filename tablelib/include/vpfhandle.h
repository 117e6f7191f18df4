/*
 * vpfhandle.h - VPF tables through a handle that owns its state.
 *
 * The handle interface reads and writes the same tables as vpftable.h (see
 * there for the file layout and the column types), with everything of one
 * open table held by one opaque object: its streams, buffers, decode plan,
 * byte order, current row and last error.  Nothing here is process-wide:
 * no call ends the process, prompts, waits for a key or writes to a stream,
 * and no global byte order, registry or message stream is used.
 *
 * Pick this interface for everything new.  vpftable.h stays for programs
 * written against the classic calls.
 *
 * Errors are values.  Every call that can fail returns a vpfh_status; the
 * handle keeps the last failure's status, message, path and, for damage,
 * the row and column (vpfh_error_*).  The message is plain text without a
 * program name, for the host to word as it must.
 *
 * Threads: a handle is used by one thread at a time.  Different handles may
 * be used on different threads at the same time without any lock.
 *
 * Ownership: every pointer a call returns is borrowed from the handle.
 * Schema texts live until vpfh_close; a row view and everything read
 * through it live until the next call on the same handle that moves to a
 * row (vpfh_next, vpfh_row_at, vpfh_rewind) or closes it.
 *
 * Rows are numbered from 1, columns from 0.
 *
 * This header compiles as C and as C++.
 */
#ifndef VPFHANDLE_H
#define VPFHANDLE_H

#include <stddef.h>
#include <stdint.h>

#include "vpftable_version.h"

#if defined(__GNUC__) || defined(__clang__)
#define VPFHANDLE_API __attribute__((visibility("default")))
#else
#define VPFHANDLE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Status codes.
 * ---------------------------------------------------------------------- */

typedef enum vpfh_status {
    VPFH_OK = 0,
    VPFH_END = 1,           /* the cursor is past the last row; not a failure */
    VPFH_NOT_FOUND = 2,     /* the table file (or its index) does not exist */
    VPFH_IS_DIRECTORY = 3,  /* the path names a directory */
    VPFH_PERMISSION = 4,    /* the system refused access */
    VPFH_NOT_A_TABLE = 5,   /* the file's header is not a table header */
    VPFH_DAMAGED_ROW = 6,   /* a row does not decode: see vpfh_error_row/_column */
    VPFH_INDEX_DAMAGED = 7, /* the index is short, long or points outside the file */
    VPFH_NO_MEMORY = 8,     /* an allocation failed; the handle stays closable */
    VPFH_WRITE_FAILED = 9,  /* a transfer to a file failed (see vpfh_error_errno) */
    VPFH_BAD_ARGUMENT = 10, /* a NULL handle, a column or row out of range, ... */
    VPFH_READ_FAILED = 11,  /* the system failed a read for another reason */
    VPFH_OUTSIDE_TREE = 12  /* the path leaves the directory it was opened beneath */
} vpfh_status;

/* A short fixed text for a status ("not found", "damaged row", ...). */
VPFHANDLE_API const char *vpfh_status_text(vpfh_status status);

/* ------------------------------------------------------------------------
 * Types of decoded elements.
 * ---------------------------------------------------------------------- */

/* clang-format off */
typedef struct vpfh_coord2f { float x, y; } vpfh_coord2f;
typedef struct vpfh_coord3f { float x, y, z; } vpfh_coord3f;
typedef struct vpfh_coord2d { double x, y; } vpfh_coord2d;
typedef struct vpfh_coord3d { double x, y, z; } vpfh_coord3d;

/* A key triplet decoded.  width_codes is the stored type byte: bits 7-6
 * give the row id's width, 5-4 the tile id's, 3-2 the external id's
 * (0 absent, 1 one byte, 2 two bytes, 3 four bytes); an absent id is 0. */
typedef struct vpfh_key {
    int32_t row_id;
    int32_t tile_id;
    int32_t external_id;
    unsigned char width_codes;
} vpfh_key;
/* clang-format on */

/* ------------------------------------------------------------------------
 * Opening and closing.
 * ---------------------------------------------------------------------- */

typedef struct vpfh_table vpfh_table;

/* Options of vpfh_open_ex; zero-initialise, then set what is wanted. */
typedef struct vpfh_open_options {
    /* Paths are taken relative to this directory descriptor when it is not
     * 0; 0 means the current directory.  (Descriptor 0 itself cannot be a
     * base: it is standard input.) */
    int directory_fd;
    /* With VPFH_BENEATH, a path that is absolute, holds "..", or leads out
     * of directory_fd through a symbolic link is refused with
     * VPFH_OUTSIDE_TREE. */
    unsigned flags;
    /* The index file's path (relative as the table's); NULL: derived from
     * the table's name as vpftable.h says (EDG -> EDX, edg -> edx). */
    const char *index_path;
} vpfh_open_options;

enum { VPFH_BENEATH = 1u };

/* Open a table for reading.  Like sqlite3_open, *table is set to a handle
 * even when the open fails (then read its vpfh_error_* and close it); it
 * is NULL only when there was no memory for the handle itself, and the
 * status is then VPFH_NO_MEMORY.  A variable-length table whose index is
 * missing opens with VPFH_NOT_FOUND naming the index, one whose index holds
 * more or fewer entries than its row count with VPFH_INDEX_DAMAGED. */
VPFHANDLE_API vpfh_status vpfh_open(const char *path, vpfh_table **table);
VPFHANDLE_API vpfh_status vpfh_open_ex(const char *path, const vpfh_open_options *options,
                                       vpfh_table **table);

/* Create a table for writing at path (and its index when its rows are of
 * variable length) from a header definition text ending with ';', as in
 * vpftable.h.  The files are created now and truncated.  *table as for
 * vpfh_open.  A definition that does not parse, or defines no column that
 * holds data, gives VPFH_BAD_ARGUMENT. */
VPFHANDLE_API vpfh_status vpfh_create(const char *path, const char *definition, vpfh_table **table);

/* Release everything the handle owns.  For a table being written, complete
 * its index and flush and close its files: VPFH_OK only when every row and
 * index entry reached the files; else the first failure's status.  NULL is
 * accepted and gives VPFH_OK. */
VPFHANDLE_API vpfh_status vpfh_close(vpfh_table *table);

/* ------------------------------------------------------------------------
 * The last error of a handle.  Each call that fails sets these; a call that
 * succeeds leaves them.  The texts live until the next failing call or the
 * close.
 * ---------------------------------------------------------------------- */

VPFHANDLE_API vpfh_status vpfh_error(const vpfh_table *table);
/* e.g. "row 12, column 7 (COORDINATES): count 9000 runs past the row's end" */
VPFHANDLE_API const char *vpfh_error_message(const vpfh_table *table);
VPFHANDLE_API const char *vpfh_error_path(const vpfh_table *table); /* "" when none */
VPFHANDLE_API int32_t vpfh_error_row(const vpfh_table *table);      /* 0 when none */
VPFHANDLE_API int32_t vpfh_error_column(const vpfh_table *table);   /* -1 when none */
VPFHANDLE_API int vpfh_error_errno(const vpfh_table *table);        /* 0 when none */

/* Messages the library would otherwise not show (a warning that a row was
 * read although its stored length disagrees, ...) go to this callback when
 * one is installed; by default they are dropped. */
typedef void (*vpfh_message_fn)(void *context, vpfh_status status, const char *message);
VPFHANDLE_API void vpfh_set_message_callback(vpfh_table *table, vpfh_message_fn callback,
                                             void *context);

/* ------------------------------------------------------------------------
 * Schema.
 * ---------------------------------------------------------------------- */

VPFHANDLE_API const char *vpfh_path(const vpfh_table *table);
VPFHANDLE_API const char *vpfh_table_name(const vpfh_table *table); /* last component, upper case */
VPFHANDLE_API const char *vpfh_description(const vpfh_table *table);
VPFHANDLE_API const char *vpfh_narrative_table(const vpfh_table *table); /* "" when '-' */
VPFHANDLE_API char vpfh_byte_order(const vpfh_table *table);             /* 'L' or 'M' */
VPFHANDLE_API int32_t vpfh_record_length(const vpfh_table *table);       /* -1: variable */
VPFHANDLE_API int32_t vpfh_row_count(const vpfh_table *table);
VPFHANDLE_API int32_t vpfh_column_count(const vpfh_table *table);

typedef struct vpfh_column_info {
    const char *name; /* trailing blanks removed */
    char type;        /* T I S F R D C Z B Y K X */
    int32_t count;    /* element count; -1: variable */
    char key_kind;    /* P, F, N, ... as written */
    const char *description;
    const char *value_table;    /* "" when none */
    const char *thematic_index; /* "" when none */
    const char *narrative;      /* "" when none */
} vpfh_column_info;

/* Fills *info for column n; VPFH_BAD_ARGUMENT for n out of range. */
VPFHANDLE_API vpfh_status vpfh_column(const vpfh_table *table, int32_t n, vpfh_column_info *info);

/* The column named name, compared exactly; -1 when none. */
VPFHANDLE_API int32_t vpfh_column_index(const vpfh_table *table, const char *name);

/* ------------------------------------------------------------------------
 * Rows.  A row view is borrowed (see Ownership above).  Reading allocates
 * nothing per row once the handle's buffers have grown to the widest row.
 * ---------------------------------------------------------------------- */

typedef struct vpfh_row vpfh_row;

/* The next row in file order: VPFH_OK with *row set, VPFH_END after the
 * last, or a failure.  A damaged row gives VPFH_DAMAGED_ROW and the cursor
 * moves past it, so a walk may go on with the next row. */
VPFHANDLE_API vpfh_status vpfh_next(vpfh_table *table, const vpfh_row **row);

/* Row n (1 to vpfh_row_count); VPFH_BAD_ARGUMENT outside.  The cursor goes
 * on after n.  A row whose index entry points outside the table's rows
 * gives VPFH_INDEX_DAMAGED (vpfh_next too, and moves past it). */
VPFHANDLE_API vpfh_status vpfh_row_at(vpfh_table *table, int32_t n, const vpfh_row **row);

/* Put the cursor before row 1 again. */
VPFHANDLE_API vpfh_status vpfh_rewind(vpfh_table *table);

VPFHANDLE_API int32_t vpfh_row_number(const vpfh_row *row);

/* Column col's element count in this row (0 for an empty variable value
 * or an 'X' column); -1 for col out of range. */
VPFHANDLE_API int32_t vpfh_count(const vpfh_row *row, int32_t col);

/* Column col's decoded elements in the machine's byte order: int32_t (I),
 * int16_t (S), float (F), double (R), vpfh_coord2f (C), vpfh_coord3f (Z),
 * vpfh_coord2d (B), vpfh_coord3d (Y), vpfh_key (K), char (T: the text, not
 * terminated; see vpfh_text), char[20] (D, each date 20 characters).  NULL
 * for no elements. */
VPFHANDLE_API const void *vpfh_elements(const vpfh_row *row, int32_t col);

/* Typed views of vpfh_elements, NULL when the column is of another type. */
VPFHANDLE_API const int32_t *vpfh_ints(const vpfh_row *row, int32_t col);
VPFHANDLE_API const int16_t *vpfh_shorts(const vpfh_row *row, int32_t col);
VPFHANDLE_API const float *vpfh_floats(const vpfh_row *row, int32_t col);
VPFHANDLE_API const double *vpfh_doubles(const vpfh_row *row, int32_t col);
VPFHANDLE_API const vpfh_key *vpfh_keys(const vpfh_row *row, int32_t col);

/* A text column's characters and their number (also for 'D': 20 a date).
 * The text is terminated by a NUL after *length characters. */
VPFHANDLE_API const char *vpfh_text(const vpfh_row *row, int32_t col, int32_t *length);

/* Coordinates of a C Z B Y column as doubles, three a position (z 0 for
 * 2-D), into out (3 * capacity doubles).  Returns the number of positions
 * the column holds (copying at most capacity), -1 for a column of another
 * type. */
VPFHANDLE_API int32_t vpfh_positions(const vpfh_row *row, int32_t col, double *out,
                                     int32_t capacity);

/* 1 when element i of column col holds the column's null value (I
 * -2147483647, S -32767, F and R the NaN of vpftable.h, T and D all blanks
 * (a text is one element), K a triplet whose ids are all absent or 0,
 * coordinates never), else 0. */
VPFHANDLE_API int vpfh_is_null(const vpfh_row *row, int32_t col, int32_t i);

/* ------------------------------------------------------------------------
 * Writing.  Each call of vpfh_set_* puts one column's value into the row
 * being built; vpfh_write_row appends it and starts the next row with every
 * column empty.  Values are copied; the caller's memory stays the caller's.
 * ---------------------------------------------------------------------- */

/* count elements of column col's type (as vpfh_elements gives them; for
 * 'K' vpfh_key, whose width_codes 0 asks for the narrowest widths that
 * fit, and whose ids must fit the widths given).  A fixed column takes
 * exactly its count, a variable one any count from 0 (0 is stored as the
 * count 0); for 'T' use vpfh_set_text. */
VPFHANDLE_API vpfh_status vpfh_set(vpfh_table *table, int32_t col, const void *elements,
                                   int32_t count);

/* A text of length characters; a fixed text is padded with blanks to its
 * count, and one longer than its count is refused. */
VPFHANDLE_API vpfh_status vpfh_set_text(vpfh_table *table, int32_t col, const char *text,
                                        int32_t length);

/* Append the row built.  A column left empty is written as its type's null
 * (variable coordinates and texts with the count 0).  The first transfer
 * that fails is final: every later vpfh_write_row and vpfh_close report
 * it. */
VPFHANDLE_API vpfh_status vpfh_write_row(vpfh_table *table);

/* The library's version, "MAJOR.MINOR.PATCH". */
VPFHANDLE_API const char *vpfh_version(void);

#ifdef __cplusplus
}
#endif

#endif /* VPFHANDLE_H */
