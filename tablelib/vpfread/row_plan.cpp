#include "row_plan.h"

#include <limits>

namespace vpf {

namespace {

column_step step_for(const column_def &column, const column_type &type, bool swapping) {
    column_step step{};
    step.letter = column.type_code;
    step.element_count = column.element_count;
    step.form = type.form;
    step.counted = column.element_count < 0;
    step.stored_bytes = type.stored_bytes;
    step.memory_bytes = type.memory_bytes;
    step.layout = layout_of(type.element_kind);
    step.reversed = swapping && step.layout.component > 1;
    // A fixed value that would not fit a block is left to the measure of
    // each row, which refuses it.
    const int64_t stored = int64_t(column.element_count) * type.stored_bytes;
    const int64_t memory = type.form == value_form::text && column.element_count != 1
                               ? int64_t(column.element_count) + 2
                               : int64_t(column.element_count) * type.memory_bytes;
    step.fixed_size = !step.counted && type.form != value_form::key_triplets &&
                      memory <= std::numeric_limits<int32_t>::max() / 2;
    if (step.fixed_size) {
        step.fixed_stored = int32_t(stored);
        step.fixed_memory = int32_t(memory);
    }
    return step;
}

}  // namespace

bool row_plan::make(const table_desc &table) {
    made_ = false;
    if (table.column_count < 0 || table.column_count > most_planned_columns) return false;
    const bool swapping = swap_flag_for(table.msb_first) != 0;
    for (int32_t i = 0; i < table.column_count; ++i) {
        const column_type *type = column_type_of(table.columns[i].type_code);
        if (type == nullptr) return false;
        steps_[i] = step_for(table.columns[i], *type, swapping);
    }
    columns_ = table.columns;
    column_count_ = table.column_count;
    swapping_ = swapping;
    msb_first_ = table.msb_first != 0;
    made_ = true;
    return true;
}

}  // namespace vpf
