// What every part of one export run shares: the tool for its messages,
// the settings, the classes chosen and the units of work they are cut
// into, the selection made from the settings, and the progress line.
//
// A unit is a run of rows of a class's feature table, rows_in_unit of them
// (the last fewer): each row is walked by one unit, and the units' output
// put together in their order is the class's in row order.  The units are
// the same whatever the number of jobs, so the output is the same bytes.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "dump/tool_program.h"
#include "export/class_choice.h"
#include "export/class_walk.h"
#include "export/progress.h"
#include "export/settings.h"
#include "vpffeature.h"

namespace vpfexport {

struct export_unit {
    size_t class_index;
    int32_t first_row;  // 0 and 0: the whole table (its size not known)
    int32_t row_count;
};

inline constexpr int32_t rows_in_unit = 2048;

struct run_context {
    const dump::program &tool;
    const settings &wanted;
    const std::vector<class_ref> &classes;
    const std::vector<export_unit> &units;
    const vpfdb_selection &selection;
    progress_line &progress;
    const vpfdb *db;  // the main thread's, for the tree's facts

    // The units of each class not done yet, for the progress line; the
    // tiles each class's features come from.
    std::unique_ptr<std::atomic<int64_t>[]> units_left;
    std::vector<int64_t> units_of_class, tiles_of_class;

    // The selection of one unit.
    vpfdb_selection selection_of(const export_unit &unit) const {
        vpfdb_selection s = selection;
        s.first_row = unit.first_row;
        s.row_count = unit.row_count;
        return s;
    }
    // Counts a unit done, and its share of its class's tiles; true when it
    // was its class's last.
    bool unit_done(const export_unit &unit) {
        const size_t c = unit.class_index;
        const int64_t left = --units_left[c];
        const int64_t all = units_of_class[c], tiles = tiles_of_class[c];
        progress.tiles_done(tiles * (all - left) / all - tiles * (all - left - 1) / all);
        if (left == 0) progress.class_done();
        return left == 0;
    }
};

// The units of the classes, as above; a class whose pieces are merged
// across tile lines is one unit.
std::vector<export_unit> units_of(const vpfdb *db, const std::vector<class_ref> &classes,
                                  bool merge_tiles);

// The tiles a class's features come from (1 for an untiled coverage).
int64_t tiles_of(const vpfdb *db, const class_ref &ref);

// The GeoJSON formats: a file per class below -o DIR, one class on
// standard output, or GeoJSON Lines on standard output or -o FILE.
dump::status export_json(run_context &run, std::vector<class_result> &results);

// The GeoPackage of -o FILE.
dump::status export_gpkg(run_context &run, std::vector<class_result> &results);

// Adds what a unit met to its class's result.
void merge_result(class_result &into, const class_result &unit);

}  // namespace vpfexport
