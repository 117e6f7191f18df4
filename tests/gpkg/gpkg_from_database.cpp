// Writes every feature class of a VPF database into one GeoPackage through
// the feature cursor, as an exporter does: the classes' tables named by
// table_names, their columns mapped, each feature's row and geometry
// bound; with --parts each class on a thread of its own, into a part.
//
//   gpkg_from_database [--decode] [--parts] [--last-change TIME] DATABASE OUTPUT
//
// Prints "LIBRARY/COVERAGE/CLASS TABLE FEATURES" for each class written,
// and on standard error each damaged feature and each geometry refused.
// Exit status 0 written, 1 not written, 2 damage met.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gpkg/class_part.h"
#include "gpkg/table_names.h"
#include "gpkg/writer.h"
#include "vpffeature.h"

namespace {

// Opens a feature cursor on each class, maps its columns and makes all tables before the first row
// is written. Rows then go from cursor to row batch to a sink, which is either the one writer or a
// part that the writer imports once the threads have joined. One export_class per class carries
// the state between these steps, at the same index as its cursor, part and outcome. Its
// feature_class points into the open database, which must therefore stay open until the end. The
// writer needs the order open, add_class, rows, finish_class, finish.
struct export_class {
    const vpfdb_feature_class *feature_class;
    std::string identifier;
    gpkg::class_definition definition;
    // Attribute numbers of the columns that have a value table; empty without --decode.
    std::vector<int32_t> decoded;
    // Set by add_class; the rows' batches carry it, so it must be set before write_features runs.
    int32_t id = -1;
    int64_t features = 0;
    // Set by a refused geometry or by damage the cursor reports; it turns the exit status to 2 but
    // does not stop the export.
    bool damaged = false;
};

// A class's geometry column: the multi type where a join table may give a
// feature several primitives; texts are points or lines.
gpkg::column_geometry declared_type(const vpfdb_feature_class &c) {
    const bool several = c.join_table != nullptr;
    switch (c.type) {
        case 'P': return several ? gpkg::column_geometry::multipoint : gpkg::column_geometry::point;
        case 'L':
            return several ? gpkg::column_geometry::multilinestring
                           : gpkg::column_geometry::linestring;
        case 'A':
            return several ? gpkg::column_geometry::multipolygon : gpkg::column_geometry::polygon;
        // Text classes end here, as their column must take points and lines alike.
        default: return gpkg::column_geometry::geometry;
    }
}

// Classes and paths grow in step, one entry each per class kept, so that the name at an index
// belongs to the class at that index.
std::vector<export_class> classes_of(vpfdb *db, bool decode) {
    std::vector<export_class> classes;
    std::vector<gpkg::class_path> paths;
    for (int32_t l = 0; l < vpfdb_library_count(db); ++l) {
        const vpfdb_library *library = vpfdb_library_at(db, l);
        for (int32_t c = 0; c < library->coverage_count; ++c) {
            const vpfdb_coverage *coverage = vpfdb_coverage_at(library, c);
            for (int32_t k = 0; k < coverage->class_count; ++k) {
                const vpfdb_feature_class &fc = coverage->classes[k];
                // Skipped before either vector grows, which keeps the two in step; without a
                // feature table there would be no columns or rows to write.
                if (!fc.usable || fc.type == 'C' || fc.feature_table == nullptr) continue;
                export_class e;
                e.feature_class = &fc;
                e.identifier = std::string(library->name) + "/" + coverage->name + "/" + fc.name;
                e.definition.identifier = e.identifier;
                e.definition.description = fc.description ? fc.description : "";
                e.definition.geometry_type = declared_type(fc);
                // The database layer names GEO/DEC/WGE "EPSG:4326" (its header
                // says "geographic decimal degrees, WGS 84"): either is WGS 84.
                const std::string system =
                    library->coordinate_system ? library->coordinate_system : "";
                const bool wgs84 =
                    system == "EPSG:4326" || system == "geographic decimal degrees, WGS 84";
                // A library with any other system, or with none (read as an empty string above),
                // gets the undefined geographic system rather than a wrong claim of WGS 84.
                e.definition.srs_id = wgs84 ? gpkg::srs_wgs84 : gpkg::srs_undefined_geographic;
                // The test of decode stands in the loop condition, so without --decode no
                // attribute is looked at.
                for (int32_t a = 0; decode && a < fc.attribute_count; ++a)
                    if (fc.attributes[a].value_table != nullptr) e.decoded.push_back(a);
                paths.push_back({library->name, coverage->name, fc.name});
                classes.push_back(std::move(e));
            }
        }
    }
    // The names come from one call over all paths, after the walk, and not class by class.
    const std::vector<std::string> names = gpkg::table_names(paths);
    for (size_t n = 0; n < classes.size(); ++n) classes[n].definition.table_name = names[n];
    return classes;
}

// The class's columns, from its feature table as the cursor opened it.
void map_columns(export_class &e, vpfh_table *table) {
    std::vector<vpfh_column_info> columns(size_t(vpfh_column_count(table)));
    for (size_t n = 0; n < columns.size(); ++n) vpfh_column(table, int32_t(n), &columns[n]);
    gpkg::mapping_options options;
    // These numbers were taken from the class's attributes but are used here as column numbers of
    // the table, so both must have the same order; describer_of relies on it too.
    options.decoded = e.decoded;
    e.definition.columns = gpkg::map_columns(columns, options);
}

// The function returned holds a reference to the class, not a copy, so the class and the database
// it belongs to must outlive it.
gpkg::describer describer_of(const vpfdb_feature_class &fc) {
    return [&fc](int32_t column, const vpfh_row *row) -> std::optional<std::string> {
        const vpfdb_attribute &a = fc.attributes[column];
        const char *text = nullptr;
        // Short values are widened to 32 bits and share the integer lookup; only the first value
        // of the column is read.
        if (a.type == 'I' || a.type == 'S') {
            const int32_t value =
                a.type == 'I' ? vpfh_ints(row, column)[0] : vpfh_shorts(row, column)[0];
            text = vpfdb_decode_int(fc.coverage, fc.feature_table, a.name, value);
        } else if (a.type == 'T') {
            int32_t length = 0;
            text = vpfdb_decode_text(fc.coverage, fc.feature_table, a.name,
                                     vpfh_text(row, column, &length));
        }
        // Reached with null for a column of another type and for a value the lookup has no text
        // for; both give no description.
        if (text == nullptr) return std::nullopt;
        return std::string(text);
    };
}

// The class's features, in batches, to sink; false when a batch was refused.
template <typename Sink>
bool write_features(vpfdb *db, export_class &e, vpfdb_features *cursor, Sink sink) {
    // One batch is reused for the whole class; it is made for the class's id and its number of
    // mapped columns.
    gpkg::row_batch batch(e.id, e.definition.columns.size());
    const gpkg::describer describe = describer_of(*e.feature_class);
    const vpfdb_feature *feature = nullptr;
    while (vpfdb_features_next(cursor, &feature) == VPFDB_OK && feature != nullptr) {
        // The feature's id becomes the row's fid; the row must be begun before its values and
        // geometry are added.
        batch.begin_row(feature->id);
        gpkg::add_row_values(batch, feature->attributes, e.definition.columns, describe);
        const gpkg::result r =
            batch.set_geometry(feature->geometry, e.definition.geometry_type, e.definition.srs_id);
        // A refused geometry does not drop the feature: its row and values stay in the batch and
        // it is still counted below.
        if (!r.ok()) {
            std::fprintf(stderr, "gpkg_from_database: %s %d: %s\n", e.identifier.c_str(),
                         feature->id, r.reason().c_str());
            e.damaged = true;
        }
        ++e.features;
        // Full batches go out here and the rest after the loop: 1300 features give two batches of
        // 512 and a last one of 276.
        if (batch.size() == 512) {
            if (!sink(batch)) return false;
            batch.clear();
        }
    }
    (void)db;
    // Read after the loop, when the cursor has gone through the features and its damage list
    // covers them.
    for (int32_t n = 0; n < vpfdb_features_damage_count(cursor); ++n) {
        const vpfdb_feature_damage *d = vpfdb_features_damage_at(cursor, n);
        std::fprintf(stderr, "gpkg_from_database: %s %d: %s\n", e.identifier.c_str(), d->id,
                     d->reason);
        e.damaged = true;
    }
    // Runs even when no rows are left, as with no features or exactly 512, so a sink must accept
    // an empty batch.
    return sink(batch);
}

// Gives back the exit status, so that main can report and leave in one statement.
int fail(const std::string &path, const gpkg::result &r) {
    std::fprintf(stderr, "gpkg_from_database: %s: %s\n", path.c_str(), r.reason().c_str());
    return 1;
}

}  // namespace

