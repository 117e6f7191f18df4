/* vpffeature.h compiles as C, and a C program walks a class's features
 * through it: the sample database's lake, a polygon with one hole. */
#include <stdio.h>

#include "vpffeature.h"

/* Opens the database given as the one argument, narrows it to library, coverage and class, and
   steps a cursor over that class. Early failures close the database themselves; later ones only
   set failed. */
int main(int argc, char **argv) {
    vpfdb *db = NULL;
    const vpfdb_library *library;
    const vpfdb_coverage *coverage;
    const vpfdb_feature_class *lakes;
    vpfdb_features *cursor = NULL;
    const vpfdb_feature *feature = NULL;
    int features = 0, failed = 0;
    if (argc != 2 || vpfdb_open(argv[1], &db) != VPFDB_OK) {
        fprintf(stderr, "c_feature_header: cannot open the database\n");
        vpfdb_close(db);
        return 1;
    }
    library = vpfdb_find_library(db, "region");
    coverage = library ? vpfdb_find_coverage(library, "hydro") : NULL;
    lakes = coverage ? vpfdb_find_class(coverage, "lakea") : NULL;
    /* Each lookup above passes NULL on, so this one test covers all three. */
    if (lakes == NULL || vpfdb_features_open(db, lakes, NULL, &cursor) != VPFDB_OK) {
        fprintf(stderr, "c_feature_header: no lakes: %s\n", vpfdb_error_message(db));
        vpfdb_close(db);
        return 1;
    }
    /* A failing status ends the loop just as an OK status without a feature does; the checks on
       the count and the damage follow for that reason. */
    while (vpfdb_features_next(cursor, &feature) == VPFDB_OK && feature != NULL) {
        ++features;
        /* One run is the outer ring, the other the hole. */
        if (feature->geometry.type != VPF_GEOMETRY_POLYGON || feature->geometry.run_count != 2)
            failed = 1;
    }
    if (features != 1 || vpfdb_features_damage_count(cursor) != 0) failed = 1;
    vpfdb_features_close(cursor);
    vpfdb_close(db);
    if (failed) fprintf(stderr, "c_feature_header: the lake is not one polygon with a hole\n");
    return failed;
}
