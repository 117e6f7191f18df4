/* A C program that uses the database layer through its public header. */
#include <string.h>

#include "vpfdb.h"

/* Goes from the database named by the one argument through a library, a coverage and a tile to a
   table, then decodes one coded value. A mismatch sets failed instead of returning, so both closes
   at the end still run. */
int main(int argc, char **argv) {
    vpfdb *db = NULL;
    const vpfdb_library *library;
    const vpfdb_coverage *coverage;
    vpfh_table *table = NULL;
    int failed = 0;
    if (argc != 2) return 2;
    if (vpfdb_open(argv[1], &db) != VPFDB_OK) failed = 1;
    library = vpfdb_find_library(db, "region");
    coverage = vpfdb_find_coverage(library, "trans");
    if (library == NULL || coverage == NULL || library->tile_count != 4) failed = 1;
    /* The nested tile lookup runs only after library and coverage are known not to be NULL. */
    if (!failed &&
        vpfdb_open_table(db, coverage, vpfdb_tile_by_id(library, 3), "EDG", &table) != VPFDB_OK)
        failed = 1;
    if (table != NULL && vpfh_row_count(table) != 3) failed = 1;
    vpfh_close(table);
    if (!failed && strcmp(vpfdb_decode_int(coverage, "ROADL.LFT", "RST", 1), "Hard/Paved") != 0)
        failed = 1;
    vpfdb_close(db);
    return failed;
}