int main(int argc, char **argv) {
    bool decode = false, parts = false;
    gpkg::writer_options options;
    std::vector<std::string> paths;
    // Whatever is not a known option counts as a path. A --last-change at the very end, without
    // its TIME, thus becomes a third path beside DATABASE and OUTPUT and leads to the usage
    // message.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--decode")
            decode = true;
        else if (arg == "--parts")
            parts = true;
        else if (arg == "--last-change" && i + 1 < argc)
            options.last_change = argv[++i];
        else
            paths.push_back(arg);
    }
    if (paths.size() != 2) {
        std::fprintf(stderr,
                     "usage: gpkg_from_database [--decode] [--parts] [--last-change TIME] "
                     "DATABASE OUTPUT\n");
        return 2;
    }
    const std::string &source = paths[0], &output = paths[1];
    vpfdb *db = nullptr;
    if (vpfdb_open(source.c_str(), &db) != VPFDB_OK) {
        std::fprintf(stderr, "gpkg_from_database: %s: %s\n", source.c_str(),
                     vpfdb_error_message(db));
        // Closed although the open failed, and only after the message has been read from it.
        vpfdb_close(db);
        return 1;
    }
    std::vector<export_class> classes = classes_of(db, decode);
    // The columns from each class's feature table, before its table is made.
    std::vector<vpfdb_features *> cursors(classes.size(), nullptr);
    // With --parts these cursors serve only to map the columns; the threads read rows through
    // cursors of their own.
    for (size_t n = 0; n < classes.size(); ++n) {
        if (vpfdb_features_open(db, classes[n].feature_class, nullptr, &cursors[n]) != VPFDB_OK) {
            std::fprintf(stderr, "gpkg_from_database: %s: %s\n", classes[n].identifier.c_str(),
                         vpfdb_error_message(db));
            return 1;
        }
        map_columns(classes[n], vpfdb_features_table(cursors[n]));
    }
    gpkg::writer out;
    if (gpkg::result r = out.open(output, options); !r.ok()) return fail(output, r);
    for (export_class &e : classes)
        if (gpkg::result r = out.add_class(e.definition, e.id); !r.ok()) return fail(output, r);
    int status = 0;
    if (!parts) {
        for (size_t n = 0; n < classes.size(); ++n) {
            gpkg::result r;
            // The sink keeps the writer's result in r, which tells more than the returned bool; a
            // failed write ends the reading at once.
            write_features(db, classes[n], cursors[n], [&](gpkg::row_batch &b) {
                r = out.write(b);
                return r.ok();
            });
            if (r.ok()) r = out.finish_class(classes[n].id);
            if (!r.ok()) return fail(output, r);
        }
    } else {
        // A thread and a database of its own for each class; the cursors
        // opened above stay with the main thread.
        std::vector<gpkg::class_part> class_parts(classes.size());
        // Sized before a thread starts, so the elements never move and each thread writes only to
        // its own, without a lock.
        std::vector<gpkg::result> outcomes(classes.size());
        std::vector<std::thread> threads;
        // The thread takes n by value, since the loop goes on changing it; the rest is shared by
        // reference.
        for (size_t n = 0; n < classes.size(); ++n)
            threads.emplace_back([&, n] {
                gpkg::result &r = outcomes[n];
                vpfdb *own = nullptr;
                vpfdb_features *cursor = nullptr;
                vpfdb_open(source.c_str(), &own);
                // The class found by the main thread belongs to the main thread's database, so it
                // is looked up again by name; a name not found leaves fc null and becomes a
                // failure below.
                const vpfdb_library *library =
                    vpfdb_find_library(own, classes[n].feature_class->coverage->library->name);
                const vpfdb_coverage *coverage =
                    library ? vpfdb_find_coverage(library, classes[n].feature_class->coverage->name)
                            : nullptr;
                const vpfdb_feature_class *fc =
                    coverage ? vpfdb_find_class(coverage, classes[n].feature_class->name) : nullptr;
                // A copy keeps the mapped definition and the id while its class is replaced by the
                // one from this thread's database, which the describer then reads.
                export_class e = classes[n];
                e.feature_class = fc;
                r = fc && vpfdb_features_open(own, fc, nullptr, &cursor) == VPFDB_OK
                        ? class_parts[n].create(output, e.definition)
                        : gpkg::result::failure(e.identifier + ": not opened again");
                if (r.ok())
                    write_features(own, e, cursor, [&](gpkg::row_batch &b) {
                        r = class_parts[n].write(b);
                        return r.ok();
                    });
                if (r.ok()) r = class_parts[n].finish();
                // Only the count and the damage go back; the shared entry keeps its pointer into
                // the main database.
                classes[n].features = e.features;
                classes[n].damaged = e.damaged;
                vpfdb_features_close(cursor);
                vpfdb_close(own);
            });
        for (std::thread &t : threads) t.join();
        // Imports run one after another on the main thread, in class order, so the writer is never
        // used by two threads.
        for (size_t n = 0; n < classes.size(); ++n) {
            gpkg::result r = outcomes[n];
            if (r.ok()) r = out.import_part(classes[n].id, class_parts[n]);
            if (r.ok()) r = out.finish_class(classes[n].id);
            if (!r.ok()) return fail(output, r);
        }
    }
    // Finished before anything is printed, so classes are listed only for a file that was
    // completed.
    if (gpkg::result r = out.finish(); !r.ok()) return fail(output, r);
    for (size_t n = 0; n < classes.size(); ++n) {
        std::printf("%s %s %lld\n", classes[n].identifier.c_str(),
                    classes[n].definition.table_name.c_str(),
                    static_cast<long long>(classes[n].features));
        if (classes[n].damaged) status = 2;
        // The cursors were opened on db, so they are closed before it.
        vpfdb_features_close(cursors[n]);
    }
    vpfdb_close(db);
    return status;
}
