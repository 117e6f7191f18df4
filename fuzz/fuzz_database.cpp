// A database whose tables are fuzzed bytes: the input is cut into the
// files of a fixed tree (a length word of two bytes before each), the
// tree is opened with the database layer and everything it lists is
// walked: records, tiles, classes, decoded values, each class's tables
// opened by name in the coverage and in each tile, and the narratives.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_scratch.h"
#include "vpfdb.h"

namespace {

// The files an input fills, in order; a file the input does not reach is
// left out of the tree.
constexpr const char *files[] = {
    "dht",
    "lat",
    "region/lht",
    "region/cat",
    "region/grt",
    "region/tileref/tileref.aft",
    "region/tileref/fbr",
    "region/trans/fcs",
    "region/trans/fca",
    "region/trans/int.vdt",
    "region/trans/char.vdt",
    "region/trans/roadl.lft",
    "region/trans/roadl.lfx",
    "region/lineage.doc",
    "region/lineage.dox",
    "region/trans/n/w/edg",
    "region/trans/n/w/edx",
};

const std::string &tree() {
    static const std::string root = [] {
        const std::string dir = fuzz::scratch_dir() + "/db";
        for (const char *sub : {"region/tileref", "region/trans/s/w", "region/trans/s/e",
                                "region/trans/n/w", "region/trans/n/e"})
            std::filesystem::create_directories(dir + "/" + sub);
        // A link out of the tree, which must never be followed.
        std::filesystem::create_directory_symlink("/", dir + "/region/out");
        return dir;
    }();
    return root;
}

void fill_tree(const uint8_t *data, size_t size) {
    size_t at = 0;
    for (const char *file : files) {
        const std::string path = tree() + "/" + file;
        if (at + 2 > size) {
            ::unlink(path.c_str());
            continue;
        }
        size_t length = size_t(data[at]) | size_t(data[at + 1]) << 8;
        at += 2;
        if (length > size - at) length = size - at;
        fuzz::write_file(path, data + at, length);
        at += length;
    }
}

void walk_class(vpfdb *db, const vpfdb_feature_class &item) {
    const vpfdb_coverage &coverage = *item.coverage;
    const vpfdb_library &library = *coverage.library;
    const char *names[] = {item.feature_table, item.join_table, item.narrative};
    for (const char *name : names) {
        vpfh_table *table = nullptr;
        if (name != nullptr && vpfdb_open_table(db, &coverage, nullptr, name, &table) == VPFDB_OK) {
            const vpfh_row *row = nullptr;
            while (vpfh_next(table, &row) == VPFH_OK) {
            }
        }
        vpfh_close(table);
    }
    for (int32_t p = 0; p < item.primitive_table_count; ++p)
        for (int32_t t = 0; t < library.tile_count; ++t) {
            vpfh_table *table = nullptr;
            vpfdb_open_table(db, &coverage, &library.tiles[t], item.primitive_tables[p], &table);
            vpfh_close(table);
        }
    for (int32_t a = 0; a < item.attribute_count; ++a) {
        vpfdb_decode_int(&coverage, item.feature_table, item.attributes[a].name, 1);
        vpfdb_decode_text(&coverage, item.feature_table, item.attributes[a].name, "A");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fill_tree(data, size);
    vpfdb *db = nullptr;
    if (vpfdb_open(tree().c_str(), &db) == VPFDB_OK) {
        vpfdb_field_text(vpfdb_header(db), "DATABASE_NAME");
        for (int32_t l = 0; l < vpfdb_library_count(db); ++l) {
            const vpfdb_library &library = *vpfdb_library_at(db, l);
            vpfdb_find_coverage(&library, "TRANS");
            vpfdb_tile_by_id(&library, 1);
            for (int32_t c = 0; c < library.coverage_count; ++c) {
                const vpfdb_coverage &coverage = *vpfdb_coverage_at(&library, c);
                for (int32_t k = 0; k < coverage.class_count; ++k)
                    walk_class(db, coverage.classes[k]);
                const char *text = nullptr;
                vpfdb_narrative(db, &coverage, "roadl.lft", &text);
            }
        }
        for (int32_t i = 0; i < vpfdb_damage_count(db); ++i) {
            const vpfdb_damage *damage = vpfdb_damage_at(db, i);
            if (damage->path == nullptr || damage->reason == nullptr) __builtin_trap();
        }
    }
    vpfdb_close(db);
    return 0;
}
