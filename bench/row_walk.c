/* The C row walk that the Python module's whole-column read is measured
 * against (bench/python_column.py): the table opened with its rows left in
 * the file, every row read in turn with read_next_row, one column taken
 * from each with extract_field, the value and the row freed, the table
 * closed.
 *
 *   row_walk TABLE COLUMN
 *
 * Prints the seconds from the open to the close, the rows read and the
 * elements taken. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "vpftable.h"

static double seconds_now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fputs("usage: row_walk TABLE COLUMN\n", stderr);
        return 2;
    }
    const double start = seconds_now();
    table_desc table = vpf_open_table(argv[1], storage_file, "rb", NULL);
    const int32_t column = column_index(argv[2], table);
    if (!table.is_open || column < 0) {
        fprintf(stderr, "row_walk: no column %s in %s\n", argv[2], argv[1]);
        return 1;
    }
    /* A single element lands in this buffer, room for the widest one. */
    double single[4];
    long rows = 0;
    long elements = 0;
    table_row row = read_row_at(1, table);
    while (row != NULL && rows < table.row_count) {
        int32_t count = 0;
        void *value = extract_field(column, row, table, single, &count);
        elements += count;
        free(value);
        release_row(row, table);
        ++rows;
        row = rows < table.row_count ? read_next_row(table) : NULL;
    }
    release_row(row, table);
    close_table(&table);
    printf("%.6f %ld %ld\n", seconds_now() - start, rows, elements);
    return 0;
}
