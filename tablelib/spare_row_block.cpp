#include "spare_row_block.h"

#include <cstdint>
#include <cstdlib>

#include "platform.h"

namespace vpf {

namespace {

struct kept_block {
    void *bytes = nullptr;
    size_t capacity = 0;
    kept_block() = default;
    kept_block(const kept_block &) = delete;
    kept_block &operator=(const kept_block &) = delete;
    ~kept_block() { std::free(bytes); }
};

thread_local kept_block kept;

}  // namespace

row_block kept_row_block(uint64_t size) {
    if (kept.bytes == nullptr || kept.capacity < size) return {nullptr, 0};
    const row_block taken{static_cast<unsigned char *>(kept.bytes), kept.capacity};
    kept.bytes = nullptr;
    kept.capacity = 0;
    return taken;
}

row_block take_row_block(size_t size) {
    if (const row_block taken = kept_row_block(size); taken.bytes != nullptr) return taken;
    if (size > size_t(INT32_MAX)) return {nullptr, 0};
    return {static_cast<unsigned char *>(platform::allocate(int32_t(size))), size};
}

void give_back_row_block(void *block, size_t capacity) {
    if (capacity > most_kept_bytes || capacity < kept.capacity) {
        std::free(block);
        return;
    }
    if (kept.bytes != nullptr) std::free(kept.bytes);
    kept.bytes = block;
    kept.capacity = capacity;
}

void drop_kept_row_block() {
    std::free(kept.bytes);
    kept.bytes = nullptr;
    kept.capacity = 0;
}

}  // namespace vpf
