#include "row_plan.h"

#include <limits>

namespace vpf {

namespace {

// Data in a row's block starts at multiples of 8 bytes, a double's.
constexpr uint64_t aligned_room(uint64_t bytes) { return (bytes + 7) & ~uint64_t(7); }

step_kind kind_of(const column_step &step) {
    switch (step.form) {
        case value_form::text:
            if (step.counted) return step_kind::counted_text;
            if (!step.fixed_size) return step_kind::general;
            return step.element_count == 1 ? step_kind::character : step_kind::fixed_text;
        case value_form::elements:
            if (!step.fixed_size || step.fixed_stored <= 0) return step_kind::general;
            if (!step.reversed) return step_kind::fixed_copy;
            return step.fixed_stored == 4 && step.layout.component == 4 ? step_kind::fixed_swap4
                                                                        : step_kind::general;
        case value_form::key_triplets:
            return !step.counted && step.element_count == 1 ? step_kind::one_triplet
                                                            : step_kind::general;
        case value_form::nothing: return step_kind::general;
    }
    return step_kind::general;
}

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
        step.fixed_room = int32_t(aligned_room(uint64_t(memory)));
    }
    step.kind = kind_of(step);
    return step;
}

// What a value of the step can take in the row's block, beyond the bytes
// per stored byte that per_stored_byte gives.
uint64_t room_of(const column_step &step) {
    // A stored count: the bytes are bounded by the stored ones.  A text of
    // count bytes takes count + 2, elements as many as they are wider held
    // than stored, key triplets 13 bytes for at least one.
    if (step.counted) return step.form == value_form::text ? 2 + 7 : 7;
    const int64_t count = step.element_count;
    switch (step.form) {
        case value_form::text: return aligned_room(uint64_t(count == 1 ? 1 : count + 2));
        case value_form::elements:
        case value_form::key_triplets: return aligned_room(uint64_t(count * step.memory_bytes));
        case value_form::nothing: return 0;
    }
    return 0;
}

uint64_t per_stored_byte(const column_step &step) {
    if (!step.counted) return 0;
    switch (step.form) {
        case value_form::text: return 1;
        case value_form::elements:
            return step.stored_bytes > 0
                       ? uint64_t((step.memory_bytes + step.stored_bytes - 1) / step.stored_bytes)
                       : 0;
        case value_form::key_triplets: return uint64_t(step.memory_bytes);
        case value_form::nothing: return 0;
    }
    return 0;
}

}  // namespace

column_step plan_step(const column_type &type, char letter, int32_t element_count, bool swapping) {
    column_def column{};
    column.type_code = letter;
    column.element_count = element_count;
    return step_for(column, type, swapping);
}

uint64_t step_room(const column_step &step) { return room_of(step); }

uint64_t step_room_per_stored_byte(const column_step &step) { return per_stored_byte(step); }

bool row_plan::make(const table_desc &table) {
    made_ = false;
    if (table.column_count < 0 || table.column_count > most_planned_columns) return false;
    const bool swapping = swap_flag_for(table.msb_first) != 0;
    fixed_room_ = (uint64_t(table.column_count) + 1) * sizeof(field_value);
    per_stored_byte_ = 0;
    for (int32_t i = 0; i < table.column_count; ++i) {
        const column_type *type = column_type_of(table.columns[i].type_code);
        if (type == nullptr) return false;
        steps_[i] = step_for(table.columns[i], *type, swapping);
        fixed_room_ += room_of(steps_[i]);
        if (per_stored_byte(steps_[i]) > per_stored_byte_)
            per_stored_byte_ = per_stored_byte(steps_[i]);
    }
    columns_ = table.columns;
    column_count_ = table.column_count;
    swapping_ = swapping;
    msb_first_ = table.msb_first != 0;
    made_ = true;
    return true;
}

}  // namespace vpf
