// feature_walk - every feature of a database, library or coverage through
// the feature cursor, its geometry written as GeoJSON to a sink that
// drops it: the time and memory the assembly takes, apart from any
// exporter.
//
//     feature_walk PATH [CLASS]
//
// Prints the classes, features, positions, damaged features and seconds.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "dump/geometry_json.h"
#include "dump/output_sink.h"
#include "vpffeature.h"

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: feature_walk PATH [CLASS]\n");
        return 2;
    }
    vpfdb *db = nullptr;
    if (vpfdb_open(argv[1], &db) != VPFDB_OK) {
        std::fprintf(stderr, "feature_walk: %s: %s\n", argv[1], vpfdb_error_message(db));
        vpfdb_close(db);
        return 1;
    }
    FILE *sink = std::fopen("/dev/null", "w");
    const auto start = std::chrono::steady_clock::now();
    long classes = 0, features = 0, positions = 0, damaged = 0;
    {
        dump::output out(sink);
        for (int32_t l = 0; l < vpfdb_library_count(db); ++l) {
            const vpfdb_library *library = vpfdb_library_at(db, l);
            for (int32_t c = 0; c < library->coverage_count; ++c) {
                const vpfdb_coverage *coverage = vpfdb_coverage_at(library, c);
                for (int32_t k = 0; k < coverage->class_count; ++k) {
                    const vpfdb_feature_class *cls = &coverage->classes[k];
                    if (argc == 3 && std::strcmp(cls->name, argv[2]) != 0) continue;
                    vpfdb_features *cursor = nullptr;
                    if (vpfdb_features_open(db, cls, nullptr, &cursor) != VPFDB_OK) continue;
                    ++classes;
                    const vpfdb_feature *feature = nullptr;
                    while (vpfdb_features_next(cursor, &feature) == VPFDB_OK && feature) {
                        ++features;
                        positions += feature->geometry.position_count;
                        dump::write_geometry_json(out, feature->geometry);
                        out.character('\n');
                    }
                    damaged += vpfdb_features_damage_count(cursor);
                    vpfdb_features_close(cursor);
                }
            }
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(sink);
    vpfdb_close(db);
    std::printf("%ld classes, %ld features, %ld positions, %ld damaged, %.3f s\n", classes,
                features, positions, damaged, seconds);
    return damaged == 0 ? 0 : 2;
}
