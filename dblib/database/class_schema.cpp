/*
 * Turns the flat rows of a feature class schema into one plan for each class. plan_classes groups
 * the rows by class name and passes each plan through three steps: choose_tables sorts the tables
 * by extension, choose_keys picks the columns that link them, and find_circle looks for relations
 * that close a loop. choose_keys reads what choose_tables set, so these two must keep their order.
 * The plans point at the caller's rows, which must outlive them and stay where they are.
 */
#include "database/class_schema.h"

#include <algorithm>
#include <map>

namespace vpfdb_detail {

namespace {

std::string extension(const std::string &key) {
    const size_t dot = key.rfind('.');
    return dot == std::string::npos ? std::string() : key.substr(dot + 1);
}

void add_once(std::vector<std::string> &list, const std::string &name) {
    if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

// Relations joined as an undirected graph: a relation that joins two
// tables already joined (each relation is listed both ways, so the same
// pair again is no circle) closes a circle.
class circle_finder {
public:
    // Each root stands for a group of joined tables. With A-B, B-A, B-C and C-A in turn, A goes
    // under B, the repeated pair is passed over, B goes under C, and the last finds C as the root
    // of both ends. A table related to itself counts as a circle at once.
    bool joins_circle(const std::string &a, const std::string &b) {
        if (a == b) return true;
        const auto pair = a < b ? std::make_pair(a, b) : std::make_pair(b, a);
        if (!pairs_.insert({pair, true}).second) return false;
        const std::string ra = root(a), rb = root(b);
        if (ra == rb) return true;
        parent_[ra] = rb;
        return false;
    }

private:
    // Follows the parents up to a name that has none. It ends because joins_circle links a root
    // only under a different root, which cannot make a loop.
    std::string root(const std::string &name) {
        std::string at = name;
        for (auto found = parent_.find(at); found != parent_.end(); found = parent_.find(at))
            at = found->second;
        return at;
    }
    std::map<std::pair<std::string, std::string>, bool> pairs_;
    std::map<std::string, std::string> parent_;
};

void find_circle(class_plan &plan) {
    circle_finder finder;
    for (const schema_row *row : plan.rows) {
        if (!finder.joins_circle(row->table1, row->table2)) continue;
        // The text names each table of the class's relations once, not just those on the circle.
        std::vector<std::string> tables;
        for (const schema_row *each : plan.rows) {
            add_once(tables, each->table1);
            add_once(tables, each->table2);
        }
        for (const std::string &table : tables)
            plan.circle += (plan.circle.empty() ? "" : ", ") + table;
        return;
    }
}

// The feature table: a complex class's .CFT before its component tables.
void choose_tables(class_plan &plan) {
    std::vector<std::string> features;
    for (const schema_row *row : plan.rows)
        for (const std::string *table : {&row->table1, &row->table2}) {
            switch (kind_of_table(*table)) {
                case table_kind::feature: add_once(features, *table); break;
                case table_kind::join:
                    if (plan.join_table.empty()) plan.join_table = *table;
                    break;
                case table_kind::primitive: add_once(plan.primitives, *table); break;
            }
        }
    const auto complex = std::find_if(features.begin(), features.end(), [](const std::string &t) {
        return type_of_feature_table(t) == 'C';
    });
    // Brings the complex table to the front and keeps the others in order: A.PFT, B.CFT, C.LFT
    // becomes B.CFT, A.PFT, C.LFT, and the last two then stand as the primitives.
    if (complex != features.end()) std::rotate(features.begin(), complex, complex + 1);
    if (features.empty()) return;
    plan.feature_table = features.front();
    plan.type = type_of_feature_table(plan.feature_table);
    // A complex feature is made of other features, not of primitives.
    if (plan.type == 'C') plan.primitives.assign(features.begin() + 1, features.end());
}

// The columns: the one of the table that names a primitive (the join
// table's when there is one, else the feature table's), and the join
// table's that names the feature.
void choose_keys(class_plan &plan) {
    const std::string &holder = plan.join_table.empty() ? plan.feature_table : plan.join_table;
    for (const schema_row *row : plan.rows) {
        // A relation may be written from either end. LAKE.AJT FAC_ID to FAC ID, or the same turned
        // round, gives FAC_ID, the column on the holder's side, and the first match stays.
        const bool forward = row->table1 == holder;
        const std::string &other = forward ? row->table2 : row->table1;
        if ((forward || row->table2 == holder) && plan.primitive_key.empty() &&
            std::find(plan.primitives.begin(), plan.primitives.end(), other) !=
                plan.primitives.end())
            plan.primitive_key = forward ? row->key1 : row->key2;
        if (plan.join_table.empty() || !plan.join_feature_key.empty()) continue;
        if (row->table1 == plan.join_table && row->table2 == plan.feature_table)
            plan.join_feature_key = row->key1;
        else if (row->table2 == plan.join_table && row->table1 == plan.feature_table)
            plan.join_feature_key = row->key2;
    }
}

}  // namespace

table_kind kind_of_table(const std::string &key) {
    const std::string ext = extension(key);
    // The ending FT is not enough: X.QFT has no known class type and falls through to primitive,
    // as does a name without an extension.
    if (ext.size() == 3 && ext[1] == 'F' && ext[2] == 'T' && type_of_feature_table(key) != 0)
        return table_kind::feature;
    if (ext.size() == 3 && ext[1] == 'J' && ext[2] == 'T') return table_kind::join;
    return table_kind::primitive;
}

char type_of_feature_table(const std::string &key) {
    const std::string ext = extension(key);
    if (ext.size() != 3 || ext[1] != 'F' || ext[2] != 'T') return 0;
    return std::string_view("PLATC").find(ext[0]) != std::string_view::npos ? ext[0] : 0;
}

std::vector<class_plan> plan_classes(const std::vector<schema_row> &rows) {
    std::vector<class_plan> plans;
    std::map<std::string, size_t> index;
    for (const schema_row &row : rows) {
        // plans.size() is the place a new plan is about to take; for a known class, insert leaves
        // the old place alone. Places are kept, not pointers, because plans moves its elements as
        // it grows.
        const auto [at, added] = index.insert({row.feature_class, plans.size()});
        if (added) {
            plans.emplace_back();
            plans.back().name = row.feature_class;
        }
        plans[at->second].rows.push_back(&row);
    }
    for (class_plan &plan : plans) {
        choose_tables(plan);
        choose_keys(plan);
        find_circle(plan);
    }
    return plans;
}

}  // namespace vpfdb_detail
