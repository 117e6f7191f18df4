// The block of the last row read from a file that was released, kept for
// the next row to be read: a walk over a table then asks the heap for a
// block only when a row needs more room than any before it.
//
// One block is kept for each thread, of at most most_kept_bytes; it is
// freed when a table is closed and when the thread ends.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vpf {

inline constexpr size_t most_kept_bytes = 64 * 1024;

// A block and the bytes it has room for.
struct row_block {
    unsigned char *bytes;
    size_t capacity;
};

namespace detail {
// Constant-initialised and trivially destroyed, so that the row reader and
// release_row reach it without a call; free_or_keep sees to its release at
// the thread's end, and says so in released_at_end.
extern constinit thread_local row_block kept;
extern constinit thread_local bool released_at_end;
void free_or_keep(void *block, size_t capacity);
}  // namespace detail

// The kept block, when it has room for size bytes; else none.
inline row_block kept_row_block(uint64_t size) {
    row_block &kept = detail::kept;
    if (kept.bytes == nullptr || kept.capacity < size) return {nullptr, 0};
    const row_block taken = kept;
    kept = {nullptr, 0};
    return taken;
}

// A block of at least size bytes (size > 0): the kept one when it has the
// room, else a new one from the platform's allocator, of size bytes.  None
// when there is no memory for it.
row_block take_row_block(size_t size);

// Keeps block, with room for capacity bytes, for the next row, or frees it
// (the block kept before is freed when block has more room).  In a walk
// over a table the place is empty: the row released took the block kept.
inline void give_back_row_block(void *block, size_t capacity) {
    if (detail::kept.bytes == nullptr && capacity <= most_kept_bytes && detail::released_at_end) {
        detail::kept = {static_cast<unsigned char *>(block), capacity};
        return;
    }
    detail::free_or_keep(block, capacity);
}

// Frees the block kept, if any.
void drop_kept_row_block();

}  // namespace vpf
