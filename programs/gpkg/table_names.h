// The names of the feature tables of one GeoPackage.  A class's table is
// named after the class alone (ROADL), unless another class of the
// export, in any library or coverage, has the same name compared without
// regard to case: then every class of that name gets its library and
// coverage before it, joined by underscores (NOAMER_TRANS_ROADL).  Should
// even those repeat (names that differ only in case), a number follows
// from the second on (_2, _3, in the order the classes were given).  The
// names never start with "gpkg_", "rtree_" or "sqlite_", which the
// standard and SQLite keep for themselves: such a name gets its library
// and coverage before it too.
#pragma once

#include <string>
#include <vector>

namespace gpkg {

struct class_path {
    std::string library;
    std::string coverage;
    std::string feature_class;
};

// One table name per class, in the order given; the same classes in the
// same order always give the same names.
std::vector<std::string> table_names(const std::vector<class_path> &classes);

}  // namespace gpkg
