/*
 * Draws a status line from a thread of its own while callers add to the atomic counters. The
 * constructor starts the thread; loop redraws about every 250 ms until the destructor sets
 * stopping_, wakes it and joins it. The lock is there for stopping_, not for the counters.
 */
#include "export/progress.h"

#include <chrono>
#include <fstream>
#include <string>

namespace vpfexport {

namespace {

// The bytes this process has read so far, as the kernel counts them.
int64_t bytes_read() {
    std::ifstream io("/proc/self/io");
    std::string name;
    int64_t value = 0;
    while (io >> name >> value)
        if (name == "rchar:") return value;
    return 0;
}

}  // namespace

progress_line::progress_line(bool on, FILE *stream, int64_t classes, int64_t tiles)
    : on_(on), stream_(stream), classes_(classes), tiles_(tiles) {
    if (!on_) return;
    start_read_ = bytes_read();
    thread_ = std::thread([this] { loop(); });
}

progress_line::~progress_line() {
    if (!on_) return;
    {
        // Set under the lock, the flag cannot change between loop's test and its wait, where the
        // notification would be lost.
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    // The line is erased only after the join, so no late draw can bring it back.
    std::fputs("\r\033[K", stream_);
    std::fflush(stream_);
}

void progress_line::draw(double seconds) {
    const int64_t classes = classes_done_, tiles = tiles_done_;
    const double megabytes = double(bytes_read() - start_read_) / 1e6;
    const double done = tiles_ > 0 ? double(tiles) / double(tiles_) : 0;
    std::string left = "-";
    // With 25 of 100 tiles done after 10 s, 10 * 0.75 / 0.25 gives 30 s; with none done the dash
    // stays.
    if (done > 0 && done < 1) left = std::to_string(int64_t(seconds * (1 - done) / done)) + " s";
    if (done >= 1) left = "0 s";
    std::fprintf(stream_,
                 "\r\033[Kclasses %lld/%lld, tiles %lld/%lld, %lld features, %.1f MB/s, %s left",
                 static_cast<long long>(classes), static_cast<long long>(classes_),
                 static_cast<long long>(tiles), static_cast<long long>(tiles_),
                 static_cast<long long>(features_.load()), seconds > 0 ? megabytes / seconds : 0.0,
                 left.c_str());
    std::fflush(stream_);
}

void progress_line::loop() {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> hold(lock_);
    while (!stopping_) {
        draw(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        wake_.wait_for(hold, std::chrono::milliseconds(250));
    }
}

}  // namespace vpfexport
