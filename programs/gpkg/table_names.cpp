/*
 * Turns class paths into table names that stay distinct when compared without regard to case. One
 * pass counts how often each folded class name occurs; a second picks the short or the qualified
 * form and numbers what still clashes.
 */
#include "gpkg/table_names.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string_view>

namespace gpkg {

namespace {

std::string folded(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

bool is_reserved(std::string_view name) {
    const std::string lower = folded(name);
    for (std::string_view prefix : {"gpkg_", "rtree_", "sqlite_"})
        if (lower.starts_with(prefix)) return true;
    return false;
}

std::string qualified(const class_path &path) {
    return path.library + "_" + path.coverage + "_" + path.feature_class;
}

}  // namespace

std::vector<std::string> table_names(const std::vector<class_path> &classes) {
    std::map<std::string, int> uses;
    for (const class_path &path : classes) ++uses[folded(path.feature_class)];
    std::vector<std::string> names;
    names.reserve(classes.size());
    std::set<std::string> taken;
    for (const class_path &path : classes) {
        const bool plain =
            uses[folded(path.feature_class)] == 1 && !is_reserved(path.feature_class);
        const std::string base = plain ? path.feature_class : qualified(path);
        std::string name = base;
        // taken holds folded names, and a successful insert also claims the name. With A_B_Road
        // taken, A_B_ROAD folds to the same text, so A_B_ROAD_2 is tried, then A_B_ROAD_3.
        for (int n = 2; !taken.insert(folded(name)).second; ++n)
            name = base + "_" + std::to_string(n);
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace gpkg
