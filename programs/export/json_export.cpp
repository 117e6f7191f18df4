// The GeoJSON formats on the job pool.  Each unit's features are written
// by the job that takes it into a temporary file of its own; the main
// thread takes each class's units in their order once they are done and
// copies them out - into the class's staged file below DIR, or into the
// one stream - so that the bytes are the same whatever the number of jobs.
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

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

// What a unit leaves for the main thread: its features, each written as
// ",\n{...}" (a collection's member) or "{...}\n" (a line), and what it met.
struct unit_part {
    file_ptr features;
    class_result result;
    bool done = false;
};

// The unit's features into out.
class_result write_unit(run_context &run, vpfdb *db, const export_unit &unit, dump::output &out,
                        bool lines) {
    const class_ref &ref = run.classes[unit.class_index];
    std::unique_ptr<feature_json> writer;
    const auto begin = [&](vpfh_table *table, const vpfdb_feature_class &item) {
        writer = std::make_unique<feature_json>(table, item, lines ? ref.label() : "",
                                                run.wanted.decode);
        return !out.failed();
    };
    const auto each = [&](const vpfdb_feature &feature, const std::vector<int32_t> &merged) {
        if (!lines) out.text(",\n");
        writer->write(out, feature, merged);
        if (lines) out.character('\n');
        run.progress.features_written(1);
        return !out.failed();
    };
    if (db == nullptr) {
        class_result result;
        result.add_damage(ref.label(), "the database did not open again");
        return result;
    }
    return walk_class(db, ref, run.selection_of(unit), begin, each, run.wanted.merge_tiles);
}

void produce_unit(run_context &run, vpfdb *db, const export_unit &unit, unit_part &part,
                  bool lines) {
    part.features.reset(std::tmpfile());
    if (part.features == nullptr) {
        part.result.failed = true;
        return;
    }
    dump::output out(part.features.get());
    part.result = write_unit(run, db, unit, out, lines);
    out.sync();
    if (out.failed()) part.result.failed = true;
}

// The features of a class's units, one after another (which is their
// row order), the first skip bytes of the first left out; false when
// there were none.
bool copy_parts(std::span<unit_part> parts, dump::output &out, size_t skip) {
    char buffer[1 << 16];
    bool any = false;
    for (unit_part &part : parts) {
        if (part.features == nullptr) continue;
        std::rewind(part.features.get());
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, part.features.get())) > 0) {
            const size_t from = any ? 0 : std::min(skip, got);
            out.text(std::string_view(buffer + from, got - from));
            any = true;
        }
    }
    return any;
}

// Where the units' features go, one class at a time: a FeatureCollection
// in the class's file below DIR or on standard output, or lines.
class assembler {
public:
    assembler(run_context &run, bool lines) : run_(run), lines_(lines) {}

    // A class's units, done: their features in their order.
    dump::status take(const class_ref &ref, std::span<unit_part> parts);
    dump::status finish();

private:
    bool begin_class(const class_ref &ref);
    dump::status end_class(const class_ref &ref);

    run_context &run_;
    bool lines_;
    std::unique_ptr<dump::output_file> stream_;  // standard output or -o FILE
    std::unique_ptr<dump::output> stream_out_;
    std::unique_ptr<dump::staged_output> staged_;  // the class's file below DIR
    FILE *file_ = nullptr;
    std::unique_ptr<dump::output> file_out_;
    dump::output *out_ = nullptr;  // where the class in hand goes; null: nowhere
    bool any_feature_ = false;
    dump::status outcome_ = dump::status::complete;
};

bool assembler::begin_class(const class_ref &ref) {
    any_feature_ = false;
    out_ = nullptr;
    if (lines_ || !run_.wanted.output) {
        if (stream_ == nullptr) {
            stream_ = std::make_unique<dump::output_file>(
                run_.tool, lines_ ? run_.wanted.output : std::nullopt);
            if (!stream_->is_open()) {
                outcome_ = dump::worse(outcome_, stream_->refusal());
                return false;
            }
            stream_out_ = std::make_unique<dump::output>(stream_->stream());
        }
        if (!stream_->is_open()) return false;
        out_ = stream_out_.get();
    } else {
        const std::string &dir = *run_.wanted.output;
        const std::string path = class_file_path(dir, ref, nullptr);
        std::string reason = make_class_directories(dir, ref);
        if (reason.empty()) {
            staged_ = std::make_unique<dump::staged_output>(path);
            if (!staged_->ready()) reason = staged_->error();
        }
        if (reason.empty()) {
            file_ = std::fopen(staged_->path().c_str(), "wb");
            if (file_ == nullptr) reason = path + ": " + std::strerror(errno);
        }
        if (!reason.empty()) {
            run_.tool.report(reason);
            outcome_ = dump::status::failed;
            staged_.reset();
            return false;
        }
        file_out_ = std::make_unique<dump::output>(file_);
        out_ = file_out_.get();
    }
    if (!lines_) out_->text("{\"type\":\"FeatureCollection\",\"features\":[");
    return true;
}

