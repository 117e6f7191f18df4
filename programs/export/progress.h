// The progress line on standard error: classes and tiles done of all,
// features written, MB read per second and the time left, rewritten in
// place a few times a second by a thread of its own while the export
// runs.  Off (nothing drawn, no thread) unless the caller turns it on.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>

namespace vpfexport {

class progress_line {
public:
    // on: draw the line on stream; classes, tiles: all there are.
    progress_line(bool on, FILE *stream, int64_t classes, int64_t tiles);
    ~progress_line();  // stops, erasing the line
    progress_line(const progress_line &) = delete;
    progress_line &operator=(const progress_line &) = delete;

    void class_done() { classes_done_ += 1; }
    void tiles_done(int64_t n) { tiles_done_ += n; }
    void features_written(int64_t n) { features_ += n; }

private:
    void draw(double seconds);
    void loop();

    bool on_;
    FILE *stream_;
    int64_t classes_, tiles_;
    std::atomic<int64_t> classes_done_{0}, tiles_done_{0}, features_{0};
    int64_t start_read_ = 0;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vpfexport
