// Deep copies of rows, and their release.
#include <cstring>

#include "column_types.h"
#include "internal.h"
#include "platform.h"

namespace {

using vpf::read_module::alloc_or_exit;

// A text of one element is a lone character; any other is a string, copied
// up to its terminator but never beyond its count.
void *copy_text(const field_value &source) {
    if (source.count == 1) {
        auto *copy = static_cast<char *>(alloc_or_exit(1));
        *copy = *static_cast<const char *>(source.data);
        return copy;
    }
    const int32_t room = source.count > 0 ? source.count : 0;
    const size_t length = strnlen(static_cast<const char *>(source.data), size_t(room));
    auto *copy = static_cast<char *>(alloc_or_exit(room + 1));
    std::memcpy(copy, source.data, length);
    copy[length] = '\0';
    return copy;
}

// Coordinates may find no memory: the copy then has none, like a row whose
// coordinates did not fit when it was read.
void *copy_coordinates(const field_value &source) {
    const int64_t bytes = int64_t(source.count) * int64_t(sizeof(coord_2f));
    if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
    void *copy = vpf::platform::allocate(int32_t(bytes));
    if (copy != nullptr) std::memcpy(copy, source.data, size_t(bytes));
    return copy;
}

void *copy_elements(const field_value &source, int32_t element_size) {
    const int64_t bytes = int64_t(source.count) * element_size;
    if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
    void *copy = alloc_or_exit(int32_t(bytes));
    std::memcpy(copy, source.data, size_t(bytes));
    return copy;
}

[[noreturn]] void reject_type(char type_code) {
    std::fprintf(stderr, "\nrow_cpy: error in data type < %c >", type_code);
    vpf::platform::abnormal_termination();
}

void *copy_value(const field_value &source, char type_code) {
    const vpf::column_type *type = vpf::column_type_of(type_code);
    if (type == nullptr) reject_type(type_code);
    if (source.data == nullptr) return nullptr;
    switch (type->form) {
        case vpf::value_form::text: return copy_text(source);
        case vpf::value_form::nothing: return nullptr;
        case vpf::value_form::elements:
        case vpf::value_form::key_triplets: break;
    }
    if (type->no_memory == vpf::on_no_memory::no_data) return copy_coordinates(source);
    return copy_elements(source, type->memory_bytes);
}

}  // namespace

extern "C" {

table_row row_cpy(table_row row, table_desc table) {
    // One entry more than the columns, as a row read from the file has.
    const size_t bytes = (size_t(table.column_count) + 1) * sizeof(field_value);
    auto *copy = static_cast<table_row>(alloc_or_exit(int32_t(bytes)));
    std::memset(copy, 0, bytes);
    for (int32_t i = 0; i < table.column_count; ++i) {
        copy[i].count = row[i].count;
        copy[i].data = copy_value(row[i], table.columns[i].type_code);
    }
    return copy;
}

void release_row(table_row row, table_desc table) {
    if (row == nullptr) return;
    for (int32_t i = 0; i < table.column_count; ++i) std::free(row[i].data);
    std::free(row);
}

}  // extern "C"
