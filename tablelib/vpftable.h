/*
 * vpftable.h - tables of the Vector Product Format (VPF, MIL-STD-2407).
 *
 * A VPF table is one file: a length word, a self-describing header text,
 * then the rows.  The header text names the byte order ('L' or 'M'), the
 * table's description, its narrative table and one definition per column:
 *
 *     L;Edge primitive table;-;ID=I,1,P,Row Identifier,-,-,-,:...;
 *
 * Rows are fixed-length when every column has a fixed element count.  When
 * any column has a variable count ('*') or is a key triplet ('K'), rows are
 * variable-length and a companion index file - the table's path with its
 * last character replaced by 'x' - holds each row's offset and length.
 *
 * Rows are numbered from 1, columns from 0.  Counts, lengths and offsets are
 * 32-bit signed.  Every block the library hands to a caller comes from
 * malloc and is released with free (rows with release_row).
 *
 * This header compiles as C and as C++.
 */
#ifndef VPFTABLE_H
#define VPFTABLE_H

#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------
 * Data types.  A column's type is one upper-case letter:
 *
 *   letter  meaning              stored bytes   in memory       null value
 *   T       text                 1 per char     char / string   blanks
 *   I       32-bit integer       4              int32_t         -2147483647
 *   S       16-bit integer       2              int16_t         -32767
 *   F       32-bit float         4              float           NaN 0x7FFFFFFF
 *   R       64-bit float         8              double          NaN 0x7FFF...F
 *   D       date and time        20             date_text       20 blanks
 *   C       2-D float coord      8              coord_2f        zero
 *   Z       3-D float coord      12             coord_3f        zero
 *   B       2-D double coord     16             coord_2d        zero
 *   Y       3-D double coord     24             coord_3d        zero
 *   K       key triplet          1 to 13        key_triplet     zero
 *   X       null column          0              nothing         zero
 * ---------------------------------------------------------------------- */

/* clang-format off */
typedef struct coord_2f { float x, y; } coord_2f;
typedef struct coord_3f { float x, y, z; } coord_3f;
typedef struct coord_2d { double x, y; } coord_2d;
typedef struct coord_3d { double x, y, z; } coord_3d;

/* 20 characters of date text, YYYYMMDDhhmmss plus six more, and room for
 * a terminator.  Dates are stored without the terminator. */
typedef char date_text[21];

/* A key triplet: three ids, each stored in the width its 2-bit code in
 * size_codes gives (bits 7-6 row_id, 5-4 tile_id, 3-2 external_id;
 * 0 absent, 1 one byte, 2 two bytes, 3 four bytes).  In memory it is the
 * 13 bytes size_codes, row_id, tile_id, external_id, without padding. */
#pragma pack(push, 1)
typedef struct key_triplet {
    unsigned char size_codes;
    int32_t row_id;
    int32_t tile_id;
    int32_t external_id;
} key_triplet;
#pragma pack(pop)

/* One column's value within a row.  data is owned by the row; none for an
 * 'X' column.  A text of exactly one element is a single character; any
 * other text is a terminated string. */
typedef struct field_value {
    int32_t count;
    void *data;
} field_value;

/* A row: one field_value per column, in column order. */
typedef field_value *table_row;

/* A column's null value; which member holds it depends on the type. */
typedef union column_null {
    int32_t as_int;       /* I */
    int16_t as_short;     /* S */
    float as_float;       /* F */
    double as_double;     /* R */
    char *as_text;        /* T: owned string of blanks */
    date_text as_date;    /* D: 20 blanks */
    unsigned char as_zero; /* C Z B Y K X: only this byte is set, to 0 */
} column_null;

typedef struct column_def {
    char *column_name;             /* trailing blanks removed */
    char column_description[81];
    char key_kind;                 /* as written: P, F, N, ... */
    char value_table[13];          /* empty when none */
    char *thematic_index;          /* or NULL */
    char type_code;                /* upper case */
    int32_t element_count;         /* -1: variable */
    column_null null_value;
    char *narrative_name;          /* or NULL */
} column_def;

/* Where a variable-length row lives in the table file. */
typedef struct index_entry {
    int32_t offset;
    int32_t length;
} index_entry;

