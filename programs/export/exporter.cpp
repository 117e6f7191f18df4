/*
 * Takes a run from the opened database to its exit status. The classes chosen by name are narrowed
 * to those that can satisfy the conditions, then cut into units of rows, and a run_context
 * carrying all this goes to the writer of the wanted format. The writer fills one class_result per
 * class, and these are reported together with the database's own damage. The database stays open
 * until that report is done, because its path and damage are read from it.
 */
#include "export/exporter.h"

#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/run_context.h"
#include "export/tile_links.h"

namespace vpfexport {

// Each class gets at least one unit, in the order of classes. Row numbers start at 1, and a unit
// of 0, 0 means the whole class. If rows_in_unit were 1000, a class of 2500 rows would give 1,
// 1000, then 1001, 1000, then 2001, 500.
std::vector<export_unit> units_of(const vpfdb *db, const std::vector<class_ref> &classes,
                                  bool merge_tiles) {
    std::vector<export_unit> units;
    for (size_t i = 0; i < classes.size(); ++i) {
        const vpfdb_feature_class *item = find_class(db, classes[i]);
        const int32_t rows = item != nullptr ? item->feature_count : -1;
        // A class that was not found or has no positive row count also becomes one whole unit, so
        // that walk_class still runs for it and can report it. One whose pieces are merged must
        // stay whole, as walk_class merges only then.
        if (rows <= 0 || (merge_tiles && item != nullptr && merges_tiles(*item))) {
            units.push_back({i, 0, 0});
            continue;
        }
        for (int32_t first = 1; first <= rows; first += std::min(rows_in_unit, rows - first + 1))
            units.push_back({i, first, std::min(rows_in_unit, rows - first + 1)});
    }
    return units;
}

// An untiled coverage, or a library without tiles, counts as one tile. The indexes are used
// unchecked, so ref must come from this same tree.
int64_t tiles_of(const vpfdb *db, const class_ref &ref) {
    const vpfdb_library &library = *vpfdb_library_at(db, ref.library);
    const vpfdb_coverage &coverage = *vpfdb_coverage_at(&library, ref.coverage);
    return coverage.tiled && library.tile_count > 0 ? library.tile_count : 1;
}

void merge_result(class_result &into, const class_result &unit) {
    into.features += unit.features;
    into.opened = into.opened || unit.opened;
    into.failed = into.failed || unit.failed;
    for (const damage_line &line : unit.damage) into.add_damage(line.where, line.reason);
    // add_damage has already counted the unit's listed lines, so only the unlisted rest is added.
    // A unit with 14 faults and 10 lines adds 10 in the loop and 4 here.
    into.damage_count += unit.damage_count - int64_t(unit.damage.size());
}

namespace {

// selection points into conditions, and the conditions point at the strings of the settings. Both
// must outlive every use of selection, and a copy of this struct would still point into the first
// one's vector.
struct selection_terms {
    std::vector<vpfdb_condition> conditions;
    vpfdb_selection selection{};
};

void make_selection(const settings &wanted, selection_terms &terms) {
    for (const condition &c : wanted.conditions)
        terms.conditions.push_back({c.name.c_str(), c.value.c_str()});
    // Taken only after the last push_back, which may move the array.
    terms.selection.conditions = terms.conditions.data();
    terms.selection.condition_count = int32_t(terms.conditions.size());
    if (wanted.bbox) {
        terms.selection.has_bbox = 1;
        terms.selection.bbox = *wanted.bbox;
    }
}

// The first ten faults by name, then their number: the tree's first, then
// each class's in the classes' order.
dump::status report_damage(const dump::program &tool, const vpfdb *db,
                           const std::vector<class_result> &results) {
    int64_t count = 0;
    const auto report = [&](const std::string &where, const std::string &reason) {
        if (count++ < int64_t(damage_kept)) tool.report(where, reason);
    };
    for (int32_t i = 0; i < vpfdb_damage_count(db); ++i) {
        const vpfdb_damage &d = *vpfdb_damage_at(db, i);
        report(d.path, (d.row > 0 ? "row " + std::to_string(d.row) + ": " : "") + d.reason);
    }
    // With no faults in the tree and two classes of 14 and 3, the first class prints its 10 lines
    // and brings count to 14, the second prints none and brings it to 17, and the closing line
    // says 17.
    for (const class_result &result : results) {
        for (const damage_line &line : result.damage) report(line.where, line.reason);
        count += result.damage_count - int64_t(result.damage.size());
    }
    if (count > int64_t(damage_kept))
        tool.report(vpfdb_path(db), std::to_string(count) + " faults in all");
    return count > 0 ? dump::status::damaged : dump::status::complete;
}

// The classes that have every attribute --where names (no feature of
// another can hold them all); when none has, the usage error naming the
// attribute and those the classes have.
std::string keep_classes_with(const vpfdb *db, const settings &wanted,
                              std::vector<class_ref> &classes) {
    if (wanted.conditions.empty() || classes.empty()) return {};
    const auto has = [](const vpfdb_feature_class &item, const std::string &name) {
        for (int32_t a = 0; a < item.attribute_count; ++a)
            if (strcasecmp(item.attributes[a].name, name.c_str()) == 0) return true;
        return false;
    };
    std::vector<class_ref> kept;
    for (const class_ref &ref : classes) {
        const vpfdb_feature_class *item = find_class(db, ref);
        // Starting from false for a missing class keeps has from being called on a null item.
        bool all = item != nullptr;
        for (const condition &c : wanted.conditions) all = all && has(*item, c.name);
        if (all) kept.push_back(ref);
    }
    // classes is replaced only when something was kept, so the message below can still name its
    // first class. Only that class's attributes are listed.
    if (!kept.empty()) {
        classes = std::move(kept);
        return {};
    }
    std::string names;
    const vpfdb_feature_class *first = find_class(db, classes.front());
    for (int32_t a = 0; first != nullptr && a < first->attribute_count; ++a)
        names += (a > 0 ? ", " : "") + std::string(first->attributes[a].name);
    return "--where: no class chosen has the attributes named (" + classes.front().label() +
           " has " + (names.empty() ? "none" : names) + ")";
}

// A class the line names on its own that cannot be exported.
std::string usage_problem(const settings &wanted, const std::vector<class_ref> &classes) {
    // No class at all is refused here too, since the test is for exactly one.
    if (wanted.output_format == format::geojson && !wanted.output && classes.size() != 1)
        return std::to_string(classes.size()) +
               " classes chosen: standard output takes one (give --class, or -o DIR)";
    return {};
}

}  // namespace

int run_export(const dump::program &tool, const settings &wanted, bool terminal) {
    vpfdb *db = nullptr;
    if (vpfdb_open(wanted.path.c_str(), &db) != VPFDB_OK) {
        // The layer's message names the path.
        tool.report(db != nullptr ? vpfdb_error_message(db) : wanted.path + ": out of memory");
        vpfdb_close(db);
        return int(dump::status::failed);
    }
    class_choice choice = choose_classes(db, wanted.libraries, wanted.coverages, wanted.classes);
    if (choice.error.empty()) choice.error = keep_classes_with(db, wanted, choice.classes);
    std::string problem =
        choice.error.empty() ? usage_problem(wanted, choice.classes) : choice.error;
    // problem holds its own text, so the database can be closed before it is shown.
    if (!problem.empty()) {
        vpfdb_close(db);
        return tool.usage_error(problem);
    }
    selection_terms terms;
    make_selection(wanted, terms);
    const std::vector<export_unit> units = units_of(db, choice.classes, wanted.merge_tiles);
    int64_t tiles = 0;
    for (const class_ref &ref : choice.classes) tiles += tiles_of(db, ref);
    // One result per class rather than per unit, at the same index as in choice.classes.
    std::vector<class_result> results(choice.classes.size());
    dump::status outcome = dump::status::complete;
    {
        // The enclosing block ends the progress line and the run before any damage is reported.
        progress_line progress(!wanted.quiet && (wanted.progress || terminal), stderr,
                               int64_t(choice.classes.size()), tiles);
        run_context run{tool,     wanted, choice.classes, units, terms.selection,
                        progress, db,     nullptr,        {},    {}};
        // make_unique sets the counters to zero, so the loop below can count upwards. Both counts
        // start equal for each class.
        run.units_left = std::make_unique<std::atomic<int64_t>[]>(choice.classes.size());
        run.units_of_class.assign(choice.classes.size(), 0);
        for (const class_ref &ref : choice.classes) run.tiles_of_class.push_back(tiles_of(db, ref));
        for (const export_unit &unit : units) {
            ++run.units_left[unit.class_index];
            ++run.units_of_class[unit.class_index];
        }
        outcome = wanted.output_format == format::gpkg ? export_gpkg(run, results)
                                                       : export_json(run, results);
    }
    outcome = dump::worse(outcome, report_damage(tool, db, results));
    vpfdb_close(db);
    return int(outcome);
}

}  // namespace vpfexport
