/*
 * Hands batches from several producers to one consumer thread, in the order they were queued.
 * lock_ guards the queue, its byte count and the flags; the writer is used outside the lock, by
 * the consumer alone until stop() has joined it, and then by close().
 */
#include "gpkg/feature_queue.h"

#include <new>
#include <utility>

namespace gpkg {

// consumer_ is the last member declared, so the lock, the conditions and the queue exist before
// the thread starts.
feature_queue::feature_queue(writer &out, size_t bound_bytes)
    : out_(out), bound_(bound_bytes), consumer_([this] { consume(); }) {}

feature_queue::~feature_queue() {
    bool running = false;
    {
        std::lock_guard<std::mutex> guard(lock_);
        running = !closed_;
    }
    if (running) stop();
}

// Wakes both sides, so that waiting producers give up and the consumer drains the queue and ends.
// The join comes after the lock is let go, because the consumer needs it to finish.
void feature_queue::stop() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        closed_ = true;
        closing_ = true;
    }
    work_.notify_all();
    room_.notify_all();
    consumer_.join();
}

bool feature_queue::enqueue(item &&entry, size_t bytes) {
    std::unique_lock<std::mutex> guard(lock_);
    // Wait for room; a batch larger than the bound goes in alone.
    room_.wait(guard, [&] {
        // With a bound of 16 and 10 queued, a batch of 7 waits while one of 6 goes in.
        return failed_ || closing_ || items_.empty() || queued_bytes_ + bytes <= bound_;
    });
    if (failed_ || closing_) return false;
    items_.push_back(std::move(entry));
    queued_bytes_ += bytes;
    peak_bytes_ = std::max(peak_bytes_, queued_bytes_);
    work_.notify_one();
    return true;
}

bool feature_queue::push(row_batch &batch) {
    const size_t bytes = batch.bytes();
    item entry{std::move(batch), -1};
    // The id and column count are read from the entry, as the batch has been moved from.
    batch = row_batch(entry.batch.class_id(), entry.batch.column_count());
    return enqueue(std::move(entry), bytes);
}

bool feature_queue::finish_class(int32_t class_id) { return enqueue({row_batch(), class_id}, 0); }

bool feature_queue::write_item(item &entry) {
    const result r = entry.finished_class >= 0 ? out_.finish_class(entry.finished_class)
                                               : out_.write(entry.batch);
    return r.ok();
}

void feature_queue::consume() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        work_.wait(guard, [&] { return !items_.empty() || closing_; });
        // Closing alone does not end the loop: what is still queued is written first.
        if (items_.empty()) break;
        item entry = std::move(items_.front());
        items_.pop_front();
        const size_t bytes = entry.finished_class >= 0 ? 0 : entry.batch.bytes();
        guard.unlock();
        bool written = false;
        try {
            written = write_item(entry);
        } catch (const std::bad_alloc &) {
            written = false;
        }
        // Frees the rows before their bytes are taken off the count, so the count does not run
        // ahead of the memory.
        entry = item{};
        guard.lock();
        queued_bytes_ -= bytes;
        if (!written) {
            failed_ = true;
            items_.clear();
            queued_bytes_ = 0;
        }
        room_.notify_all();
    }
}

result feature_queue::close() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (closed_) return outcome_;
    }
    stop();
    if (failed_)
        outcome_ = out_.failure().ok() ? result::failure("out of memory") : out_.failure();
    else
        outcome_ = out_.finish();
    return outcome_;
}

size_t feature_queue::peak_bytes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return peak_bytes_;
}

}  // namespace gpkg
