// Several producer threads feeding one GeoPackage writer: a bounded queue
// in front of a thread that owns the writer's one SQLite connection.
//
// Producers fill row batches on their own threads (the values copied out
// of their handles' rows, the geometry already encoded), then push them;
// a push waits while the batches queued hold more than the bound, so that
// memory stays bounded whatever the producers' speed.  When every batch
// of a class has been pushed, one call of finish_class tells the writer
// (through the queue, so after those batches).  close() waits until
// everything queued is written, then finishes the file.
//
// The writer's first failure stops the queue: later pushes return false at
// once (the producers may stop), and close() returns that failure.  The
// rows of each class end up the same whatever order the batches came in:
// the fid is the table's key.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "gpkg/result.h"
#include "gpkg/row_values.h"
#include "gpkg/writer.h"

namespace gpkg {

class feature_queue {
public:
    // The writer must be open with its classes added; it is the queue's
    // thread's until close().
    explicit feature_queue(writer &out, size_t bound_bytes = size_t(16) << 20);
    // Without close(), stops the queue's thread after what is queued and
    // leaves the writer unfinished (its destructor drops the file).
    ~feature_queue();
    feature_queue(const feature_queue &) = delete;
    feature_queue &operator=(const feature_queue &) = delete;

    // Takes the batch (leaving it empty, for reuse); false when the writer
    // has failed or the queue is closed.
    bool push(row_batch &batch);
    bool finish_class(int32_t class_id);

    // Writes what is queued, finishes the file (writer::finish) and
    // returns the first failure, or success.  Only the first call works.
    result close();

    // The largest number of bytes that were ever queued at once.
    size_t peak_bytes() const;

private:
    struct item {
        row_batch batch;
        int32_t finished_class = -1;  // >= 0: a class's end, no rows
    };

    bool enqueue(item &&entry, size_t bytes);
    void stop();
    void consume();
    bool write_item(item &entry);

    writer &out_;
    const size_t bound_;
    mutable std::mutex lock_;
    std::condition_variable room_;
    std::condition_variable work_;
    std::deque<item> items_;
    size_t queued_bytes_ = 0;
    size_t peak_bytes_ = 0;
    bool closing_ = false;
    bool failed_ = false;
    bool closed_ = false;
    result outcome_;
    std::thread consumer_;
};

}  // namespace gpkg
