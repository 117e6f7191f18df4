// Readers of the items of a header text.  Each takes the whole text and a
// position within it, moves the position past what it read, and never
// looks beyond the end of the text: a position at the end stays there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "internal.h"

namespace vpf {

// One item ended by delimiter, as a new string.  Blanks and tabs before it
// are skipped; a leading '#' starts a comment that runs to the next
// backslash or ':' (dropped with it); a leading '"' quotes the item, and
// inside the quotes a backslash or a tab passes the next character on
// as it is.  An item that starts with ':' is empty and leaves the position
// where it was, so that the caller sees the end of the definition.
scratch_block<char> next_token(std::string_view text, size_t &position, char delimiter);

// next_token without an allocation of its own, for callers with another
// memory policy (the table handle): the item's length, its characters
// written to out unless out is null.  A first call with out null measures
// the item; a second from the same position fills a block of that length.
size_t scan_token(std::string_view text, size_t &position, char delimiter, char *out);

// The element count an item holds, as next_count reads it.
std::optional<int32_t> count_of(std::string_view item);

// next_token, with an item of a lone "-" (the format's "none") made empty.
scratch_block<char> next_item(std::string_view text, size_t &position, char delimiter);

// The next character after blanks and tabs; the position moves past it and
// the ',' behind it.  '\0' at the end of the text.
char next_letter(std::string_view text, size_t &position);

// An element count ended by ',': -1 when the item holds a '*' anywhere,
// else its decimal value (leading blanks and one sign; conversion stops at
// the first other character; no digits give 0).  None when the value does
// not fit 32 bits.
std::optional<int32_t> next_count(std::string_view text, size_t &position);

}  // namespace vpf
