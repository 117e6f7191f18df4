#include "release_columns.h"

#include <cstdlib>

#include "column_types.h"

namespace vpf {

void release_column(column_def &column) {
    std::free(column.column_name);
    // A text column's null value is a string of its own; the others are
    // held in the union.
    const column_type *type = column_type_of(column.type_code);
    if (type != nullptr && type->form == value_form::text) std::free(column.null_value.as_text);
    std::free(column.thematic_index);
    std::free(column.narrative_name);
}

void release_columns(table_desc &table) {
    if (table.columns != nullptr)
        for (int32_t i = 0; i < table.column_count; ++i) release_column(table.columns[i]);
    std::free(table.columns);
    table.columns = nullptr;
}

}  // namespace vpf
