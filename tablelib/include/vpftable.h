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
 * last character replaced by 'x', or by 'X' when that character is an
 * upper-case letter (EDG, EDX) - holds each row's offset and length.  A
 * table being read whose index is not found so has it looked for under the
 * other case of the letter.
 *
 * Rows are numbered from 1, columns from 0.  Counts, lengths and offsets are
 * 32-bit signed.  Every block the library hands to a caller comes from
 * malloc and is released with free (rows with release_row).
 *
 * This header compiles as C and as C++.  It includes vpftable_version.h,
 * which gives the version the library was built as: VPFTABLE_VERSION_MAJOR,
 * _MINOR, _PATCH, _STRING and one number to compare, VPFTABLE_VERSION_NUMBER.
 */
#ifndef VPFTABLE_H
#define VPFTABLE_H

#include <stdint.h>
#include <stdio.h>

#include "vpftable_version.h"

/* Marks what the library exports; everything else in it is hidden. */
#if defined(__GNUC__) || defined(__clang__)
#define VPFTABLE_API __attribute__((visibility("default")))
#else
#define VPFTABLE_API
#endif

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
 * other text is a terminated string, in a row that the reader hands out
 * zero from its end to its count. */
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
VPFTABLE_API extern int16_t byte_swap_active;

/* Where the library writes its diagnostic messages; standard error when
 * left NULL. */
VPFTABLE_API extern FILE *error_stream;

/* A failed open of a table file whose path begins with this drive letter is
 * final; any other failed open shows the data-disc prompt.  NUL at start. */
VPFTABLE_API extern char data_drive;

/* Where the reports of the calls that read rows and take fields out of
 * them go (read_next_row, read_row_at, extract_field, row_cpy, ...), with
 * the system's reason when a file of a table cannot be opened and the
 * "hit RETURN" line; standard error when left NULL. */
VPFTABLE_API extern FILE *row_error_stream;

/* Where the library's console lines go: close_table's storage reports,
 * store_field's count report, the out-of-memory report and the default
 * show_lines; standard output when left NULL. */
VPFTABLE_API extern FILE *console_stream;

/* Code of the last disk error met while a table file was opened. */
VPFTABLE_API extern int16_t last_device_error;

/* 1 at start: where the library waits for a key (after "hit RETURN to
 * continue..." for a missing index, and after the out-of-memory report) it
 * reads one character from standard input when that is a terminal.  A host
 * that owns its standard input (a binding, a service) sets 0, and the
 * library never reads it. */
VPFTABLE_API extern int16_t wait_for_keys;

/* The NaN with bits 0x7FFFFFFFFFFFFFFF: the 'R' null value, and narrowed to
 * a float (bits 0x7FFFFFFF) the 'F' null value. */
VPFTABLE_API extern const double null_double;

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
VPFTABLE_API int32_t VpfRead(void *buffer, int type, int32_t count, FILE *file);

/* Write count elements; the caller's buffer is never modified.  Returns as
 * VpfRead does (writes of unswapped runs are block transfers). */
VPFTABLE_API int32_t VpfWrite(const void *buffer, int type, int32_t count, FILE *file);

/* Copy 2, 4 or 8 bytes in reverse order; from and to must not overlap. */
VPFTABLE_API void reverse2(const void *from, void *to);
VPFTABLE_API void reverse4(const void *from, void *to);
VPFTABLE_API void reverse8(const void *from, void *to);

VPFTABLE_API double null_nan_value(void);
VPFTABLE_API int float_is_null(float f);   /* compares bytes with the 'F' null value */
VPFTABLE_API int double_is_null(double d); /* compares bytes with the 'R' null value */

/* ------------------------------------------------------------------------
 * Header definitions.
 * ---------------------------------------------------------------------- */

/* Parse the header of table->table_file (mode_read) or
 * table->definition_text (mode_write) into the descriptor.  Returns the
 * fixed record length, -1 for variable-length rows, 0 when rejected. */
VPFTABLE_API int32_t parse_data_def(table_desc *table);

/* Remove trailing blanks (never the first character), then cut the string
 * at its first line end.  Changes s in place and returns it. */
VPFTABLE_API char *trim_trailing_blanks(char *s);

/* Read one logical line of any length: comment lines ('#' first) are
 * skipped, a backslash before a line end continues the line.  NULL at the
 * end of the stream.  The line is the caller's (free). */
VPFTABLE_API char *get_line(FILE *stream);

/* The header definition string (ending with ';') from the start of a text
 * definition file, or NULL with a message on messages (NULL: error_stream).
 * The string is the caller's (free). */
VPFTABLE_API char *read_text_defstr(FILE *file, FILE *messages);

/* ------------------------------------------------------------------------
 * Opening and closing.
 * ---------------------------------------------------------------------- */

/* Open a table.  storage_request 1 leaves the rows in the file; any other
 * value loads them into memory when they fit (reading only).  A mode
 * beginning with 'r' reads, any other writes; writing takes ownership of
 * definition_text, the new table's header ending with ';'.  A failed open
 * returns a descriptor whose is_open is 0, with everything released: a
 * table file that cannot be opened (a directory among them), a table file
 * whose header parse_data_def rejects, or an index file that cannot be
 * opened.  After an index of a table being read that cannot be opened,
 * "hit RETURN to continue..." is written, and one character is read from
 * standard input when it is a terminal (off a terminal none is). */
