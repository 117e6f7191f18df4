// The GeoJSON formats on the job pool.  Each class is written by the job
// that takes it: into its own staged file below DIR, or (for a single
// stream) into a temporary file that the main thread then copies out in
// the classes' order, so that the bytes are the same whatever the number
// of jobs.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "dump/output_file.h"
#include "dump/output_sink.h"
#include "dump/staged_output.h"
#include "export/feature_json.h"
#include "export/job_pool.h"
#include "export/output_names.h"
#include "export/run_context.h"

namespace vpfexport {

namespace {

struct file_closer {
    void operator()(FILE *file) const {
        if (file != nullptr) std::fclose(file);
    }
};
using file_ptr = std::unique_ptr<FILE, file_closer>;

// One class's features into out: a FeatureCollection, or (lines) one
// Feature a line with its class named.
class_result write_class(run_context &run, vpfdb *db, const class_ref &ref, dump::output &out,
                         bool lines) {
    std::unique_ptr<feature_json> writer;
    bool first = true;
    tile_counter tiles(run, tiles_of(run.db, ref));
    const auto begin = [&](vpfh_table *table, const vpfdb_feature_class &item) {
        writer = std::make_unique<feature_json>(table, item, lines ? ref.label() : "",
                                                run.wanted.decode);
        if (!lines) out.text("{\"type\":\"FeatureCollection\",\"features\":[");
        return !out.failed();
    };
    const auto each = [&](const vpfdb_feature &feature) {
        if (!lines) out.text(first ? "\n" : ",\n");
        first = false;
        writer->write(out, feature);
        if (lines) out.character('\n');
        tiles.saw(feature);
        run.progress.features_written(1);
        return !out.failed();
    };
    class_result result =
        db != nullptr ? walk_class(db, ref, run.selection, begin, each) : class_result{};
    if (db == nullptr) result.add_damage(ref.label(), "the database did not open again");
    if (result.opened && !lines) out.text(first ? "]}\n" : "\n]}\n");
    tiles.finish();
    return result;
}

// Flushes and closes a file the sink wrote; false when a write failed.
bool close_written(dump::output &out, FILE *file, int &error) {
    out.sync();
    error = out.error();
    if (std::fflush(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (std::fclose(file) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    return error == 0;
}

// DIR/LIBRARY/COVERAGE/CLASS.geojson, written whole or not at all.
class_result write_class_file(run_context &run, vpfdb *db, const class_ref &ref) {
    const std::string &dir = *run.wanted.output;
    std::string refused;
    const std::string path = class_file_path(dir, ref, &refused);
    class_result result;
    if (path.empty()) {
        result.add_damage(ref.label(), refused);
        run.progress.class_done(tiles_of(run.db, ref));
        return result;
    }
    const auto fail = [&](const std::string &where, const std::string &reason) {
        run.tool.report(where, reason);
        result.failed = true;
        return result;
    };
    if (const std::string reason = make_class_directories(dir, ref); !reason.empty())
        return fail(dir, reason);
    dump::staged_output staged(path);
    if (!staged.ready()) return fail(path, staged.error());
    FILE *file = std::fopen(staged.path().c_str(), "wb");
    if (file == nullptr) return fail(path, std::strerror(errno));
    int error = 0;
    {
        dump::output out(file);
        result = write_class(run, db, ref, out, false);
        if (!close_written(out, file, error)) return fail(path, std::strerror(error));
    }
    if (!result.opened) return result;  // nothing to show for it
    if (const std::string reason = staged.commit(); !reason.empty()) return fail(path, reason);
    return result;
}

// Every class into one stream, in order: each job writes its classes into
// temporary files, copied out afterwards.
dump::status write_stream(run_context &run, std::vector<class_result> &results, bool lines) {
    const size_t count = run.classes.size();
    std::vector<file_ptr> parts(count);
    run_jobs(run.wanted.path, run.wanted.jobs, count, [&](vpfdb *db, size_t i) {
        file_ptr part(std::tmpfile());
        if (part == nullptr) {
            results[i].failed = true;
            return;
        }
        dump::output out(part.get());
        results[i] = write_class(run, db, run.classes[i], out, lines);
        out.sync();
        if (out.failed()) results[i].failed = true;
        parts[i] = std::move(part);
    });
    dump::output_file file(run.tool, lines ? run.wanted.output : std::nullopt);
    if (!file.is_open()) return file.refusal();
    dump::status outcome = dump::status::complete;
    {
        dump::output out(file.stream());
        char buffer[1 << 16];
        for (size_t i = 0; i < count; ++i) {
            if (parts[i] == nullptr || results[i].failed) {
                run.tool.report(run.classes[i].label(), "no room for its features");
                outcome = dump::status::failed;
                continue;
            }
            std::rewind(parts[i].get());
            size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, parts[i].get())) > 0)
                out.text(std::string_view(buffer, got));
            parts[i].reset();
        }
        return file.finish(out, outcome);
    }
}

}  // namespace

dump::status export_json(run_context &run, std::vector<class_result> &results) {
    const bool lines = run.wanted.output_format == format::geojsonseq;
    if (lines || !run.wanted.output) return write_stream(run, results, lines);
    run_jobs(run.wanted.path, run.wanted.jobs, run.classes.size(),
             [&](vpfdb *db, size_t i) { results[i] = write_class_file(run, db, run.classes[i]); });
    dump::status outcome = dump::status::complete;
    for (const class_result &result : results)
        if (result.failed) outcome = dump::status::failed;
    return outcome;
}

}  // namespace vpfexport
