// The twelve column types of the format and every fact the library keeps
// about each: how many bytes an element takes in the file and in a row,
// which element kind moves it, what stands for it when a variable value is
// empty, whether a value needs data, and what a failed allocation for its
// elements leads to.  Code that depends on a type letter looks it up here.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "vpftable.h"
#include "vpftypes.h"

namespace vpf {

// ---- null values -----------------------------------------------------------

// The public facts of vpftypes.h, typed.
inline constexpr int32_t null_int = VPF_NULL_INT;
inline constexpr int16_t null_short = VPF_NULL_SHORT;
// The NaN with every fraction bit set; the public null_double holds it.
inline constexpr uint64_t null_double_bits = VPF_NULL_DOUBLE_BITS;
// null_double narrowed to a float.
inline constexpr uint32_t null_float_bits = VPF_NULL_FLOAT_BITS;
inline constexpr float null_float = std::bit_cast<float>(null_float_bits);
// Twenty blanks, and the terminator a date_text has room for.
inline constexpr char null_date[sizeof(date_text)] = "                    ";
inline constexpr char null_character = ' ';
// A key triplet without ids: its size byte alone is stored.
inline constexpr key_triplet null_key{0, 0, 0, 0};
// Zero coordinates, as many bytes as the widest ('Y') takes.
inline constexpr unsigned char zero_coordinate[sizeof(coord_3d)] = {};
// A 'T' column's null value is a string of blanks: as many as its count
// when every row has the same length, else this many.
inline constexpr int32_t variable_text_null_length = 10;

// ---- the type table ----------------------------------------------------------

// How a value is held in a row and moved to and from the file.
enum class value_form : uint8_t {
    text,          // characters: one alone, or a terminated string
    elements,      // elements of one size, moved by their element kind
    key_triplets,  // 1 to 13 stored bytes each, a packed key_triplet in memory
    nothing        // a count and no data
};

// What a failed allocation for a value's elements leads to.
enum class on_no_memory : uint8_t {
    // The module's "out of memory in ..." report, and the end of the program.
    end_program,
    // In a row being built, the value keeps its count and has no data; such
    // a row is refused when it is written.
    no_data_when_built,
    // The value keeps its count and has no data wherever it is made: read
    // over in the file, handed out as none, written as zeros.
    no_data
};

struct column_type {
    char letter;
    value_form form;
    // Bytes per element in the file: 0 for 'K', whose size each value's
    // codes decide, and for 'X'.
    int32_t stored_bytes;
    // Bytes per element in a row.  An element held wider than stored (a
    // date, with room for its terminator) lies stored_bytes from the next
    // one, and the rest of the block is zero.
    int32_t memory_bytes;
    // The element_type that moves one element; elem_null for 'K' and 'X'.
    int element_kind;
    // One element in memory form: the column's null value, and what is
    // stored for an empty variable value.  None for 'X'.
    const void *null_element;
    // store_field refuses a value without data when it has elements.
    bool needs_data;
    on_no_memory no_memory;
};

// clang-format off
inline constexpr std::array<column_type, 12> column_types = {{
    //  form                  stored  memory                   kind          null element      data   no memory
    {'T', value_form::text,         1, 1,                   elem_char,     &null_character,  false, on_no_memory::end_program},
    {'I', value_form::elements,     4, 4,                   elem_long,     &null_int,        true,  on_no_memory::end_program},
    {'S', value_form::elements,     2, 2,                   elem_short,    &null_short,      true,  on_no_memory::end_program},
    {'F', value_form::elements,     4, 4,                   elem_float,    &null_float,      true,  on_no_memory::end_program},
    {'R', value_form::elements,     8, 8,                   elem_double,   &null_double_bits, true, on_no_memory::end_program},
    {'D', value_form::elements,    20, sizeof(date_text),   elem_date,     null_date,        true,  on_no_memory::end_program},
    {'C', value_form::elements,     8, sizeof(coord_2f),    elem_coord_2f, zero_coordinate,  false, on_no_memory::no_data},
    {'Z', value_form::elements,    12, sizeof(coord_3f),    elem_coord_3f, zero_coordinate,  false, on_no_memory::no_data_when_built},
    {'B', value_form::elements,    16, sizeof(coord_2d),    elem_coord_2d, zero_coordinate,  false, on_no_memory::no_data_when_built},
    {'Y', value_form::elements,    24, sizeof(coord_3d),    elem_coord_3d, zero_coordinate,  false, on_no_memory::no_data_when_built},
    {'K', value_form::key_triplets, 0, sizeof(key_triplet), elem_null,     &null_key,        true,  on_no_memory::end_program},
    {'X', value_form::nothing,      0, 0,                   elem_null,     nullptr,          false, on_no_memory::end_program},
}};
// clang-format on

// The type of a letter; none for letters outside the twelve.  A search
// rather than an index: the compiler unrolls it into compares against the
// twelve letters, whose branches are predicted, so that what follows can
// read the type's fields before the letter is known.
constexpr const column_type *column_type_of(char letter) {
    for (const column_type &type : column_types)
        if (type.letter == letter) return &type;
    return nullptr;
}

// The two sizes search the table themselves: g++ with -fsanitize=undefined
// cannot evaluate the comparison of column_type_of's answer with nullptr at
// compile time, which the check of memory_size_of below needs.

// Stored bytes per element of a letter; 0 for 'K', 'X' and other letters.
constexpr int32_t stored_size(char letter) {
    for (const column_type &type : column_types)
        if (type.letter == letter) return type.stored_bytes;
    return 0;
}

// Bytes per element in a row; 0 for 'X' and other letters.
constexpr int32_t memory_size(char letter) {
    for (const column_type &type : column_types)
        if (type.letter == letter) return type.memory_bytes;
    return 0;
}

namespace detail {
// memory_size of every byte, for the callers that need only the size and
// need it for every value: one load, where the search is a dozen compares.
inline constexpr std::array<uint8_t, 256> memory_sizes = [] {
    std::array<uint8_t, 256> sizes{};
    for (const column_type &type : column_types)
        sizes[static_cast<unsigned char>(type.letter)] = uint8_t(type.memory_bytes);
    return sizes;
}();
}  // namespace detail

// memory_size by a table: the same answer for every letter.
constexpr int32_t memory_size_of(char letter) {
    return detail::memory_sizes[static_cast<unsigned char>(letter)];
}
static_assert([] {
    for (int c = 0; c < 256; ++c)
        if (memory_size_of(char(c)) != memory_size(char(c))) return false;
    return true;
}());
// The public header's sizes are the table's.
static_assert([] {
    for (int c = 0; c < 256; ++c)
        if (vpf_stored_bytes(char(c)) != stored_size(char(c))) return false;
    return true;
}());

// ---- key triplets --------------------------------------------------------------

// Width in bytes of a key triplet id with the given 2-bit size code: 0, 1,
// 2 or 4, which is half of two to the code's power (computed, so that no
// table has to be loaded for each of a row's ids).
constexpr int32_t id_width(unsigned code) { return int32_t((1u << (code & 3u)) >> 1); }
static_assert(id_width(0) == 0 && id_width(1) == 1 && id_width(2) == 2 && id_width(3) == 4);

// Where the ids of a stored key triplet lie, for one size byte: the
// triplet's stored size; for each id, its offset from the size byte, the
// mask that keeps its bytes of a word loaded there least significant
// first, and the shift that keeps them of a 64-bit copy of a word loaded
// most significant first (32 for an id that is not stored).  A reader then
// loads each id as a whole word and cuts it, with no work on the codes.
struct triplet_layout {
    uint8_t size;
    uint8_t offset[3];
    uint8_t msb_shift[3];
    uint32_t lsb_mask[3];
};

inline constexpr std::array<triplet_layout, 256> triplet_layouts = [] {
    std::array<triplet_layout, 256> layouts{};
    for (unsigned codes = 0; codes < 256; ++codes) {
        triplet_layout &layout = layouts[codes];
        uint8_t at = 1;
        for (int k = 0; k < 3; ++k) {
            const int32_t width = id_width(codes >> (6 - 2 * k));
            layout.offset[k] = at;
            layout.msb_shift[k] = uint8_t(32 - 8 * width);
            layout.lsb_mask[k] = uint32_t((uint64_t(1) << (8 * width)) - 1);
            at = uint8_t(at + width);
        }
        layout.size = at;
    }
    return layouts;
}();

// Stored bytes of a key triplet with these size codes: 1 to 13.
constexpr int32_t key_triplet_size(unsigned char size_codes) {
    return triplet_layouts[size_codes].size;
}
static_assert(key_triplet_size(0) == 1 && key_triplet_size(0xE4) == 8 &&
              key_triplet_size(0xFC) == 13);

// A column's null value is its null element, copied into the descriptor's
// union (texts aside, which own a string of blanks).
static_assert(std::ranges::all_of(column_types, [](const column_type &type) {
    return type.form == value_form::text || size_t(type.memory_bytes) <= sizeof(column_null);
}));

}  // namespace vpf
