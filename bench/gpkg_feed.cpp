// Times the two ways of feeding one GeoPackage from several threads, on
// generated polygon features: the bounded queue into the one connection
// (feature_queue.h), and a part database per class, its R-tree built on
// a producer's thread, copied in by the writer (class_part.h), against one
// thread writing alone.
//
//   gpkg_feed [--way serial|queue|parts] [--producers N] [--classes C]
//             [--chunks K] [--features F] [--positions P] OUTPUT
//
// F features of P positions in each of C classes, each class cut into K
// chunks (as a class's tiles), the chunks shared out among N threads.
// Prints the way, the threads, the features, the seconds from open to the
// renamed file and the file's size.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gpkg/class_part.h"
#include "gpkg/feature_queue.h"
#include "gpkg/writer.h"

namespace {

struct settings {
    std::string way = "queue";
    int producers = 4, classes = 8, chunks = 8;
    int64_t features = 20000;
    int positions = 64;
    std::string output;
};

gpkg::class_definition class_number(int k) {
    gpkg::class_definition d;
    d.table_name = "CLASS" + std::to_string(k);
    d.identifier = "LIB/COV/" + d.table_name;
    d.geometry_type = gpkg::column_geometry::polygon;
    d.columns = {{"NAM", gpkg::sql_type::text, 1, 'T', -1, gpkg::value_part::scalar},
                 {"CODE", gpkg::sql_type::integer, 2, 'I', 1, gpkg::value_part::scalar},
                 {"AREA", gpkg::sql_type::real, 3, 'F', 1, gpkg::value_part::scalar}};
    return d;
}

// Features first to last of one chunk, as batches of 256 rows, to sink.
template <typename Sink>
bool produce(const settings &s, int32_t class_id, int64_t first, int64_t last, Sink sink) {
    gpkg::row_batch batch(class_id, 3);
    std::vector<double> ring(size_t(s.positions) * 2);
    const int32_t runs[] = {s.positions};
    const int32_t rings[] = {1};
    for (int64_t fid = first; fid <= last; ++fid) {
        const double cx = double(fid % 1000) * 0.01, cy = double(fid / 1000) * 0.01;
        for (int n = 0; n < s.positions - 1; ++n) {
            const double a = 2 * M_PI * n / (s.positions - 1);
            ring[size_t(2 * n)] = cx + 0.004 * std::cos(a);
            ring[size_t(2 * n + 1)] = cy + 0.004 * std::sin(a);
        }
        ring[ring.size() - 2] = ring[0];
        ring[ring.size() - 1] = ring[1];
        batch.begin_row(fid);
        batch.add_text("Lake " + std::to_string(fid));
        batch.add_integer(fid % 7);
        batch.add_real(double(fid) * 0.5);
        const vpf_geometry polygon{
            VPF_GEOMETRY_POLYGON, 2, 0, ring.data(), s.positions, runs, 1, rings, 1};
        if (!batch.set_geometry(polygon, gpkg::column_geometry::polygon, 4326).ok()) return false;
        if (batch.size() == 256 || fid == last) {
            if (!sink(batch)) return false;
            batch.clear();
        }
    }
    return true;
}

struct chunk {
    int k, j;
    int64_t first, last;
};

std::vector<chunk> chunks_of(const settings &s) {
    std::vector<chunk> all;
    const int64_t each = s.features / s.chunks;
    // The first chunk of every class, then the second, ...: the threads
    // start on different classes.
    for (int j = 0; j < s.chunks; ++j)
        for (int k = 0; k < s.classes; ++k)
            all.push_back({k, j, j * each + 1, j == s.chunks - 1 ? s.features : (j + 1) * each});
    return all;
}

// The chunks on n threads, each taking the next not taken.
template <typename Work>
void on_threads(int n, size_t count, Work work) {
    std::atomic<size_t> next = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < n; ++t)
        threads.emplace_back([&] {
            for (size_t i = next++; i < count; i = next++) work(i);
        });
    for (std::thread &t : threads) t.join();
}

gpkg::result serial(const settings &s, gpkg::writer &out, const std::vector<int32_t> &ids) {
    gpkg::result r;
    for (const chunk &c : chunks_of(s)) {
        produce(s, ids[size_t(c.k)], c.first, c.last, [&](gpkg::row_batch &b) {
            r = out.write(b);
            return r.ok();
        });
        if (r.ok() && c.j == s.chunks - 1) r = out.finish_class(ids[size_t(c.k)]);
        if (!r.ok()) return r;
    }
    return out.finish();
}

