/* The C feature walk that the Python module's feature iteration is
 * measured against (bench/python_features.py): the database opened, the
 * class's cursor walked to its end, every feature assembled and let go,
 * the database closed.
 *
 *   feature_walk DATABASE COVERAGE CLASS
 *
 * Prints the seconds from the open to the close, the features and the
 * positions of their geometries. */
#define _POSIX_C_SOURCE 199309L

#include <stdio.h>
#include <time.h>

#include "vpffeature.h"

static double seconds_now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char **argv) {
    if (argc != 4) {
        fputs("usage: feature_walk DATABASE COVERAGE CLASS\n", stderr);
        return 2;
    }
    const double start = seconds_now();
    vpfdb *db = NULL;
    if (vpfdb_open(argv[1], &db) != VPFDB_OK || vpfdb_library_count(db) < 1) {
        fprintf(stderr, "feature_walk: %s\n", vpfdb_error_message(db));
        vpfdb_close(db);
        return 1;
    }
    const vpfdb_coverage *coverage = vpfdb_find_coverage(vpfdb_library_at(db, 0), argv[2]);
    const vpfdb_feature_class *feature_class =
        coverage != NULL ? vpfdb_find_class(coverage, argv[3]) : NULL;
    vpfdb_features *cursor = NULL;
    if (feature_class == NULL ||
        vpfdb_features_open(db, feature_class, NULL, &cursor) != VPFDB_OK) {
        fprintf(stderr, "feature_walk: no class %s of coverage %s\n", argv[3], argv[2]);
        vpfdb_close(db);
        return 1;
    }
    long features = 0, positions = 0;
    const vpfdb_feature *feature = NULL;
    while (vpfdb_features_next(cursor, &feature) == VPFDB_OK && feature != NULL) {
        ++features;
        positions += feature->geometry.position_count;
    }
    vpfdb_features_close(cursor);
    vpfdb_close(db);
    printf("%.6f %ld %ld\n", seconds_now() - start, features, positions);
    return 0;
}
