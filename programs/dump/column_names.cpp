/*
 * Makes column names distinct in two passes: gather every stored name, then hand out names in
 * column order.
 */
#include "dump/column_names.h"

#include <map>
#include <set>

namespace dump {

std::vector<std::string> unique_column_names(const table_desc &table) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    // Gathered first, so that no suffixed name takes one a later column stores.
    for (int32_t c = 0; c < table.column_count; ++c) taken.insert(table.columns[c].column_name);
    std::map<std::string, int> seen;  // times each stored name was met
    for (int32_t c = 0; c < table.column_count; ++c) {
        const std::string name = table.columns[c].column_name;
        int &times = seen[name];
        if (++times == 1) {
            names.push_back(name);
            continue;
        }
        // With A, A, A_2 the second A passes over A_2 and becomes A_3; times stays 3, so another A
        // tries A_4.
        std::string unique = name + "_" + std::to_string(times);
        while (taken.count(unique) != 0) unique = name + "_" + std::to_string(++times);
        taken.insert(unique);
        names.push_back(unique);
    }
    return names;
}

}  // namespace dump
