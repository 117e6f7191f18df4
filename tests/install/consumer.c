/* A program outside the project that uses the installed library: it opens
 * the table named by its argument and prints the library's version, the
 * row count and the first row's ID, then the same through the handle. */
#include <stdio.h>
#include <vpfhandle.h>
#include <vpftable.h>

static int through_handle(const char *path) {
    vpfh_table *handle = NULL;
    const vpfh_row *first = NULL;
    int good = vpfh_open(path, &handle) == VPFH_OK && vpfh_next(handle, &first) == VPFH_OK;
    if (good) {
        printf("handle rows %ld, first id %ld\n", (long)vpfh_row_count(handle),
               (long)vpfh_ints(first, 0)[0]);
    }
    vpfh_close(handle);
    return good;
}

int main(int argc, char **argv) {
    table_desc table;
    table_row row;
    int32_t id = 0;
    int32_t count = 0;
    int opened;

    if (argc != 2) {
        fprintf(stderr, "usage: %s TABLE\n", argv[0]);
        return 2;
    }
    printf("version %s\n", vpftable_version());
    table = vpf_open_table(argv[1], 1, "rb", NULL);
    opened = table.is_open;
    printf("rows %ld\n", (long)table.row_count);
    if (table.row_count > 0) {
        row = fetch_row(1, table);
        extract_field(0, row, table, &id, &count);
        printf("first id %ld\n", (long)id);
        release_row(row, table);
    }
    close_table(&table);
    return opened && through_handle(argv[1]) ? 0 : 1;
}
