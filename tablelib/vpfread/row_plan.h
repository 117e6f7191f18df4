// How the rows of a table are decoded, worked out from its column
// definitions once rather than for every row: each column's form, sizes and
// byte-order work, looked up in the type table when the plan is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "column_types.h"
#include "internal.h"
#include "table_streams.h"
#include "vpftable.h"

namespace vpf {

// The common shapes of a stored value, which the decoder takes without
// the tests of the general one.
enum class step_kind : uint8_t {
    general,       // any value, by its form
    fixed_copy,    // a fixed count of elements in the machine's order
    fixed_swap4,   // one 4-byte element in the other order
    character,     // a text of one element
    fixed_text,    // a text of a fixed count other than 1
    counted_text,  // a text whose count the row stores
    one_triplet,   // a single key triplet
};

// One column's part of a stored row.
struct column_step {
    // The definition the step was made from; a plan whose definitions no
    // longer match the table's is made again.
    char letter;
    int32_t element_count;
    bool matches(const column_def &column) const {
        return column.type_code == letter && column.element_count == element_count;
    }

    step_kind kind;
    value_form form;
    bool counted;          // a 32-bit count precedes the elements
    bool reversed;         // the components change byte order on the way
    int32_t stored_bytes;  // per element; 0 for 'K', whose codes decide, and 'X'
    int32_t memory_bytes;  // per element in the row
    element_layout layout;
    // Whether every row stores the same bytes for the value (a fixed count
    // of a type other than 'K'), and if so how many, and how many it
    // holds in the row.
    bool fixed_size;
    int32_t fixed_stored;
    int32_t fixed_memory;
    int32_t fixed_room;  // fixed_memory rounded up to the block's alignment
};

// Rows of more columns than this are read value by value.
inline constexpr int32_t most_planned_columns = 64;

// A plan is a plain record that needs no allocation: the stream registry
// keeps one in each stream's entry.
class row_plan {
public:
    // Makes the plan of a table; false, leaving no plan, when a column's
    // letter is outside the twelve or the table has more than
    // most_planned_columns columns.
    bool make(const table_desc &table);

    // Whether a plan was made from this table's column array, of this
    // length, in this byte order.  The definitions in the array may have
    // changed since: the decoder checks each against its step as it goes
    // (see matches), and the plan is then made again.
    bool made_for(const table_desc &table) const {
        return made_ && table.columns == columns_ && table.column_count == column_count_ &&
               (table.msb_first != 0) == msb_first_;
    }

    std::span<const column_step> steps() const { return {steps_, size_t(column_count_)}; }

    // The most bytes the block of a row stored in stored bytes can take:
    // the field values, the data of each fixed count, and for the values
    // of a count the row stores, no more than a fixed multiple of their
    // stored bytes and the alignment.
    uint64_t room_bound(size_t stored) const {
        return fixed_room_ + per_stored_byte_ * uint64_t(stored);
    }
    bool swapping() const { return swapping_; }
    bool msb_first() const { return msb_first_; }

private:
    bool made_ = false;
    const column_def *columns_ = nullptr;
    int32_t column_count_ = 0;
    bool swapping_ = false;
    bool msb_first_ = false;
    uint64_t fixed_room_ = 0;
    uint64_t per_stored_byte_ = 0;
    column_step steps_[most_planned_columns];
};

// One column's step as row_plan::make makes it, for a decoder that keeps
// its steps itself (the table handle, which has no column limit): a letter
// of the twelve, its element count, and whether the table's order is the
// other one.  With it, the room a row's block needs: fixed room for the
// value, and bytes per stored byte of the row for a counted one.
column_step plan_step(const column_type &type, char letter, int32_t element_count, bool swapping);
uint64_t step_room(const column_step &step);
uint64_t step_room_per_stored_byte(const column_step &step);

// The plan of the table whose rows stream reads, kept in the stream's
// registry entry and made again when the table's column array changes;
// none as row_plan::make says.  A stream the registry does not hold keeps
// no plan: the one made for it is spare.
inline row_plan *plan_for(const table_desc &table, const streams::stream &rows, row_plan &spare) {
    row_plan *kept = rows.plan();
    row_plan &plan = kept != nullptr ? *kept : spare;
    if (plan.made_for(table) || plan.make(table)) return &plan;
    return nullptr;
}

}  // namespace vpf
