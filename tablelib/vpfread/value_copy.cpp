#include "value_copy.h"

#include <cstring>

#include "internal.h"
#include "platform.h"

namespace vpf {

char *copy_text(const field_value &field) {
    if (field.data == nullptr || field.count < 0 || field.count == INT32_MAX) return nullptr;
    const size_t length = strnlen(static_cast<const char *>(field.data), size_t(field.count));
    auto *text = static_cast<char *>(read_module::alloc_or_exit(field.count + 1));
    // Zero from the end of the text on, as in a row read from the file: a
    // reader may then tell a text that runs its whole count by its last byte.
    std::memcpy(text, field.data, length);
    std::memset(text + length, 0, size_t(field.count) + 1 - length);
    return text;
}

char *copy_character(const field_value &field) {
    if (field.data == nullptr) return nullptr;
    auto *copy = static_cast<char *>(read_module::alloc_or_exit(1));
    *copy = *static_cast<const char *>(field.data);
    return copy;
}

namespace {

void *copy_block(const field_value &field, int64_t bytes, bool may_find_no_memory) {
    if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
    void *copy = may_find_no_memory ? platform::allocate(int32_t(bytes))
                                    : read_module::alloc_or_exit(int32_t(bytes));
    if (copy != nullptr) std::memcpy(copy, field.data, size_t(bytes));
    return copy;
}

}  // namespace

// The block's size waits for the type's element size, and the allocation
// for the block's size.  The common sizes are named, so that a predicted
// branch stands for the load from the type table and the allocation can
// start at once: coordinate lists are copied out of every row of an edge
// table.
void *copy_elements(const field_value &field, const column_type &type) {
    if (field.data == nullptr || field.count <= 0) return nullptr;
    const bool soft = type.no_memory == on_no_memory::no_data;
    const int64_t count = field.count;
    switch (type.memory_bytes) {
        case 4: return copy_block(field, count * 4, soft);
        case 8: return copy_block(field, count * 8, soft);
        default: return copy_block(field, count * type.memory_bytes, soft);
    }
}

}  // namespace vpf
