// What every part of one export run shares: the tool for its messages,
// the settings, the classes chosen, the selection made from the settings,
// and the progress line.
#pragma once

#include <string>
#include <vector>

#include "dump/tool_program.h"
#include "export/class_choice.h"
#include "export/class_walk.h"
#include "export/progress.h"
#include "export/settings.h"
#include "vpffeature.h"

namespace vpfexport {

struct run_context {
    const dump::program &tool;
    const settings &wanted;
    const std::vector<class_ref> &classes;
    const vpfdb_selection &selection;
    progress_line &progress;
    const vpfdb *db;  // the main thread's, for the tree's facts
};

// The tiles a class's features come from (1 for an untiled coverage).
int64_t tiles_of(const vpfdb *db, const class_ref &ref);

// Counts each tile a class's features move on to, for the progress line.
class tile_counter {
public:
    tile_counter(run_context &run, int64_t tiles) : run_(run), tiles_(tiles) {}
    void saw(const vpfdb_feature &feature) {
        if (feature.tile_id == last_) return;
        if (seen_ > 0 && seen_ < tiles_) run_.progress.tile_done();
        ++seen_;
        last_ = feature.tile_id;
    }
    // At the class's end: the tiles not counted yet.
    void finish() {
        run_.progress.class_done(tiles_ - std::min(std::max(seen_ - 1, int64_t(0)), tiles_));
    }

private:
    run_context &run_;
    int64_t tiles_;
    int64_t seen_ = 0;
    int32_t last_ = -1;
};

// The GeoJSON formats: a file per class below -o DIR, one class on
// standard output, or GeoJSON Lines on standard output or -o FILE.
dump::status export_json(run_context &run, std::vector<class_result> &results);

// The GeoPackage of -o FILE.
dump::status export_gpkg(run_context &run, std::vector<class_result> &results);

}  // namespace vpfexport