dump::status assembler::end_class(const class_ref &ref) {
    if (out_ == nullptr) return outcome_;
    if (!lines_) out_->text(any_feature_ ? "\n]}\n" : "]}\n");
    out_ = nullptr;
    if (file_out_ == nullptr) return outcome_;
    file_out_->sync();
    int error = file_out_->error();
    file_out_.reset();
    if (std::fflush(file_) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    if (std::fclose(file_) != 0 && error == 0) error = errno != 0 ? errno : EIO;
    file_ = nullptr;
    const std::string path = class_file_path(*run_.wanted.output, ref, nullptr);
    std::string reason = error != 0 ? std::strerror(error) : staged_->commit();
    staged_.reset();
    if (!reason.empty()) {
        run_.tool.report(path, reason);
        outcome_ = dump::status::failed;
    }
    return outcome_;
}

dump::status assembler::take(const class_ref &ref, std::span<unit_part> parts) {
    class_result &first = parts.front().result;
    bool opened = false, failed = false;
    for (const unit_part &part : parts) {
        opened = opened || part.result.opened;
        failed = failed || part.result.failed || part.features == nullptr;
    }
    // A class whose name would lead out of DIR, or whose tables did not
    // open, has no file.
    std::string refused;
    const bool named = lines_ || !run_.wanted.output ||
                       !class_file_path(*run_.wanted.output, ref, &refused).empty();
    if (!named) first.add_damage(ref.label(), refused);
    if (failed) {
        run_.tool.report(ref.label(), "its features could not be kept for the output");
        outcome_ = dump::status::failed;
    } else if (named && opened && begin_class(ref)) {
        any_feature_ = copy_parts(parts, *out_, lines_ ? 0 : 1);
        end_class(ref);
    }
    for (unit_part &part : parts) part.features.reset();
    return outcome_;
}

dump::status assembler::finish() {
    if (stream_ == nullptr && (lines_ || !run_.wanted.output)) {
        // Nothing opened the stream: an empty collection or no lines.
        stream_ = std::make_unique<dump::output_file>(run_.tool,
                                                      lines_ ? run_.wanted.output : std::nullopt);
        if (!stream_->is_open()) return dump::worse(outcome_, stream_->refusal());
        stream_out_ = std::make_unique<dump::output>(stream_->stream());
    }
    if (stream_ == nullptr || !stream_->is_open()) return outcome_;
    const dump::status written = stream_->finish(*stream_out_, outcome_);
    stream_out_.reset();
    return written;
}

}  // namespace

dump::status export_json(run_context &run, std::vector<class_result> &results) {
    const bool lines = run.wanted.output_format == format::geojsonseq;
    const std::vector<export_unit> &units = run.units;
    std::vector<unit_part> parts(units.size());
    std::mutex lock;
    std::condition_variable done;
    std::thread jobs([&] {
        run_jobs(run.wanted.path, run.wanted.jobs, units.size(), [&](vpfdb *db, size_t i) {
            produce_unit(run, db, units[i], parts[i], lines);
            run.unit_done(units[i]);
            {
                std::lock_guard<std::mutex> hold(lock);
                parts[i].done = true;
            }
            done.notify_all();
        });
    });
    assembler out(run, lines);
    for (size_t first = 0; first < units.size();) {
        const size_t c = units[first].class_index;
        size_t end = first;
        while (end < units.size() && units[end].class_index == c) ++end;
        {
            std::unique_lock<std::mutex> hold(lock);
            done.wait(hold, [&] { return parts[end - 1].done && parts[first].done; });
            for (size_t i = first; i < end; ++i) done.wait(hold, [&] { return parts[i].done; });
        }
        out.take(run.classes[c], std::span<unit_part>(parts).subspan(first, end - first));
        for (size_t i = first; i < end; ++i) merge_result(results[c], parts[i].result);
        first = end;
    }
    jobs.join();
    return out.finish();
}

}  // namespace vpfexport
