// The GeoPackage of -o FILE: one feature table per class, created in the
// classes' order before any row, then filled by the jobs through the
// writer's bounded queue (rows keyed by their fid, so the file holds the
// same rows whatever the number of jobs).
#include <optional>
#include <string>

#include "export/job_pool.h"
#include "export/run_context.h"
#include "export/tile_links.h"
#include "gpkg/feature_queue.h"
#include "gpkg/table_names.h"
#include "gpkg/writer.h"

namespace vpfexport {

namespace {

// A job hands its rows over when it holds this many, or this many bytes.
constexpr size_t rows_in_batch = 128;
// The size is tested after a row is added, so a batch may pass this by the length of its last row.
// Eight batches of 1 MiB make up the queue's bound of 8 MiB.
constexpr size_t bytes_in_batch = size_t(1) << 20;
// What the jobs may have queued for the writer at once: memory, not speed,
// once the writer has work waiting.
constexpr size_t queue_bound = size_t(8) << 20;
// srs_of compares the whole text, so a library that words its system in another way is given the
// undefined geographic system.
constexpr const char *wgs84_system = "geographic decimal degrees, WGS 84";

// The column type a class's features fit: several primitives a feature
// (a join table) may make several parts, one primitive one part; texts
// are points or lines.
gpkg::column_geometry declared_type(const vpfdb_feature_class &item) {
    // For example, an 'A' class with a join table is declared multipolygon, and one without it
    // polygon. produce_unit passes the same type to set_geometry for each row.
    const bool several = item.join_table != nullptr;
    switch (item.type) {
        case 'P': return several ? gpkg::column_geometry::multipoint : gpkg::column_geometry::point;
        case 'L':
            return several ? gpkg::column_geometry::multilinestring
                           : gpkg::column_geometry::linestring;
        case 'A':
            return several ? gpkg::column_geometry::multipolygon : gpkg::column_geometry::polygon;
        default: return gpkg::column_geometry::geometry;
    }
}

// What the jobs need to know of a class's table. It is filled on the calling thread before the
// jobs start and only read by them, so it needs no lock.
struct planned_class {
    int32_t id = -1;  // the writer's; -1 when the class has no table
    gpkg::column_geometry type = gpkg::column_geometry::geometry;
    int32_t srs = gpkg::srs_wgs84;
    std::vector<gpkg::sql_column> columns;
};

// The SQL columns of a class, from its feature table's header.
std::optional<std::vector<gpkg::sql_column>> columns_of(run_context &run, vpfdb *db,
                                                        const vpfdb_feature_class &item,
                                                        std::string &reason) {
    vpfh_table *table = nullptr;
    // On failure the table is not used further, and reason holds the text that plan_classes
    // records as the class's damage.
    if (item.feature_table == nullptr ||
        vpfdb_open_table(db, item.coverage, nullptr, item.feature_table, &table) != VPFDB_OK) {
        reason = item.feature_table == nullptr ? "no feature table" : vpfdb_error_message(db);
        return std::nullopt;
    }
    std::vector<vpfh_column_info> infos(size_t(vpfh_column_count(table)));
    gpkg::mapping_options options;
    options.id_column = vpfh_column_index(table, "ID");
    for (int32_t c = 0; c < int32_t(infos.size()); ++c) {
        vpfh_column(table, c, &infos[size_t(c)]);
        const vpfh_column_info &info = infos[size_t(c)];
        // describer_of reads 'T' as text, 'I' as int and whatever else as short. A further type
        // let in here needs a branch of its own there.
        if (run.wanted.decode && *info.value_table != '\0' &&
            (info.type == 'I' || info.type == 'S' || info.type == 'T'))
            options.decoded.push_back(c);
    }
    std::vector<gpkg::sql_column> columns = gpkg::map_columns(infos, options);
    vpfh_close(table);
    return columns;
}

// The libraries whose coordinates are not WGS 84, each named once.
int32_t srs_of(run_context &run, const vpfdb_library &library, std::vector<std::string> &warned) {
    const char *system = library.coordinate_system;
    // A library without a coordinate system also ends up undefined, reported as "no GRT".
    if (system != nullptr &&
        (std::string_view(system) == wgs84_system || std::string_view(system) == "EPSG:4326"))
        return gpkg::srs_wgs84;
    const std::string name = library.name != nullptr ? library.name : "";
    // The name is noted even when the run is quiet. Libraries without a name share the empty one
    // and so get one warning between them.
    if (std::find(warned.begin(), warned.end(), name) == warned.end()) {
        warned.push_back(name);
        if (!run.wanted.quiet)
            run.tool.report(library.path, "coordinates not geographic WGS 84 (" +
                                              std::string(system != nullptr ? system : "no GRT") +
                                              "): the undefined geographic system is used");
    }
    return gpkg::srs_undefined_geographic;
}

// Every class's table in the writer, in the classes' order.
bool plan_classes(run_context &run, vpfdb *db, gpkg::writer &out, std::vector<planned_class> &plans,
                  std::vector<class_result> &results) {
    std::vector<gpkg::class_path> paths;
    for (const class_ref &ref : run.classes)
        paths.push_back({ref.library_name, ref.coverage_name, ref.class_name});
    // Names are made for all classes together, including those that fail below, so names[i],
    // plans[i] and results[i] belong to run.classes[i] throughout.
    const std::vector<std::string> names = gpkg::table_names(paths);
    std::vector<std::string> warned;
    for (size_t i = 0; i < run.classes.size(); ++i) {
        const class_ref &ref = run.classes[i];
        const vpfdb_feature_class *item = find_class(db, ref);
        std::string reason;
        std::optional<std::vector<gpkg::sql_column>> columns =
            item != nullptr ? columns_of(run, db, *item, reason) : std::nullopt;
        // A class that cannot be planned keeps id -1 and is recorded as damaged while the rest go
        // on. A table the writer refuses, in contrast, ends the whole export.
        if (!columns) {
            results[i].add_damage(ref.label(), item == nullptr ? "class not found" : reason);
            continue;
        }
        planned_class &plan = plans[i];
        plan.type = declared_type(*item);
        plan.srs = srs_of(run, *item->coverage->library, warned);
        plan.columns = std::move(*columns);
        if (run.wanted.merge_tiles && merges_tiles(*item)) {
            // Merged pieces that do not all meet make a multipolygon or a
            // multiline; the ids merged go in a column of their own (its
            // source -1).
            plan.type = item->type == 'A' ? gpkg::column_geometry::multipolygon
                                          : gpkg::column_geometry::multilinestring;
            plan.columns.push_back(
                {"merged_ids", gpkg::sql_type::text, -1, 'T', 1, gpkg::value_part::description});
        }
        gpkg::class_definition definition{
            names[i],  ref.label(), item->description != nullptr ? item->description : "",
            plan.type, plan.srs,    plan.columns};
        // add_class sets plan.id, which from here on marks the class as having a table.
        if (const gpkg::result r = out.add_class(definition, plan.id); !r.ok()) {
            run.tool.report(*run.wanted.output, r.reason());
            return false;
        }
    }
    return true;
}

// Looks up the description of a row's coded value; empty when the column has no value, is null or
// its code is not in the value table. The function returned keeps a reference to item and the
// table pointer, so it may be called only while both are alive; produce_unit makes a new one each
// time begin is called.
gpkg::describer describer_of(const vpfdb_feature_class &item, vpfh_table *table) {
    return [&item, table](int32_t column, const vpfh_row *row) -> std::optional<std::string> {
        vpfh_column_info info{};
        if (vpfh_column(table, column, &info) != VPFH_OK || vpfh_count(row, column) < 1 ||
            vpfh_is_null(row, column, 0))
            return std::nullopt;
        const char *found = nullptr;
        if (info.type == 'T') {
            int32_t length = 0;
            const char *text = vpfh_text(row, column, &length);
            std::string value(text, size_t(length));
            // Trailing blanks are padding and must go before the lookup: "ab  " becomes "ab". For
            // a text of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the
            // whole text is erased.
            value.erase(value.find_last_not_of(' ') + 1);
            found = vpfdb_decode_text(item.coverage, item.feature_table, info.name, value.c_str());
        } else {
            // Only the first element is looked up, even when the column holds several.
            const int32_t value =
                info.type == 'I' ? vpfh_ints(row, column)[0] : vpfh_shorts(row, column)[0];
            found = vpfdb_decode_int(item.coverage, item.feature_table, info.name, value);
        }
        if (found == nullptr) return std::nullopt;
        return std::string(found);
    };
}

// One unit's rows, in batches, into the queue; the last unit of its class
// to be done tells the writer the class is complete.
class_result produce_unit(run_context &run, vpfdb *db, const export_unit &unit,
                          const planned_class &plan, gpkg::feature_queue &queue) {
    const class_ref &ref = run.classes[unit.class_index];
    gpkg::row_batch batch(plan.id, plan.columns.size());
    gpkg::describer describe;
    // Kept apart from walked, which walk_class's return value overwrites once the rows are done;
    // the two are merged after that.
    class_result geometry_damage;
    const auto begin = [&](vpfh_table *table, const vpfdb_feature_class &item) {
        if (run.wanted.decode) describe = describer_of(item, table);
        return true;
    };
    // Points at the ids of the feature in hand. It is set anew for each feature before the row's
    // values are asked for, since the vector belongs to the caller.
    const std::vector<int32_t> *merged_now = nullptr;
    const gpkg::describer values = [&](int32_t column,
                                       const vpfh_row *row) -> std::optional<std::string> {
        // The source -1 is the merged_ids column, which has no counterpart in the feature table
        // and must not reach describe. Ids 4 and 9 give "[4,9]"; a feature with nothing merged
        // gives null rather than "[]".
        if (column < 0) {
            if (merged_now == nullptr || merged_now->empty()) return std::nullopt;
            std::string list = "[";
            for (const int32_t id : *merged_now)
                list += (list.size() > 1 ? "," : "") + std::to_string(id);
            return list + "]";
        }
        return describe ? describe(column, row) : std::nullopt;
    };
    const auto each = [&](const vpfdb_feature &feature, const std::vector<int32_t> &merged) {
        merged_now = &merged;
        batch.begin_row(feature.id);
        gpkg::add_row_values(batch, feature.attributes, plan.columns, values);
        // A geometry that does not fit the declared type costs the row its geometry but not its
        // values; the loss is recorded with the feature's id.
        if (const gpkg::result r = batch.set_geometry(feature.geometry, plan.type, plan.srs);
            !r.ok())
            geometry_damage.add_damage(ref.label(), "feature " + std::to_string(feature.id) + ": " +
                                                        r.reason() +
                                                        " (kept without its geometry)");
        run.progress.features_written(1);
        // Short rows are pushed at the 128th, long ones as soon as the batch reaches 1 MiB. The
        // result is false only when a push fails, which tells the walk that the writer takes no
        // more.
        return (batch.size() < rows_in_batch && batch.bytes() < bytes_in_batch) ||
               queue.push(batch);
    };
    class_result walked;
    // Without a database the unit is only marked damaged. It still goes through the steps below,
    // as the class would otherwise never be counted complete.
    if (db != nullptr)
        walked = walk_class(db, ref, run.selection_of(unit), begin, each, run.wanted.merge_tiles);
    else
        walked.add_damage(ref.label(), "the database did not open again");
    merge_result(walked, geometry_damage);
    // The rest of the batch must be queued before unit_done: once the last unit is counted,
    // finish_class may follow from another job, and rows pushed later would come after the class
    // was declared complete.
    if (!batch.empty() && !queue.push(batch)) walked.failed = true;
    if (run.unit_done(unit) && !queue.finish_class(plan.id)) walked.failed = true;
    return walked;
}

}  // namespace

// Plans the tables through a database object of its own, closes it, and only then starts the jobs,
// which open theirs. Damage stays in results for the caller and does not change the status
// returned here; failed means that opening, planning or writing did not succeed.
dump::status export_gpkg(run_context &run, std::vector<class_result> &results) {
    const std::string &path = *run.wanted.output;
    vpfdb *db = nullptr;
    if (vpfdb_open(run.wanted.path.c_str(), &db) != VPFDB_OK) {
        run.tool.report(vpfdb_error_message(db));
        vpfdb_close(db);
        return dump::status::failed;
    }
    gpkg::writer out;
    std::vector<planned_class> plans(run.classes.size());
    gpkg::result opened = out.open(path);
    if (!opened.ok()) run.tool.report(path, opened.reason());
    const bool planned = opened.ok() && plan_classes(run, db, out, plans, results);
    vpfdb_close(db);
    if (!planned) return dump::status::failed;
    gpkg::feature_queue queue(out, queue_bound);
    // One slot a unit, each written by the single job that takes the unit, so the jobs need no
    // lock for them.
    std::vector<class_result> unit_results(run.units.size());
    run_jobs(run.wanted.path, run.wanted.jobs, run.units.size(), [&](vpfdb *job_db, size_t i) {
        const export_unit &unit = run.units[i];
        // The class got no table and its damage is already in results. The unit is still counted
        // as done, so the run's tally of units stays complete.
        if (plans[unit.class_index].id < 0) {
            run.unit_done(unit);
            return;
        }
        unit_results[i] = produce_unit(run, job_db, unit, plans[unit.class_index], queue);
    });
    bool failed = false;
    // Merging waits until the jobs have ended and goes in the order of the units, so the order of
    // the messages does not depend on which job was faster.
    for (size_t i = 0; i < run.units.size(); ++i) {
        merge_result(results[run.units[i].class_index], unit_results[i]);
        failed = failed || unit_results[i].failed;
    }
    // The queue is closed even when a unit failed, and its result is checked, since an error of
    // the writer may show only here.
    if (const gpkg::result closed = queue.close(); !closed.ok()) {
        run.tool.report(path, closed.reason());
        return dump::status::failed;
    }
    return failed ? dump::status::failed : dump::status::complete;
}

}  // namespace vpfexport
