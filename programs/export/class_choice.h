// The feature classes a run exports: those of the libraries, coverages and
// classes named (each compared without regard to case; none named: all),
// in the tree's order.  Complex classes are left out: their component
// classes are exported on their own.  Classes are named by their place in
// the tree as well, so that each job finds them in its own database object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vpfdb.h"

namespace vpfexport {

struct class_ref {
    int32_t library = 0, coverage = 0, feature_class = 0;  // indexes in the tree
    std::string library_name, coverage_name, class_name;
    char type = 0;
    std::string label() const;  // LIBRARY/COVERAGE/CLASS
};

struct class_choice {
    std::vector<class_ref> classes;
    std::string error;  // an unknown name, with the names there are
};

class_choice choose_classes(const vpfdb *db, const std::vector<std::string> &libraries,
                            const std::vector<std::string> &coverages,
                            const std::vector<std::string> &classes);

// The class a reference names in a database object of the same tree.
const vpfdb_feature_class *find_class(const vpfdb *db, const class_ref &ref);

}  // namespace vpfexport
