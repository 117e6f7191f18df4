// Rows as blocks of field values, and row numbers within a table.
#pragma once

#include <cstdint>

#include "vpftable.h"

namespace vpf {

// A zeroed row block of one entry more than the columns, so that a row of
// no columns still is a block of its own.  The block comes from allocate,
// a module's allocator: a size beyond 32 bits (or below 0) is refused
// there, as memory the module cannot have.
table_row new_row_block(int32_t column_count, void *(*allocate)(int32_t size));

// A row read from a file is one block: its field values, the entry past the
// last column, then the values' data.  That entry marks such a row with
// packed_row_mark in its count and holds the end of the block as its data;
// in every other row it is zero.  A value whose data lies inside its row's
// block is not freed on its own: store_field and clear_field drop the
// pointer, and release_row frees the block once.  Once store_field has
// given a value a block of its own, the row is marked with mixed_row_mark
// instead: only then must release_row look at each value.
inline constexpr int32_t packed_row_mark = 0x50524F57;  // "PROW"
inline constexpr int32_t mixed_row_mark = 0x4D524F57;   // "MROW"

// A row made by new_row is one block as well, marked with built_row_mark
// and holding its end alike: the field values and the entry past the last,
// then one 32-bit offset per column from the start of the block to the
// room for its data (0: none), then that room.  Every column of a fixed
// count has room for what store_field makes of a value; a variable one has
// none, and its values are blocks of their own.
inline constexpr int32_t built_row_mark = 0x42524F57;  // "BROW"

// The bytes of a row's block that hold values' data: from the row's start
// to the end its last entry gives, or none for a row of another kind.
struct row_extent_in_memory {
    const unsigned char *begin;
    const unsigned char *end;
    bool holds(const void *data) const {
        const auto *at = static_cast<const unsigned char *>(data);
        return at >= begin && at < end;
    }
};

inline row_extent_in_memory block_of(const field_value *row, int32_t column_count) {
    const field_value &past_last = row[column_count];
    const auto *begin = reinterpret_cast<const unsigned char *>(row);
    if (past_last.count != packed_row_mark && past_last.count != mixed_row_mark &&
        past_last.count != built_row_mark)
        return {begin, begin};
    return {begin, static_cast<const unsigned char *>(past_last.data)};
}

// Whether no value of row has data outside its block: a row read from a
// file whose values store_field has not replaced.
inline bool holds_only_inline(const field_value *row, int32_t column_count) {
    return row[column_count].count == packed_row_mark;
}

// Whether row was read from a file.
inline bool is_packed(const field_value *row, int32_t column_count) {
    const int32_t mark = row[column_count].count;
    return mark == packed_row_mark || mark == mixed_row_mark;
}

// Marks a row read from a file as holding value's data outside its block,
// where store_field has put it.
inline void note_value_data(field_value *row, int32_t column_count, const field_value &value) {
    field_value &past_last = row[column_count];
    if (past_last.count == packed_row_mark && value.data != nullptr &&
        !block_of(row, column_count).holds(value.data))
        past_last.count = mixed_row_mark;
}

// Whether data lies inside the block of row, a row of column_count columns.
inline bool holds_inline(const field_value *row, int32_t column_count, const void *data) {
    return data != nullptr && block_of(row, column_count).holds(data);
}

// The room for the data of column field in a row made by new_row; none in
// a row of another kind, or for a column without room.
inline unsigned char *room_in(field_value *row, int32_t column_count, int32_t field) {
    if (row[column_count].count != built_row_mark) return nullptr;
    const auto *offsets = reinterpret_cast<const uint32_t *>(row + column_count + 1);
    return offsets[field] != 0 ? reinterpret_cast<unsigned char *>(row) + offsets[field] : nullptr;
}

// Frees the data of a value of row, unless it lies in the row's block.
void free_value_data(field_value *row, int32_t column_count, field_value &value);

// Row n of a table of row_count rows, moved into 1 .. row_count; 0 for a
// table without rows.
constexpr int32_t clamp_row(int32_t n, int32_t row_count) {
    if (n < 1) n = 1;
    if (n > row_count) n = row_count;
    return n;
}

}  // namespace vpf
