// Stored rows decoded from memory into one block each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "row_plan.h"
#include "vpftable.h"

namespace vpf {

// The row stored at the start of bytes, decoded by its table's plan into
// one block (see rows.h): the block kept from a released row where it has
// room for any row of those bytes, else a new one, allocated only after
// every value was measured against bytes.  *consumed is set to the bytes
// the row takes.
// columns are the table's definitions as they are now: each is checked
// against its step before its value is measured, and a plan that no
// longer describes them sets *stale and decodes nothing.  nullptr too
// when the row does not lie whole and sound within bytes (a count below
// 0, a value past their end, one too large to hold) or its block finds no
// memory: the caller then reads the row value by value, which says what
// is wrong or does without the memory as each type allows.
table_row decode_row(const row_plan &plan, const column_def *columns,
                     std::span<const unsigned char> bytes, size_t *consumed, bool *stale);

// Where a decode by steps stopped: the column whose value is not whole
// and sound within the bytes, and the offset of its first stored byte
// (its count's, when it stores one).
struct value_stop {
    int32_t column;
    size_t offset;
};

// The row stored at the start of bytes decoded by steps, one field per
// step, with the values' data from data on: the decoder of decode_row
// for callers that hold their own steps and block (the table handle).
// data has room for step_room of every step and
// step_room_per_stored_byte of the largest times bytes.size().  Returns
// the stored bytes the row takes, or -1 with *stop set.  Key triplets are
// held packed, as in a table_row.
int64_t decode_values(std::span<const column_step> steps, bool swapping, bool msb_first,
                      std::span<const unsigned char> bytes, field_value *fields,
                      unsigned char *data, value_stop *stop);

// A key triplet from its size byte and the got bytes of its ids that
// arrived (its stored size less one, or fewer); an id whose bytes did not
// all arrive is 0.  ids_of msb_first order.
key_triplet triplet_from_stored(unsigned char size_codes, const unsigned char *ids, size_t got,
                                bool msb_first);

}  // namespace vpf