VPFTABLE_API table_desc vpf_open_table(const char *path, int16_t storage_request, const char *mode,
                                       char *definition_text);

/* Release everything the descriptor owns; for a table opened for writing,
 * complete its index header.  Does nothing for a table not open. */
VPFTABLE_API void close_table(table_desc *table);

/* close_table, telling whether a table opened for writing is whole in its
 * files.  Rows are buffered on their way to the files (see write_next_row):
 * only the close makes sure they arrived.  Returns 0 when every row, every
 * index entry and the index header reached the files, the final flush and
 * close included; -1 when any transfer since the open failed, or for no
 * table or one not open.  A table opened for reading gives 0. */
VPFTABLE_API int32_t close_table_checked(table_desc *table);

/* Why the last vpf_open_table failed, for hosts that word their own
 * messages: 0 after an open that succeeded; else the system's error number
 * (an errno value: ENOENT, EACCES, EISDIR, ...) met opening or reading the
 * table file or its index file, or VPF_ERROR_NOT_A_TABLE when the table
 * file's header was rejected.  vpf_open_error_path names the file it
 * speaks of, the table's or its index's path as the library opened it
 * ("" after a successful open); the text stays valid until the next
 * vpf_open_table. */
#define VPF_ERROR_NOT_A_TABLE (-1)
VPFTABLE_API int32_t vpf_open_error(void);
VPFTABLE_API const char *vpf_open_error_path(void);

/* 1 when the file's stored header length points at a ';', else 0. */
VPFTABLE_API int32_t is_table_file(const char *path);

/* ------------------------------------------------------------------------
 * Data-disc prompt, device errors, memory.
 * ---------------------------------------------------------------------- */

/* Open a table file; when that fails, ask for the data disc through
 * show_lines and try again for as long as show_lines answers nonzero. */
VPFTABLE_API FILE *open_with_prompt(const char *path, const char *mode, const char *disc_name);

/* The message hook, supplied by the host program: show n lines, answer
 * nonzero to have the open tried again.  A host that defines none gets the
 * library's, which writes the lines to standard output and answers 0. */
VPFTABLE_API int16_t show_lines(char **lines, int16_t n);

/* Critical-error handler, in force while open_with_prompt runs.  Disk
 * errors (top bit of device_info clear) are recorded in last_device_error
 * and ignored (result 0); other devices print "device error" and fail the
 * call (result -1). */
VPFTABLE_API int device_error_handler(int error_code, int device_info, void *device_header);

/* ------------------------------------------------------------------------
 * The record index.
 * ---------------------------------------------------------------------- */

/* File offset and stored length of row n (clamped to 1..row_count). */
VPFTABLE_API int32_t row_file_offset(int32_t n, table_desc table);
VPFTABLE_API int32_t index_length(int32_t n, table_desc table);

/* What the index of a variable-length table holds against its table file,
 * for a host that must not lose rows without a word: count, the row count
 * the index's header gives; entries, the whole entries the index file
 * holds; rows, the rows the table file holds: the rows the table was
 * opened with (row_count), and the whole rows that follow the last of
 * them in the table file (when column 0 is an 'I' column of one element,
 * only rows whose ID is above 0 or null, so that zero padding is none). */
typedef struct index_survey {
    int32_t count;
    int32_t entries;
    int32_t rows;
} index_survey;

/* Surveys the index of table, opened for reading from path (the path it
 * was opened with), through streams of its own and without a message.
 * Returns 1 when the index gives fewer rows than the table file holds, or
 * a count above its entries; 0 when it accounts for every row; -1 (and a
 * survey of zeros) for a table not open for reading, one of fixed-length
 * rows, or files that cannot be opened. */
VPFTABLE_API int32_t survey_index(const char *path, table_desc table, index_survey *survey);

/* ------------------------------------------------------------------------
 * Reading rows.
 * ---------------------------------------------------------------------- */

/* A row read from a table file (read_next_row, read_row_at, fetch_row of a
 * table whose rows stay in the file) is one block that holds its values'
 * data too: its values change only through store_field and clear_field,
 * which never free data inside the block, and release_row frees it whole,
 * or keeps it for the next row read (one block a thread, up to 64 KiB;
 * close_table and the thread's end free it).  The entry past its last
 * column belongs to the library.  Each row is read
 * in one transfer of the length the index or the record length gives, and
 * decoded from memory; a row that does not decode within those bytes is
 * read value by value, with the same checks against the file's end. */
VPFTABLE_API table_row read_next_row(table_desc table); /* at the current position */
VPFTABLE_API key_triplet read_key_triplet(table_desc table);
VPFTABLE_API table_row read_row_at(int32_t n, table_desc table);
VPFTABLE_API table_row fetch_row(int32_t n, table_desc table); /* n clamped */
VPFTABLE_API table_row row_cpy(table_row row, table_desc table);
VPFTABLE_API void release_row(table_row row, table_desc table);