gpkg::result queued(const settings &s, gpkg::writer &out, const std::vector<int32_t> &ids) {
    gpkg::feature_queue queue(out);
    std::vector<std::atomic<int>> left(size_t(s.classes));
    for (auto &l : left) l = s.chunks;
    const std::vector<chunk> all = chunks_of(s);
    on_threads(s.producers, all.size(), [&](size_t i) {
        const chunk &c = all[i];
        produce(s, ids[size_t(c.k)], c.first, c.last,
                [&](gpkg::row_batch &b) { return queue.push(b); });
        if (--left[size_t(c.k)] == 0) queue.finish_class(ids[size_t(c.k)]);
    });
    return queue.close();
}

// A part per class, which the threads of its chunks write and the last
// of them finishes (its R-tree built there); the writer copies the classes
// in as they are ready, in order.
gpkg::result in_parts(const settings &s, gpkg::writer &out, const std::vector<int32_t> &ids) {
    const std::vector<chunk> all = chunks_of(s);
    std::vector<gpkg::class_part> parts(size_t(s.classes));
    std::vector<gpkg::result> outcomes(size_t(s.classes));
    std::vector<std::atomic<int>> left(size_t(s.classes));
    std::vector<char> ready(size_t(s.classes), 0);
    for (int k = 0; k < s.classes; ++k) {
        left[size_t(k)] = s.chunks;
        outcomes[size_t(k)] = parts[size_t(k)].create(s.output, class_number(k));
    }
    std::mutex lock;
    std::condition_variable done;
    std::thread producers([&] {
        on_threads(s.producers, all.size(), [&](size_t i) {
            const size_t k = size_t(all[i].k);
            gpkg::result r;
            produce(s, ids[k], all[i].first, all[i].last, [&](gpkg::row_batch &b) {
                r = parts[k].write(b);
                return r.ok();
            });
            const bool last = --left[k] == 0;
            if (r.ok() && last) r = parts[k].finish();
            std::lock_guard<std::mutex> guard(lock);
            if (!r.ok()) outcomes[k] = r;
            ready[k] = ready[k] || last || !r.ok();
            done.notify_all();
        });
    });
    gpkg::result r;
    for (size_t k = 0; k < size_t(s.classes) && r.ok(); ++k) {
        {
            std::unique_lock<std::mutex> guard(lock);
            done.wait(guard, [&] { return ready[k] != 0; });
            r = outcomes[k];
        }
        if (r.ok()) r = out.import_part(ids[k], parts[k]);
        if (r.ok()) r = out.finish_class(ids[k]);
    }
    producers.join();
    return r.ok() ? out.finish() : r;
}

}  // namespace

int main(int argc, char **argv) {
    settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--way" && has_value)
            s.way = argv[++i];
        else if (arg == "--producers" && has_value)
            s.producers = std::atoi(argv[++i]);
        else if (arg == "--classes" && has_value)
            s.classes = std::atoi(argv[++i]);
        else if (arg == "--chunks" && has_value)
            s.chunks = std::atoi(argv[++i]);
        else if (arg == "--features" && has_value)
            s.features = std::atoll(argv[++i]);
        else if (arg == "--positions" && has_value)
            s.positions = std::atoi(argv[++i]);
        else
            s.output = arg;
    }
    if (s.output.empty() || s.producers < 1 || s.classes < 1 || s.chunks < 1 ||
        s.features < s.chunks || s.positions < 4) {
        std::fprintf(stderr,
                     "usage: gpkg_feed [--way serial|queue|parts] [--producers N] "
                     "[--classes C] [--chunks K] [--features F] [--positions P] OUTPUT\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    gpkg::writer out;
    std::vector<int32_t> ids;
    gpkg::result r = out.open(s.output);
    for (int k = 0; r.ok() && k < s.classes; ++k) {
        int32_t id = -1;
        r = out.add_class(class_number(k), id);
        ids.push_back(id);
    }
    if (r.ok()) {
        if (s.way == "serial")
            r = serial(s, out, ids);
        else if (s.way == "parts")
            r = in_parts(s, out, ids);
        else
            r = queued(s, out, ids);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!r.ok()) {
        std::fprintf(stderr, "gpkg_feed: %s: %s\n", s.output.c_str(), r.reason().c_str());
        return 1;
    }
    struct stat info {};
    ::stat(s.output.c_str(), &info);
    std::printf("%s %d %lld %.3f %.1f MB\n", s.way.c_str(), s.way == "serial" ? 1 : s.producers,
                static_cast<long long>(s.features) * s.classes, seconds,
                double(info.st_size) / 1e6);
    return 0;
}
