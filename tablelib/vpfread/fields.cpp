// Handing one column's value out of a row, by position or by name.
//
// The column definition, not the row, decides the form: a column defined
// with exactly one element is copied into the caller's buffer, every other
// one comes back as a new block the caller frees.  A value without data
// (coordinates that found no memory when read) is never read through.
#include <cstring>

#include "column_types.h"
#include "internal.h"
#include "value_copy.h"

namespace {

bool is_single(const column_def &column) { return column.element_count == 1; }

// The common sizes are copied as fixed sizes, which compile to a move
// rather than a call: the dumps take a single id or character from every
// row, and edge rows hold four single key triplets.
void copy_single(const field_value &field, int32_t bytes, void *value) {
    if (field.data == nullptr || value == nullptr || bytes == 0) return;
    switch (bytes) {
        case 1: std::memcpy(value, field.data, 1); break;
        case 4: std::memcpy(value, field.data, 4); break;
        case 8: std::memcpy(value, field.data, 8); break;
        case sizeof(key_triplet): std::memcpy(value, field.data, sizeof(key_triplet)); break;
        default: std::memcpy(value, field.data, size_t(bytes)); break;
    }
}

// A single value needs only its size, which 'X' and letters outside the
// twelve do not have: they copy nothing.
void *take_value(const column_def &column, const field_value &field, void *value) {
    if (is_single(column)) {
        copy_single(field, vpf::memory_size_of(column.type_code), value);
        return nullptr;
    }
    const vpf::column_type *type = vpf::column_type_of(column.type_code);
    if (type == nullptr || type->form == vpf::value_form::nothing) return nullptr;
    if (type->form == vpf::value_form::text) return vpf::copy_text(field);
    return vpf::copy_elements(field, *type);
}

}  // namespace

extern "C" {

void *extract_field(int32_t n, table_row row, table_desc table, void *value, int32_t *count) {
    if (n < 0 || n >= table.column_count) {
        std::fprintf(vpf::row_messages(), "%s: Invalid field number %d\n", table.table_name,
                     int(n));
        return nullptr;
    }
    if (row == nullptr) return nullptr;
    void *result = take_value(table.columns[n], row[n], value);
    if (count != nullptr) *count = row[n].count;
    return result;
}

int32_t column_index(const char *name, table_desc table) {
    if (name == nullptr) return -1;
    for (int32_t i = 0; i < table.column_count; ++i) {
        const char *column_name = table.columns[i].column_name;
        if (column_name != nullptr && std::strcmp(column_name, name) == 0) return i;
    }
    return -1;
}

void *fetch_field(int32_t n, int32_t row_number, table_desc table, void *value, int32_t *count) {
    table_row row = fetch_row(row_number, table);
    void *result = extract_field(n, row, table, value, count);
    release_row(row, table);
    return result;
}

void *extract_named_field(const char *name, int32_t row_number, table_desc table, void *value,
                          int32_t *count) {
    const int32_t n = column_index(name, table);
    if (n < 0) {
        std::fprintf(vpf::row_messages(), "%s: Invalid field name <%s>\n", table.table_name,
                     name != nullptr ? name : "");
        return nullptr;
    }
    return fetch_field(n, row_number, table, value, count);
}

}  // extern "C"
