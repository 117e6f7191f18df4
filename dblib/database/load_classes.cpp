// A coverage's feature classes from its schema's rows: for each, the
// tables its relations name (each checked to be there), their key columns
// (each checked to be a column), and its feature table's header: the
// feature count, the attributes and the narrative.  Without a schema, the
// feature tables on disc.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "database/class_schema.h"
#include "database/coverage_schema.h"
#include "database/loader.h"
#include "database/names.h"

namespace vpfdb_detail {

namespace {

// Whether a primitive table named by the schema is there: in the
// coverage's directory, or in one of its tile directories.
bool has_table(loader &load, const library_node &library, const coverage_node &coverage,
               opened_place &at, const std::string &name, bool primitive) {
    // The listing already in memory answers for most names without opening a directory, so the
    // tiles are asked last, and then only for a primitive of a tiled coverage.
    if (find_entry(at.entries, name) != nullptr) return true;
    if (!primitive || !coverage.tiled) return false;
    for (const vpfdb_tile &tile : library.tile_list) {
        if (tile.path == nullptr) continue;
        // tile_components runs parallel to tile_list, so the tile's offset in one is its index in
        // the other; the two must stay the same length and order. One tile that holds the table is
        // enough, as a tile need not have each primitive.
        if (load.has_table_below(
                at, library.tile_components[size_t(&tile - library.tile_list.data())], name))
            return true;
    }
    return false;
}

void read_feature_table(loader &load, opened_place &at, vpfdb_feature_class &item,
                        class_node &parts) {
    opened_table source = load.open(at, item.feature_table, false);
    // Without a handle the class is kept but marked unusable, and its feature count stays at the
    // -1 the callers set, which tells an unread table from one with 0 rows.
    if (!source.handle) {
        item.usable = 0;
        return;
    }
    vpfh_table *handle = source.handle.get();
    item.feature_count = vpfh_row_count(handle);
    // A description the class already has, from FCA, goes before the one in the table's header,
    // which only fills a gap.
    if (const std::string_view description = trimmed(vpfh_description(handle));
        item.description == nullptr && !description.empty())
        item.description = load.texts().keep(description);
    for (int32_t col = 0; col < vpfh_column_count(handle); ++col) {
        vpfh_column_info info{};
        if (vpfh_column(handle, col, &info) != VPFH_OK) continue;
        vpfdb_attribute attribute{};
        // info is gone after this turn and source at the end of the method, so the texts that the
        // attributes point at are put in the loader's arena.
        attribute.name = load.texts().keep(info.name);
        attribute.type = info.type;
        attribute.count = info.count;
        attribute.description =
            *info.description != '\0' ? load.texts().keep(info.description) : nullptr;
        attribute.value_table =
            *info.value_table != '\0' ? load.texts().keep(info.value_table) : nullptr;
        parts.attributes.push_back(attribute);
    }
    const std::string narrative = vpfh_narrative_table(handle);
    if (!narrative.empty()) {
        // A narrative that does not open leaves the field null and the class usable.
        if (opened_table doc = load.open(at, narrative, false); doc.handle)
            item.narrative = load.texts().keep(load.narrative_text(doc));
    }
}

// Each key column a relation names in a feature or join table is one of
// that table's columns: a key that names none points nowhere.
void check_keys(loader &load, opened_place &at, const class_plan &plan, const class_node &parts,
                const std::string &fcs_path, const std::string &label) {
    // The feature table's columns are read already.
    std::map<std::string, std::set<std::string>> columns;
    // Seeding the map with these columns saves opening the feature table again; other join and
    // feature tables are opened on first need and then found in the map.
    for (const vpfdb_attribute &attribute : parts.attributes)
        columns[plan.feature_table].insert(name_key(attribute.name));
    for (const schema_row *row : plan.rows)
        for (const auto &[table, key] :
             {std::pair(&row->table1, &row->key1), std::pair(&row->table2, &row->key2)}) {
            // The keys on a primitive's side are not checked, since a primitive may lie in the
            // tile directories and not in this one.
            if (kind_of_table(*table) == table_kind::primitive) continue;
            if (!columns.count(*table)) {
                std::set<std::string> &names = columns[*table];
                opened_table source = open_table(at.dir, at.entries, at.path, *table);
                // The handle is tested in the loop condition, so a table that did not open leaves
                // an empty set, and the test on names below then stays silent about its keys.
                for (int32_t col = 0; source.handle && col < source.handle.column_count(); ++col) {
                    vpfh_column_info info{};
                    if (vpfh_column(source.handle.get(), col, &info) == VPFH_OK)
                        names.insert(name_key(info.name));
                }
            }
            const std::set<std::string> &names = columns[*table];
            // With columns ID and F_CODE read, a relation through FAC_ID is reported at its schema
            // row. Both sides are keys, so spelling does not matter. The finding is only recorded;
            // the class's usable flag is not touched.
            if (!names.empty() && !names.count(*key))
                load.damage(fcs_path, row->row,
                            label + ": column " + *key + " is not in table " + *table);
        }
}

void add_class(loader &load, const library_node &library, coverage_node &coverage, opened_place &at,
               const class_plan &plan, const std::map<std::string, class_facts> &fca,
               const std::string &fcs_path, const spellings &spelt) {
    arena &texts = load.texts();
    // The plan works with keys, while the tree shows names as the schema spells them; a key
    // without a spelling is shown as it is.
    const auto spelled = [&](const std::string &key) {
        const auto found = spelt.find(key);
        return texts.keep(found != spelt.end() ? found->second : key);
    };
    vpfdb_feature_class item{};
    // class_parts and class_list grow together, one element each for a class, because add_classes
    // later pairs them by index. The reference is good for this call, as nothing else is added to
    // class_parts meanwhile.
    class_node &parts = coverage.class_parts.emplace_back();
    item.name = spelled(plan.name);
    item.coverage = &coverage;
    item.usable = 1;
    item.feature_count = -1;
    item.type = plan.type;
    if (const auto fact = fca.find(plan.name); fact != fca.end()) {
        // A type given in FCA replaces the one read from the extension; 0 means FCA gave none.
        if (fact->second.type != 0) item.type = fact->second.type;
        item.description = texts.keep(fact->second.description);
    }
    const std::string label = "feature class " + plan.name;
    if (!plan.circle.empty()) {
        load.damage(fcs_path, plan.rows.front()->row,
                    label + ": its relations point in a circle (" + plan.circle + ")");
        item.usable = 0;
    }
    // Every table the relations name is checked, each once.
    std::set<std::string> checked;
    for (const schema_row *row : plan.rows)
        for (const std::string *table : {&row->table1, &row->table2}) {
            // Relations are listed both ways, so the same table comes up again and again; without
            // this test a missing one would be reported for each row that names it.
            if (!checked.insert(*table).second) continue;
            // The name is checked before it is looked for, so a refused name does not reach the
            // search through the tile directories.
            if (std::string fault = component_fault(*table); !fault.empty()) {
                load.damage(fcs_path, row->row, label + ": table refused: " + fault);
                item.usable = 0;
            } else if (!has_table(load, library, coverage, at, *table,
                                  kind_of_table(*table) == table_kind::primitive)) {
                load.damage(fcs_path, row->row,
                            label + ": names table " + *table + ", which is not there");
                item.usable = 0;
            }
        }
    for (const schema_row *row : plan.rows)
        parts.relations.push_back({row->row, spelled(row->table1), spelled(row->key1),
                                   spelled(row->table2), spelled(row->key2)});
    for (const std::string &primitive : plan.primitives)
        parts.primitive_tables.push_back(spelled(primitive));
    if (!plan.join_table.empty()) item.join_table = spelled(plan.join_table);
    if (!plan.primitive_key.empty()) item.primitive_key = spelled(plan.primitive_key);
    if (!plan.join_feature_key.empty()) item.join_feature_key = spelled(plan.join_feature_key);
    if (plan.feature_table.empty()) {
        load.damage(fcs_path, plan.rows.front()->row,
                    label + ": no feature table among its relations");
        item.usable = 0;
    } else {
        item.feature_table = spelled(plan.feature_table);
        // A feature table that is refused or absent was reported in the loop above, so it is
        // passed over here without a second report. item.feature_table has to be set first, since
        // read_feature_table opens the table by that field.
        if (component_fault(plan.feature_table).empty() &&
            find_entry(at.entries, plan.feature_table))
            read_feature_table(load, at, item, parts);
    }
    // Runs after the feature table is read, because it relies on parts.attributes, and only for a
    // class still usable, so that a missing table does not bring on further reports about its
    // columns.
    if (item.usable) check_keys(load, at, plan, parts, fcs_path, label);
    coverage.class_list.push_back(item);
}

// Without a schema the feature tables on disc are the classes, so that a
// damaged coverage still shows what it holds.
std::vector<class_plan> classes_on_disc(const opened_place &at) {
    std::vector<std::string> names;
    for (const entry &item : at.entries)
        if (kind_of_table(item.key) == table_kind::feature) names.push_back(item.key);
    // The listing comes in no order, so sorting gives the same classes in the same order on each
    // disc.
    std::sort(names.begin(), names.end());
    std::vector<class_plan> plans;
    for (const std::string &name : names) {
        class_plan plan;
        // LAKE.AFT gives the class LAKE. The dot is there, as a name without one has no extension
        // and is not a feature table.
        plan.name = name.substr(0, name.rfind('.'));
        plan.feature_table = name;
        plan.type = type_of_feature_table(name);
        plans.push_back(std::move(plan));
    }
    return plans;
}

}  // namespace

void add_classes(loader &load, const library_node &library, coverage_node &coverage,
                 opened_place &at, const coverage_schema &schema) {
    // A schema that was read but has no rows gives no classes; the feature tables on disc are used
    // only when it was not read at all.
    if (schema.found) {
        for (const class_plan &plan : plan_classes(schema.rows))
            add_class(load, library, coverage, at, plan, schema.fca, schema.fcs_path, schema.spelt);
    } else {
        for (const class_plan &plan : classes_on_disc(at)) {
            vpfdb_feature_class item{};
            class_node &parts = coverage.class_parts.emplace_back();
            item.name = load.texts().keep(plan.name);
            item.type = plan.type;
            item.coverage = &coverage;
            item.feature_count = -1;
            item.feature_table = load.texts().keep(plan.feature_table);
            // Without relations there is no join table and no key column, so the class shows its
            // attributes and count but is marked unusable.
            item.usable = 0;
            if (const auto fact = schema.fca.find(plan.name); fact != schema.fca.end())
                item.description = load.texts().keep(fact->second.description);
            read_feature_table(load, at, item, parts);
            coverage.class_list.push_back(item);
        }
    }
    // The parts are in place now: point at them.
    for (size_t i = 0; i < coverage.class_list.size(); ++i) {
        vpfdb_feature_class &item = coverage.class_list[i];
        class_node &parts = coverage.class_parts[i];
        item.primitive_tables = parts.primitive_tables.data();
        item.primitive_table_count = int32_t(parts.primitive_tables.size());
        item.attributes = parts.attributes.data();
        item.attribute_count = int32_t(parts.attributes.size());
        item.relations = parts.relations.data();
        item.relation_count = int32_t(parts.relations.size());
    }
    coverage.classes = coverage.class_list.data();
    coverage.class_count = int32_t(coverage.class_list.size());
}

}  // namespace vpfdb_detail
