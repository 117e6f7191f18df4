// A coverage's feature classes derived from its feature class schema: for
// each class, which of the tables its relations name is the feature
// table, the join table and the primitives, and through which columns.
// The rows are read as they stand; nothing is guessed from the names but
// a table's kind, which its extension tells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vpfdb_detail {

// One row of the schema, the names as keys (upper case, no suffix).
struct schema_row {
    int32_t row = 0;
    std::string feature_class;
    std::string table1, key1, table2, key2;
};

// What a table is, by its name's extension.
enum class table_kind { feature, join, primitive };
table_kind kind_of_table(const std::string &key);
// The class type a feature table's extension gives ('P' for .PFT), or 0.
char type_of_feature_table(const std::string &key);

struct class_plan {
    std::string name;
    std::vector<const schema_row *> rows;
    std::string feature_table;            // empty when none
    std::string join_table;               // empty when none
    std::vector<std::string> primitives;  // in the order named
    std::string primitive_key;            // the column naming a primitive
    std::string join_feature_key;         // the join table's column naming the feature
    char type = 0;                        // from the feature table's extension
    std::string circle;                   // the tables of a circle, when the relations make one
};

// The classes in the order of their first row.
std::vector<class_plan> plan_classes(const std::vector<schema_row> &rows);

}  // namespace vpfdb_detail
