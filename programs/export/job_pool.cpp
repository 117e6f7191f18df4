/*
 * Runs the work by handing out indices from one atomic counter, so each index goes to exactly one
 * job, and a job without a database still does its share with a null db.
 */
#include "export/job_pool.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace vpfexport {

void run_jobs(const std::string &path, int jobs, size_t count,
              const std::function<void(vpfdb *db, size_t i)> &work) {
    std::atomic<size_t> next{0};
    const auto job = [&] {
        vpfdb *db = nullptr;
        if (vpfdb_open(path.c_str(), &db) != VPFDB_OK) {
            vpfdb_close(db);
            db = nullptr;
        }
        for (size_t i = next++; i < count; i = next++) work(db, i);
        vpfdb_close(db);
    };
    const size_t threads = std::min(size_t(std::max(jobs, 1)), count);
    // A single job runs on the calling thread; a count of 0 also ends here.
    if (threads <= 1) return job();
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t) pool.emplace_back(job);
    for (std::thread &thread : pool) thread.join();
}

}  // namespace vpfexport
