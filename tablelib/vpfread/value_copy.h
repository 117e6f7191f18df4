// Copies of one value's data, for row_cpy and for the values extract_field
// hands out.  Blocks come from the read module's allocator.
#pragma once

#include "column_types.h"
#include "vpftable.h"

namespace vpf {

// A terminated copy of a stored text: cut at a NUL before its count, never
// read past the count (a lone character has no terminator).  None without
// data or with a count no block can hold.
char *copy_text(const field_value &field);

// The lone character of a text of one element, as a block of one byte.
char *copy_character(const field_value &field);

// A copy of count elements of this type; none without data, without
// elements or when more than a block can hold.  A type whose elements may
// find no memory gets none then as well; any other ends the program.
void *copy_elements(const field_value &field, const column_type &type);

}  // namespace vpf
