// Handing one column's value out of a row, by position or by name.
//
// The column definition, not the row, decides the form: a column defined
// with exactly one element is copied into the caller's buffer, every other
// one comes back as a new block the caller frees.  A value without data
// (coordinates that found no memory when read) is never read through.
#include <cstring>

#include "column_types.h"
#include "internal.h"
#include "platform.h"

namespace {

using vpf::read_module::alloc_or_exit;

bool is_single(const column_def &column) { return column.element_count == 1; }

void copy_single(const field_value &field, int32_t bytes, void *value) {
    if (field.data == nullptr || value == nullptr) return;
    std::memcpy(value, field.data, size_t(bytes));
}

// A stored text may hold a NUL before its count; the copy ends there, and
// never reads past the count (a lone character has no terminator).
char *copy_text(const field_value &field) {
    if (field.data == nullptr || field.count < 0 || field.count == INT32_MAX) return nullptr;
    const size_t length = strnlen(static_cast<const char *>(field.data), size_t(field.count));
    auto *text = static_cast<char *>(alloc_or_exit(field.count + 1));
    std::memcpy(text, field.data, length);
    text[length] = '\0';
    return text;
}

// The size of a whole value, or 0 when it has none to copy (no data, no
// elements, or more than a block can hold).
int32_t value_bytes(const field_value &field, int32_t element_bytes) {
    if (field.data == nullptr || field.count <= 0) return 0;
    const int64_t bytes = int64_t(field.count) * element_bytes;
    return bytes <= INT32_MAX ? int32_t(bytes) : 0;
}

void *copy_elements(const field_value &field, int32_t element_bytes) {
    const int32_t bytes = value_bytes(field, element_bytes);
    if (bytes == 0) return nullptr;
    void *copy = alloc_or_exit(bytes);
    std::memcpy(copy, field.data, size_t(bytes));
    return copy;
}

// Long coordinate lists may not fit; the caller then gets the count alone,
// as the reader does when it drops them.
void *copy_coordinates(const field_value &field) {
    const int32_t bytes = value_bytes(field, int32_t(sizeof(coord_2f)));
    if (bytes == 0) return nullptr;
    void *copy = vpf::platform::allocate(bytes);
    if (copy != nullptr) std::memcpy(copy, field.data, size_t(bytes));
    return copy;
}

void *take_value(const column_def &column, const field_value &field, void *value) {
    const vpf::column_type *type = vpf::column_type_of(column.type_code);
    if (type == nullptr || type->form == vpf::value_form::nothing) return nullptr;
    if (is_single(column)) {
        copy_single(field, type->memory_bytes, value);
        return nullptr;
    }
    if (type->form == vpf::value_form::text) return copy_text(field);
    if (type->no_memory == vpf::on_no_memory::no_data) return copy_coordinates(field);
    return copy_elements(field, type->memory_bytes);
}

}  // namespace

extern "C" {

void *extract_field(int32_t n, table_row row, table_desc table, void *value, int32_t *count) {
    if (n < 0 || n >= table.column_count) {
        std::fprintf(stderr, "%s: Invalid field number %d\n", table.table_name, int(n));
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
        std::fprintf(stderr, "%s: Invalid field name <%s>\n", table.table_name,
                     name != nullptr ? name : "");
        return nullptr;
    }
    return fetch_field(n, row_number, table, value, count);
}

}  // extern "C"
