// A coverage: whether its primitives are tiled (and its tile directories
// there), its feature class schema and FCA, its value description tables;
// the classes are made from them in load_classes.cpp.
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

// Each name is compared with an entry's whole key, so a longer key that only starts with one of
// these does not count.
constexpr std::string_view primitive_names[] = {"END", "CND", "EDG", "FAC", "RNG", "TXT"};

// Lets check_tiles tell an untiled coverage, whose primitives lie in its own directory, from a
// tiled one whose tile directories are missing.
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
    // Returning here leaves coverage.tiled as it was and reports no tile. A coverage opened alone
    // comes this way too, since its library has no tiles.
    const std::string key = name_key(coverage.name);
    if (library.tile_list.empty() || key == "TILEREF" || key == "LIBREF") return;
    std::vector<const vpfdb_tile *> present, missing;
    std::vector<std::string> reasons;
    // One link count can settle a whole group: with 12 tiles under one parent, a count of 14 puts
    // the 12 into present without looking up each one. A false answer only means the count did not
    // settle it, so the tiles of that group are then looked up singly.
    for (const tile_group &group : library.tile_groups) {
        if (load.holds_directories(at, group.parent, group.tiles.size())) {
            for (const size_t i : group.tiles) present.push_back(&library.tile_list[i]);
            continue;
        }
        for (const size_t i : group.tiles) {
            const vpfdb_tile *tile = &library.tile_list[i];
            // The reason must start empty for each tile: resolve gives up as soon as it sees one
            // that is set, so text left from one tile would make the next fail too.
            std::string reason;
            if (load.has_directory(at, library.tile_components[i], reason)) {
                present.push_back(tile);
            } else {
                missing.push_back(tile);
                reasons.push_back(reason);
            }
        }
    }
    // Indices are sorted instead of the tiles, because reasons runs parallel to missing. With ids
    // 7 and 3 missing, order becomes 1, 0 and each tile keeps its own reason.
    std::vector<size_t> order(missing.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return missing[a]->id < missing[b]->id; });
    // One tile directory found is enough to make the coverage tiled. With none found, primitives
    // in the coverage's own directory mean it is untiled and nothing is reported; without such
    // primitives it still counts as tiled, and the tiles looked for are reported missing.
    coverage.tiled = !present.empty() || !holds_primitives(at.entries);
    if (!coverage.tiled) return;
    for (const size_t i : order)
        load.damage(joined(at.path, missing[i]->path), 0,
                    "tile " + std::to_string(missing[i]->id) + " (" + missing[i]->name +
                        "): " + reasons[i]);
}

// Sets found to false when FCS cannot be opened or has too few columns, which load_coverage turns
// into an unusable coverage. A bad single row is reported and left out, and found stays true.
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
        // Columns count from 0 and column 0 is not read. The highest index used is 5, hence the
        // check for 6 columns above.
        for (int32_t col = 1; col <= 5; ++col) {
            // A null becomes an empty key. The test below refuses that for the class and both
            // tables, but lets key1 and key2 be empty.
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

// The map is keyed by name_key, as feature_class is in the schema rows, so the two can be matched.
// A missing FCA is no damage and gives an empty map.
std::map<std::string, class_facts> read_fca(loader &load, opened_place &at) {
    std::map<std::string, class_facts> facts;
    opened_table fca = load.open(at, "FCA", true);
    if (!fca.handle) return facts;
    const int32_t name = fca.handle.column("FCLASS"), type = fca.handle.column("TYPE"),
                  description = fca.handle.column("DESCR");
    load.each_row(fca, [&](const vpfh_row *row, int32_t) {
        const std::optional<std::string> key = text_value(row, name);
        if (!key) return true;
        // Rows with the same class share one entry: a later row replaces the description, even
        // with a null, but replaces the type only when its own letter is accepted.
        class_facts &fact = facts[name_key(*key)];
        const std::string letter = name_key(text_value(row, type).value_or(""));
        // Other text, such as two letters or none, is passed over without damage and the type
        // stays as it was.
        if (letter.size() == 1 &&
            std::string_view("PLATC").find(letter[0]) != std::string_view::npos)
            fact.type = letter[0];
        fact.description = text_value(row, description);
        return true;
    });
    return facts;
}

// Both tables add to the one value_list, integer values first, and vdt tells which table a value
// came from. A fault in the first table does not keep the second from being read.
void read_values(loader &load, coverage_node &coverage, opened_place &at) {
    for (const char vdt : {'I', 'T'}) {
        opened_table source = load.open(at, vdt == 'I' ? "INT.VDT" : "CHAR.VDT", true);
        if (!source.handle) continue;
        const int32_t table = source.handle.column("TABLE"),
                      attribute = source.handle.column("ATTRIBUTE"),
                      value = source.handle.column("VALUE"),
                      description = source.handle.column("DESCRIPTION");
        // DESCRIPTION is not required here, as a value can be listed without one.
        if (table < 0 || attribute < 0 || value < 0) {
            load.damage(source.path, 0, "no columns TABLE, ATTRIBUTE and VALUE");
            continue;
        }
        load.each_row(source, [&](const vpfh_row *row, int32_t number) {
            // Zeroed first, because only one of int_value and text_value is set below.
            vpfdb_value item{};
            item.table = load.texts().keep(name_key(text_value(row, table).value_or("")));
            item.attribute = load.texts().keep(name_key(text_value(row, attribute).value_or("")));
            item.vdt = vdt;
            if (vdt == 'I') {
                const std::optional<int32_t> code = int_value(row, value);
                // An integer value that is null or unreadable drops the row, as 0 would pass for a
                // real code. A null text value is kept as an empty string instead.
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

}  // namespace

// The tiles, schema and values are read before add_classes, which is handed the coverage and the
// schema with these filled in. Without a schema the coverage is marked unusable, yet add_classes
// still runs.
void load_coverage(loader &load, library_node &library, coverage_node &coverage, opened_place &at) {
    coverage.usable = 1;
    check_tiles(load, library, coverage, at);
    coverage_schema schema;
    schema.rows = read_schema(load, at, schema.found, schema.spelt);
    schema.fca = read_fca(load, at);
    read_values(load, coverage, at);
    // Uses the name as listed in the directory, so that the path matches the disc; the plain name
    // serves when there is no such table.
    const entry *fcs = find_entry(at.entries, "FCS");
    schema.fcs_path = joined(at.path, fcs != nullptr ? fcs->name : "FCS");
    if (!schema.found) coverage.usable = 0;
    add_classes(load, library, coverage, at, schema);
    // Taken last, since a vector that grows may move its elements and leave an earlier pointer
    // dangling.
    coverage.values = coverage.value_list.data();
    coverage.value_count = int32_t(coverage.value_list.size());
}

}  // namespace vpfdb_detail
