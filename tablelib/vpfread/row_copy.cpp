// Deep copies of rows, and their release.
#include <cstdlib>

#include "column_types.h"
#include "internal.h"
#include "platform.h"
#include "rows.h"
#include "spare_row_block.h"
#include "value_copy.h"

namespace {

[[noreturn]] void reject_type(char type_code) {
    std::fprintf(vpf::row_messages(), "\nrow_cpy: error in data type < %c >", type_code);
    vpf::platform::abnormal_termination();
}

void *copy_value(const field_value &source, char type_code) {
    const vpf::column_type *type = vpf::column_type_of(type_code);
    if (type == nullptr) reject_type(type_code);
    if (source.data == nullptr) return nullptr;
    switch (type->form) {
        // A text of one element is a lone character; any other is a string.
        case vpf::value_form::text:
            return source.count == 1 ? vpf::copy_character(source) : vpf::copy_text(source);
        case vpf::value_form::nothing: return nullptr;
        case vpf::value_form::elements:
        case vpf::value_form::key_triplets: return vpf::copy_elements(source, *type);
    }
    return nullptr;
}

}  // namespace

extern "C" {

table_row row_cpy(table_row row, table_desc table) {
    table_row copy = vpf::new_row_block(table.column_count, vpf::read_module::alloc_or_exit);
    for (int32_t i = 0; i < table.column_count; ++i) {
        copy[i].count = row[i].count;
        copy[i].data = copy_value(row[i], table.columns[i].type_code);
    }
    return copy;
}

// A row read from a file leaves its block for the next row read.
void release_row(table_row row, table_desc table) {
    if (row == nullptr) return;
    const int32_t columns = table.column_count;
    const vpf::row_extent_in_memory block = vpf::block_of(row, columns);
    if (!vpf::holds_only_inline(row, columns))
        for (int32_t i = 0; i < columns; ++i)
            if (!block.holds(row[i].data)) std::free(row[i].data);
    if (vpf::is_packed(row, columns))
        vpf::give_back_row_block(row, size_t(block.end - block.begin));
    else
        std::free(row);
}

}  // extern "C"
