/*
 * Holds one released row block per thread for reuse. Taking a block empties the place, so the
 * taker owns it; giving one back fills the place again or frees the block.
 */
#include "spare_row_block.h"

#include <cstdlib>

#include "platform.h"

namespace vpf {

namespace detail {

constinit thread_local row_block kept = {nullptr, 0};
constinit thread_local bool released_at_end = false;

namespace {

// Frees the thread's kept block when the thread ends.
struct release_at_thread_end {
    release_at_thread_end() = default;
    release_at_thread_end(const release_at_thread_end &) = delete;
    release_at_thread_end &operator=(const release_at_thread_end &) = delete;
    ~release_at_thread_end() {
        drop_kept_row_block();
        // Sends a later give-back through free_or_keep instead of the inline short path.
        released_at_end = false;
    }
};

void keep_block(void *block, size_t capacity) {
    // The first pass constructs this object, which registers its destructor for the thread's end;
    // released_at_end may be set only after that.
    static thread_local release_at_thread_end release;
    (void)release;
    released_at_end = true;
    if (kept.bytes != nullptr) std::free(kept.bytes);
    kept = {static_cast<unsigned char *>(block), capacity};
}

}  // namespace

}  // namespace detail

row_block take_row_block(size_t size) {
    if (const row_block taken = kept_row_block(size); taken.bytes != nullptr) return taken;
    if (size > size_t(INT32_MAX)) return {nullptr, 0};
    return {static_cast<unsigned char *>(platform::allocate(int32_t(size))), size};
}

namespace detail {

void free_or_keep(void *block, size_t capacity) {
    // With nothing kept the capacity is 0, so a block of up to 65536 bytes gets in; one of equal
    // size replaces the kept block.
    if (capacity > most_kept_bytes || capacity < kept.capacity) {
        std::free(block);
        return;
    }
    keep_block(block, capacity);
}

}  // namespace detail

void drop_kept_row_block() {
    std::free(detail::kept.bytes);
    detail::kept = {nullptr, 0};
}

}  // namespace vpf
