// What a coverage's schema tables give the making of its feature classes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "database/class_schema.h"
#include "database/loader.h"

namespace vpfdb_detail {

// The names as the schema spells them, by their keys: what the tree shows.
using spellings = std::map<std::string, std::string>;

// A class's type and description from FCA.
struct class_facts {
    char type = 0;
    std::optional<std::string> description;
};

struct coverage_schema {
    bool found = false;  // FCS read
    std::vector<schema_row> rows;
    spellings spelt;
    std::map<std::string, class_facts> fca;
    std::string fcs_path;
};

// The coverage's classes, from its schema or, without one, from the
// feature tables on disc.
void add_classes(loader &load, const library_node &library, coverage_node &coverage,
                 opened_place &at, const coverage_schema &schema);

}  // namespace vpfdb_detail
