// What a vpfexport run is asked for, read from its command line: the
// output format and place, the classes chosen, the selection, the
// decoding of coded values, the number of jobs and what is shown while
// it runs.  A line that does not hold together is a usage error, whose
// reason error names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dump/arguments.h"
#include "vpffeature.h"

namespace vpfexport {

enum class format { geojson, geojsonseq, gpkg };

struct condition {
    std::string name, value;
};

struct settings {
    format output_format = format::geojson;
    std::optional<std::string> output;                       // -o: a directory (geojson) or a file
    std::string path;                                        // the database, library or coverage
    std::vector<std::string> libraries, coverages, classes;  // empty: all
    std::optional<vpfdb_extent> bbox;
    std::vector<condition> conditions;
    bool decode = false;
    bool merge_tiles = false;
    int jobs = 1;
    bool progress = false;  // asked for with --progress
    bool quiet = false;
    std::string error;  // the usage error; empty when the line is sound
};

// The options vpfexport takes besides --help and --version.
std::vector<dump::option_spec> option_specs();

// default_jobs: the number used without --jobs (the processors).
settings read_settings(const dump::arguments &args, int default_jobs);

}  // namespace vpfexport