/* ------------------------------------------------------------------------
 * Field access.
 * ---------------------------------------------------------------------- */

/* Column n's value.  A column defined with exactly one element is copied
 * into value and the result is NULL; any other gives a new block (free)
 * and writes the element count to *count. */
VPFTABLE_API void *extract_field(int32_t n, table_row row, table_desc table, void *value,
                                 int32_t *count);

VPFTABLE_API int32_t column_index(const char *name, table_desc table); /* -1: none */
VPFTABLE_API void *extract_named_field(const char *name, int32_t row_number, table_desc table,
                                       void *value, int32_t *count);
VPFTABLE_API void *fetch_field(int32_t n, int32_t row_number, table_desc table, void *value,
                               int32_t *count);

/* Byte offset of column n's value within the stored row (without the
 * counts of variable-count columns); -1 when n is out of range. */
VPFTABLE_API int32_t field_offset(int16_t n, table_row row, table_desc table);

/* Write date as "MM/DD/YYYY hh:mm:ss" into out (20 bytes or more); returns
 * the characters written.  Terminates date at its position 20. */
VPFTABLE_API int16_t format_date_text(char *date, char *out);

/* ------------------------------------------------------------------------
 * Writing rows, to a table opened with mode "wb" and a definition text.
 * A row is built with new_row and store_field, appended with
 * write_next_row, and stays the caller's: release it with release_row.
 * ---------------------------------------------------------------------- */

/* A new row for the table: one value per column, each with its column's
 * element count and no data.  The row is one block that also has room for
 * the value of every column of a fixed count, which store_field fills
 * without allocating; as with rows read from a file, its values change
 * only through store_field and clear_field, and release_row frees it
 * whole (never free a value's data yourself).  No memory for it ends the
 * program. */
VPFTABLE_API table_row new_row(table_desc table);

/* Puts a copy of count elements from value into column field of row; the
 * value it held before is freed, and value stays the caller's.  The
 * elements are as extract_field hands them out: texts are characters (cut
 * at a NUL before count, padded with blanks to count), dates 20 characters
 * each, key triplets key_triplet records.  A count of 0 keeps no data.
 * value may be NULL for a text (blanks) and for coordinates (no data: a
 * 'C' value is then written as zeros, and write_next_row refuses the other
 * coordinate types); coordinates that find no memory keep no data alike,
 * and no memory for any other value ends the program.
 * Returns 0, or -1 and changes nothing: when row is NULL or field out of
 * range; when count is refused ("Invalid element count! (count, column
 * count)" on standard output: a fixed column takes exactly its count, and
 * no count is negative or too large for a block); when value is NULL where
 * elements are needed.  A column of type 'X', or of a letter outside the
 * twelve, holds no value: -1 with a message on error_stream, and the field
 * is left with the given count and no data. */
VPFTABLE_API int32_t store_field(int32_t field, table_row row, table_desc table, const void *value,
                                 int32_t count);

/* Frees the data of column field's value and gives it its column's element
 * count again; nothing for a field out of range or a value without data. */
VPFTABLE_API void clear_field(int32_t field, table_row row, table_desc table);

/* Appends the row to the table file and, for variable-length rows, its
 * entry to the index file, both in the table's byte order; every value is
 * checked before anything is written.  A variable value of no elements is
 * stored with a count of 0 for a text ('T', read back as the empty text)
 * and for coordinates ('C', 'Z', 'B', 'Y', read back as no data), and as
 * one null element of the other types.  Returns 0 and counts the row in row_count.
 * Returns -1 without a message for no table, or no row where there are
 * columns; with a message on error_stream for a value of an unknown type,
 * a wrong count or no data, a key triplet with an id its size code cannot
 * hold (an absent id that is not 0, one of one or two bytes beyond 255 or
 * 65535 or below 0; nothing is written then), a table file that
 * cannot take the row, or a failed write.
 * The row is gathered whole and handed to the table file's stream in one
 * transfer, and its index entry in another; the files are written through
 * their buffers, a large block at a time, and the library knows where each
 * file ends, so a row costs no seek and no flush; a row written without
 * error may still be waiting in a buffer.
 * The first transfer that fails is final: write_next_row returns -1 for
 * the row whose transfer failed and for every row after it, and
 * close_table_checked returns -1.  Success of every write_next_row and a
 * close_table_checked of 0 together mean the whole table is in its files. */
VPFTABLE_API int32_t write_next_row(table_row row, table_desc *table);

/* Writes one key triplet in its stored form (the size byte, then each id
 * in the width its code gives) in the order byte_swap_active says.
 * Returns the bytes written, 1 to 13, or -1 when file is NULL or a write
 * failed. */
VPFTABLE_API int32_t write_key_triplet(key_triplet value, FILE *file);

/* The library's version, "MAJOR.MINOR.PATCH". */
VPFTABLE_API const char *vpftable_version(void);

#ifdef __cplusplus
}
#endif

#endif /* VPFTABLE_H */
