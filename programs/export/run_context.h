// What every part of one export run shares: the tool for its messages,
// the settings, the classes chosen and the units of work they are cut
// into, the selection made from the settings, and the progress line.
//
// A unit is one class in an untiled coverage; in a tiled one, one unit a
// tile (in TILEREF's order) and one for the rows whose tile is not known,
// which only reports their damage.  The units are the same whatever the
// number of jobs, and the output is put together in their order, so it is
// the same bytes whatever the number of jobs.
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
    int32_t tile_id;  // the selection's: 0 every tile, > 0 one, -1 the rows of no known tile
};

struct run_context {
    const dump::program &tool;
    const settings &wanted;
    const std::vector<class_ref> &classes;
    const std::vector<export_unit> &units;
    const vpfdb_selection &selection;
    progress_line &progress;
    const vpfdb *db;  // the main thread's, for the tree's facts

    // The units of each class not done yet, for the progress line.
    std::unique_ptr<std::atomic<int64_t>[]> units_left;

    // The selection of one unit.
    vpfdb_selection selection_of(const export_unit &unit) const {
        vpfdb_selection s = selection;
        s.tile_id = unit.tile_id;
        return s;
    }
    // Counts a unit done; true when it was its class's last.
    bool unit_done(const export_unit &unit) {
        if (unit.tile_id >= 0) progress.tile_done();
        const bool last = --units_left[unit.class_index] == 0;
        if (last) progress.class_done();
        return last;
    }
};

// The units of the classes, as above; a tile whose extent is outside the
// selection's box is left out.
std::vector<export_unit> units_of(const vpfdb *db, const std::vector<class_ref> &classes,
                                  const vpfdb_selection &selection);

// The GeoJSON formats: a file per class below -o DIR, one class on
// standard output, or GeoJSON Lines on standard output or -o FILE.
dump::status export_json(run_context &run, std::vector<class_result> &results);

// The GeoPackage of -o FILE.
dump::status export_gpkg(run_context &run, std::vector<class_result> &results);

// Adds what a unit met to its class's result.
void merge_result(class_result &into, const class_result &unit);

}  // namespace vpfexport
