/*
 * Allocates zeroed row blocks and frees single values' data.
 */
#include "rows.h"

#include <cstdlib>
#include <cstring>

namespace vpf {

table_row new_row_block(int32_t column_count, void *(*allocate)(int32_t size)) {
    // Computed in 64 bits so the product cannot wrap; a size past INT32_MAX goes on as -1, which
    // the allocator refuses.
    const int64_t bytes = (int64_t(column_count) + 1) * int64_t(sizeof(field_value));
    auto *row = static_cast<table_row>(allocate(bytes <= INT32_MAX ? int32_t(bytes) : -1));
    if (row != nullptr) std::memset(row, 0, size_t(bytes));
    return row;
}

void free_value_data(field_value *row, int32_t column_count, field_value &value) {
    // Inline data goes with the row's block.
    if (!holds_inline(row, column_count, value.data)) std::free(value.data);
    value.data = nullptr;
}

}  // namespace vpf
