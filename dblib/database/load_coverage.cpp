// A coverage: its feature classes from FCS (with FCA's types and
// descriptions where it is there), each class's feature table header, its
// value description tables, and whether its primitives are tiled.
#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "database/class_schema.h"
#include "database/loader.h"
#include "database/names.h"

namespace vpfdb_detail {

namespace {

constexpr std::string_view primitive_names[] = {"END", "CND", "EDG", "FAC", "RNG", "TXT"};

bool holds_primitives(const std::vector<entry> &entries) {
    return std::any_of(entries.begin(), entries.end(), [](const entry &item) {
        return std::find(std::begin(primitive_names), std::end(primitive_names), item.key) !=
               std::end(primitive_names);
    });
}

// Tiled when the library has tiles and the coverage is not one of the
// reference coverages: its tile directories must then all be there.
void check_tiles(loader &load, const library_node &library, coverage_node &coverage,
                 opened_place &at) {
    const std::string key = name_key(coverage.name);
    if (library.tile_list.empty() || key == "TILEREF" || key == "LIBREF") return;
    std::vector<const vpfdb_tile *> present, missing;
    std::vector<std::string> reasons;
    for (const tile_group &group : library.tile_groups) {
        if (load.holds_directories(at, group.parent, group.tiles.size())) {
            for (const size_t i : group.tiles) present.push_back(&library.tile_list[i]);
            continue;
        }
        for (const size_t i : group.tiles) {
            const vpfdb_tile *tile = &library.tile_list[i];
            std::string reason;
            if (load.has_directory(at, library.tile_components[i], reason)) {
                present.push_back(tile);
            } else {
                missing.push_back(tile);
                reasons.push_back(reason);
            }
        }
    }
    std::vector<size_t> order(missing.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return missing[a]->id < missing[b]->id; });
    coverage.tiled = !present.empty() || !holds_primitives(at.entries);
    if (!coverage.tiled) return;
    for (const size_t i : order)
        load.damage(joined(at.path, missing[i]->path), 0,
                    "tile " + std::to_string(missing[i]->id) + " (" + missing[i]->name +
                        "): " + reasons[i]);
}

// The names as the schema spells them, by their keys: what the tree shows.
using spellings = std::map<std::string, std::string>;

std::vector<schema_row> read_schema(loader &load, opened_place &at, bool &found, spellings &spelt) {
    std::vector<schema_row> rows;
    opened_table fcs = load.open(at, "FCS", false);
    found = bool(fcs.handle);
    if (!fcs.handle) return rows;
    // By position: the key columns are TABLE1_KEY and TABLE2_KEY in some
    // products, FOREIGN_KEY and PRIMARY_KEY in others.
    if (fcs.handle.column_count() < 6) {
        load.damage(fcs.path, 0, "fewer than the 6 columns of a feature class schema");
        found = false;
        return rows;
    }
    load.each_row(fcs, [&](const vpfh_row *row, int32_t number) {
        schema_row item;
        item.row = number;
        std::string *fields[] = {&item.feature_class, &item.table1, &item.key1, &item.table2,
                                 &item.key2};
        for (int32_t col = 1; col <= 5; ++col) {
            const std::string stored = text_value(row, col).value_or("");
            *fields[col - 1] = name_key(stored);
            spelt.emplace(*fields[col - 1], stored);
        }
        if (item.feature_class.empty() || item.table1.empty() || item.table2.empty())
            load.damage(fcs.path, number, "a relation without its class or tables");
        else
            rows.push_back(std::move(item));
        return true;
    });
    return rows;
}

struct class_facts {
    char type = 0;
    std::optional<std::string> description;
};

std::map<std::string, class_facts> read_fca(loader &load, opened_place &at) {
    std::map<std::string, class_facts> facts;
    opened_table fca = load.open(at, "FCA", true);
    if (!fca.handle) return facts;
    const int32_t name = fca.handle.column("FCLASS"), type = fca.handle.column("TYPE"),
                  description = fca.handle.column("DESCR");
    load.each_row(fca, [&](const vpfh_row *row, int32_t) {
        const std::optional<std::string> key = text_value(row, name);
        if (!key) return true;
        class_facts &fact = facts[name_key(*key)];
        const std::string letter = name_key(text_value(row, type).value_or(""));
        if (letter.size() == 1 &&
            std::string_view("PLATC").find(letter[0]) != std::string_view::npos)
            fact.type = letter[0];
        fact.description = text_value(row, description);
        return true;
    });
    return facts;
}

void read_values(loader &load, coverage_node &coverage, opened_place &at) {
    for (const char vdt : {'I', 'T'}) {
        opened_table source = load.open(at, vdt == 'I' ? "INT.VDT" : "CHAR.VDT", true);
        if (!source.handle) continue;
        const int32_t table = source.handle.column("TABLE"),
                      attribute = source.handle.column("ATTRIBUTE"),
                      value = source.handle.column("VALUE"),
                      description = source.handle.column("DESCRIPTION");
        if (table < 0 || attribute < 0 || value < 0) {
            load.damage(source.path, 0, "no columns TABLE, ATTRIBUTE and VALUE");
            continue;
        }
        load.each_row(source, [&](const vpfh_row *row, int32_t number) {
            vpfdb_value item{};
            item.table = load.texts().keep(name_key(text_value(row, table).value_or("")));
            item.attribute = load.texts().keep(name_key(text_value(row, attribute).value_or("")));
            item.vdt = vdt;
            if (vdt == 'I') {
                const std::optional<int32_t> code = int_value(row, value);
                if (!code) {
                    load.damage(source.path, number, "a value that is no integer");
                    return true;
                }
                item.int_value = *code;
            } else {
                item.text_value = load.texts().keep(text_value(row, value).value_or(""));
            }
            item.description = load.texts().keep(text_value(row, description));
            coverage.value_list.push_back(item);
            return true;
        });
    }
}

// Whether a primitive table named by the schema is there: in the
// coverage's directory, or in one of its tile directories.
bool has_table(loader &load, const library_node &library, const coverage_node &coverage,
               opened_place &at, const std::string &name, bool primitive) {
    if (find_entry(at.entries, name) != nullptr) return true;
    if (!primitive || !coverage.tiled) return false;
    for (const vpfdb_tile &tile : library.tile_list) {
        if (tile.path == nullptr) continue;
        if (load.has_table_below(
                at, library.tile_components[size_t(&tile - library.tile_list.data())], name))
            return true;
    }
    return false;
}

void read_feature_table(loader &load, opened_place &at, vpfdb_feature_class &item,
                        class_node &parts) {
    opened_table source = load.open(at, item.feature_table, false);
    if (!source.handle) {
        item.usable = 0;
        return;
    }
    vpfh_table *handle = source.handle.get();
    item.feature_count = vpfh_row_count(handle);
    if (const std::string_view description = trimmed(vpfh_description(handle));
        item.description == nullptr && !description.empty())
        item.description = load.texts().keep(description);
    for (int32_t col = 0; col < vpfh_column_count(handle); ++col) {
        vpfh_column_info info{};
        if (vpfh_column(handle, col, &info) != VPFH_OK) continue;
        vpfdb_attribute attribute{};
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
    for (const vpfdb_attribute &attribute : parts.attributes)
        columns[plan.feature_table].insert(name_key(attribute.name));
    for (const schema_row *row : plan.rows)
        for (const auto &[table, key] :
             {std::pair(&row->table1, &row->key1), std::pair(&row->table2, &row->key2)}) {
            if (kind_of_table(*table) == table_kind::primitive) continue;
            if (!columns.count(*table)) {
                std::set<std::string> &names = columns[*table];
                opened_table source = open_table(at.dir, at.entries, at.path, *table);
                for (int32_t col = 0; source.handle && col < source.handle.column_count(); ++col) {
                    vpfh_column_info info{};
                    if (vpfh_column(source.handle.get(), col, &info) == VPFH_OK)
                        names.insert(name_key(info.name));
                }
            }
            const std::set<std::string> &names = columns[*table];
            if (!names.empty() && !names.count(*key))
                load.damage(fcs_path, row->row,
                            label + ": column " + *key + " is not in table " + *table);
        }
}

void add_class(loader &load, const library_node &library, coverage_node &coverage, opened_place &at,
               const class_plan &plan, const std::map<std::string, class_facts> &fca,
               const std::string &fcs_path, const spellings &spelt) {
    arena &texts = load.texts();
    const auto spelled = [&](const std::string &key) {
        const auto found = spelt.find(key);
        return texts.keep(found != spelt.end() ? found->second : key);
    };
    vpfdb_feature_class item{};
    class_node &parts = coverage.class_parts.emplace_back();
    item.name = spelled(plan.name);
    item.coverage = &coverage;
    item.usable = 1;
    item.feature_count = -1;
    item.type = plan.type;
    if (const auto fact = fca.find(plan.name); fact != fca.end()) {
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
            if (!checked.insert(*table).second) continue;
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
        if (component_fault(plan.feature_table).empty() &&
            find_entry(at.entries, plan.feature_table))
            read_feature_table(load, at, item, parts);
    }
    if (item.usable) check_keys(load, at, plan, parts, fcs_path, label);
    coverage.class_list.push_back(item);
}

// Without a schema the feature tables on disc are the classes, so that a
// damaged coverage still shows what it holds.
std::vector<class_plan> classes_on_disc(const opened_place &at) {
    std::vector<std::string> names;
    for (const entry &item : at.entries)
        if (kind_of_table(item.key) == table_kind::feature) names.push_back(item.key);
    std::sort(names.begin(), names.end());
    std::vector<class_plan> plans;
    for (const std::string &name : names) {
        class_plan plan;
        plan.name = name.substr(0, name.rfind('.'));
        plan.feature_table = name;
        plan.type = type_of_feature_table(name);
        plans.push_back(std::move(plan));
    }
    return plans;
}

}  // namespace

void load_coverage(loader &load, library_node &library, coverage_node &coverage, opened_place &at) {
    coverage.usable = 1;
    check_tiles(load, library, coverage, at);
    bool have_schema = false;
    spellings spelt;
    const std::vector<schema_row> rows = read_schema(load, at, have_schema, spelt);
    const std::map<std::string, class_facts> fca = read_fca(load, at);
    read_values(load, coverage, at);
    const entry *fcs = find_entry(at.entries, "FCS");
    const std::string fcs_path = joined(at.path, fcs != nullptr ? fcs->name : "FCS");
    if (have_schema) {
        for (const class_plan &plan : plan_classes(rows))
            add_class(load, library, coverage, at, plan, fca, fcs_path, spelt);
    } else {
        coverage.usable = 0;
        for (const class_plan &plan : classes_on_disc(at)) {
            vpfdb_feature_class item{};
            class_node &parts = coverage.class_parts.emplace_back();
            item.name = load.texts().keep(plan.name);
            item.type = plan.type;
            item.coverage = &coverage;
            item.feature_count = -1;
            item.feature_table = load.texts().keep(plan.feature_table);
            item.usable = 0;
            if (const auto fact = fca.find(plan.name); fact != fca.end())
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
    coverage.values = coverage.value_list.data();
    coverage.value_count = int32_t(coverage.value_list.size());
}

}  // namespace vpfdb_detail