/* Storage kinds, for index_storage and row_storage. */
enum {
    storage_resident = 0, /* held in memory */
    storage_file = 1,     /* read from the file when needed */
    storage_computed = 3  /* positions from record_length (index only) */
};

/* Open modes. */
enum { mode_read = 0, mode_write = 1 };

/* The open-table descriptor.  vpf_open_table returns it by value; the
 * row and field operations take copies, which share the streams. */
typedef struct table_desc {
    char table_name[13];           /* last path component, upper case */
    char *directory;               /* path up to its last separator */
    int32_t column_count;
    char table_description[81];
    char narrative_table[13];
    column_def *columns;
    FILE *index_file;
    index_entry *index_entries;    /* entry i describes row i + 1 */
    int16_t index_storage;
    FILE *table_file;
    int32_t row_count;
    table_row *row_cache;          /* entry i is row i + 1 */
    int32_t record_length;         /* 0 or -1: variable-length */
    int32_t header_length;         /* reading: file offset of row 1 */
    char *definition_text;         /* consumed by the open */
    int16_t row_storage;
    int16_t open_mode;
    unsigned char is_open;
    unsigned char msb_first;
} table_desc;
/* clang-format on */

/* ------------------------------------------------------------------------
 * Process-wide settings.
 * ---------------------------------------------------------------------- */

/* Nonzero while element transfers must reverse byte order.  Every row read,
 * row write, index lookup and header parse sets it from its own table. */
extern int16_t byte_swap_active;

/* Where the library writes its diagnostic messages; standard error when
 * left NULL. */
extern FILE *error_stream;

/* A failed open of a table file whose path begins with this drive letter is
 * final; any other failed open shows the data-disc prompt.  NUL at start. */
extern char data_drive;

/* Code of the last disk error met while a table file was opened. */
extern int16_t last_device_error;

/* The NaN with bits 0x7FFFFFFFFFFFFFFF: the 'R' null value, and narrowed to
 * a float (bits 0x7FFFFFFF) the 'F' null value. */
extern const double null_double;

/* ------------------------------------------------------------------------
 * Element I/O and byte order.
 * ---------------------------------------------------------------------- */

typedef enum element_type {
    elem_null = 0,
    elem_char = 1,
    elem_short = 2,
    elem_long = 3,
    elem_float = 4,
    elem_double = 5,
    elem_date = 6,
    elem_coord_2f = 8,
    elem_coord_3f = 9,
    elem_coord_2d = 10,
    elem_coord_3d = 11
} element_type;

/* Read count elements of one element_type into buffer, converting to the
 * machine's order while byte_swap_active is set.  Returns the number of
 * elements for block transfers (characters, dates, and unswapped longs and
 * 2-D float coordinates), else 1 or 0 for whether the last element was
 * read; 0 when nothing was transferred. */
int32_t VpfRead(void *buffer, int type, int32_t count, FILE *file);

/* Write count elements; the caller's buffer is never modified.  Returns as
 * VpfRead does (writes of unswapped runs are block transfers). */
int32_t VpfWrite(const void *buffer, int type, int32_t count, FILE *file);

/* Copy 2, 4 or 8 bytes in reverse order; from and to must not overlap. */
void reverse2(const void *from, void *to);
void reverse4(const void *from, void *to);
void reverse8(const void *from, void *to);

double null_nan_value(void);
int float_is_null(float f);   /* compares bytes with the 'F' null value */
int double_is_null(double d); /* compares bytes with the 'R' null value */

/* ------------------------------------------------------------------------
 * Header definitions.
 * ---------------------------------------------------------------------- */

/* Parse the header of table->table_file (mode_read) or
 * table->definition_text (mode_write) into the descriptor.  Returns the
 * fixed record length, -1 for variable-length rows, 0 when rejected. */
int32_t parse_data_def(table_desc *table);

/* Remove trailing blanks (never the first character), then cut the string
 * at its first line end.  Changes s in place and returns it. */
char *trim_trailing_blanks(char *s);

/* Read one logical line of any length: comment lines ('#' first) are
 * skipped, a backslash before a line end continues the line.  NULL at the
 * end of the stream.  The line is the caller's (free). */
char *get_line(FILE *stream);

