// tabplot --features: the features of a database's classes drawn into one
// SVG picture - polygons filled with their holes left open (even-odd),
// lines stroked, points as dots - one colour a class, named with its
// description in the legend.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dump/svg_view.h"
#include "dump/tool_program.h"

namespace vpfexport {

struct plot_request {
    std::string path;                  // the database, library or coverage
    std::vector<std::string> classes;  // none: all
    std::optional<std::string> output;
    std::optional<std::string> title;
    std::optional<dump::svg::box> extent;  // none: the features'
    int width = 1024;
    int height_cap = 2048;
};

// The exit status, as tabplot's: 0 drawn, 1 not opened or not written,
// 2 damaged features or a usage error.
int plot_features(const dump::program &tool, const plot_request &request);

}  // namespace vpfexport
