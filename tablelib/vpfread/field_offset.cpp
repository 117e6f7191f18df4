// Where a column's value starts within the stored form of a row.
#include "column_types.h"
#include "internal.h"

namespace {

// A key triplet stores only the ids its size codes announce, so each one
// of a value is measured by itself.
int64_t stored_key_bytes(const field_value &field) {
    if (field.data == nullptr || field.count <= 0) return 0;
    const auto *keys = static_cast<const key_triplet *>(field.data);
    int64_t bytes = 0;
    for (int32_t i = 0; i < field.count; ++i) bytes += vpf::key_triplet_size(keys[i].size_codes);
    return bytes;
}

int64_t stored_value_bytes(const column_def &column, const field_value &field) {
    const vpf::column_type *type = vpf::column_type_of(column.type_code);
    if (type == nullptr) return 0;
    if (type->form == vpf::value_form::key_triplets) return stored_key_bytes(field);
    if (field.count <= 0) return 0;
    return int64_t(field.count) * type->stored_bytes;
}

}  // namespace

extern "C" int32_t field_offset(int16_t n, table_row row, table_desc table) {
    if (n < 0 || n >= table.column_count || row == nullptr) return -1;
    int64_t offset = 0;
    for (int32_t i = 0; i < n; ++i) offset += stored_value_bytes(table.columns[i], row[i]);
    // No stored row of a table addressed by 32-bit offsets is this long.
    return offset <= INT32_MAX ? int32_t(offset) : -1;
}