/* The header definition string (ending with ';') from the start of a text
 * definition file, or NULL with a message on messages (NULL: error_stream).
 * The string is the caller's (free). */
char *read_text_defstr(FILE *file, FILE *messages);

/* ------------------------------------------------------------------------
 * Opening and closing.
 * ---------------------------------------------------------------------- */

/* Open a table.  storage_request 1 leaves the rows in the file; any other
 * value loads them into memory when they fit (reading only).  A mode
 * beginning with 'r' reads, any other writes; writing takes ownership of
 * definition_text, the new table's header ending with ';'.  A failed open
 * returns a descriptor whose is_open is 0. */
table_desc vpf_open_table(const char *path, int16_t storage_request, const char *mode,
                          char *definition_text);

/* Release everything the descriptor owns; for a table opened for writing,
 * complete its index header.  Does nothing for a table not open. */
void close_table(table_desc *table);

/* 1 when the file's stored header length points at a ';', else 0. */
int32_t is_table_file(const char *path);

/* ------------------------------------------------------------------------
 * Data-disc prompt, device errors, memory.
 * ---------------------------------------------------------------------- */

/* Open a table file; when that fails, ask for the data disc through
 * show_lines and try again for as long as show_lines answers nonzero. */
FILE *open_with_prompt(const char *path, const char *mode, const char *disc_name);

/* The message hook, supplied by the host program: show n lines, answer
 * nonzero to have the open tried again.  The library's default writes the
 * lines to standard output and answers 0. */
int16_t show_lines(char **lines, int16_t n);

/* Critical-error handler, in force while open_with_prompt runs.  Disk
 * errors (top bit of device_info clear) are recorded in last_device_error
 * and ignored (result 0); other devices print "device error" and fail the
 * call (result -1). */
int device_error_handler(int error_code, int device_info, void *device_header);

/* ------------------------------------------------------------------------
 * The record index.
 * ---------------------------------------------------------------------- */

/* File offset and stored length of row n (clamped to 1..row_count). */
int32_t row_file_offset(int32_t n, table_desc table);
int32_t index_length(int32_t n, table_desc table);

/* ------------------------------------------------------------------------
 * Reading rows.
 * ---------------------------------------------------------------------- */

table_row read_next_row(table_desc table); /* at the current position */
key_triplet read_key_triplet(table_desc table);
table_row read_row_at(int32_t n, table_desc table);
table_row fetch_row(int32_t n, table_desc table); /* n clamped */
table_row row_cpy(table_row row, table_desc table);
void release_row(table_row row, table_desc table);

/* ------------------------------------------------------------------------
 * Field access.
 * ---------------------------------------------------------------------- */

/* Column n's value.  A column defined with exactly one element is copied
 * into value and the result is NULL; any other gives a new block (free)
 * and writes the element count to *count. */
void *extract_field(int32_t n, table_row row, table_desc table, void *value, int32_t *count);

int32_t column_index(const char *name, table_desc table); /* -1: none */
void *extract_named_field(const char *name, int32_t row_number, table_desc table, void *value,
                          int32_t *count);
void *fetch_field(int32_t n, int32_t row_number, table_desc table, void *value, int32_t *count);

/* Byte offset of column n's value within the stored row (without the
 * counts of variable-count columns); -1 when n is out of range. */
int32_t field_offset(int16_t n, table_row row, table_desc table);

/* Write date as "MM/DD/YYYY hh:mm:ss" into out (20 bytes or more); returns
 * the characters written.  Terminates date at its position 20. */
int16_t format_date_text(char *date, char *out);

/* ------------------------------------------------------------------------
 * Writing rows.
 * ---------------------------------------------------------------------- */

table_row new_row(table_desc table);
int32_t store_field(int32_t field, table_row row, table_desc table, const void *value,
                    int32_t count);
void clear_field(int32_t field, table_row row, table_desc table);
int32_t write_next_row(table_row row, table_desc *table);
int32_t write_key_triplet(key_triplet value, FILE *file);

/* The library's version, "MAJOR.MINOR.PATCH". */
const char *vpftable_version(void);

#ifdef __cplusplus
}
#endif

#endif /* VPFTABLE_H */
