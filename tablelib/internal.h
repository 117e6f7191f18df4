// Shared by the library's own modules; not installed.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "vpftable.h"

namespace vpf {

// Where the library's diagnostic messages go.
inline FILE *messages() { return error_stream != nullptr ? error_stream : stderr; }

// The value byte_swap_active takes for a table: its stored order differs
// from the machine's.
constexpr int16_t swap_flag_for(unsigned char msb_first) {
    return std::endian::native == std::endian::little ? int16_t(msb_first != 0)
                                                      : int16_t(msb_first == 0);
}

// Stored bytes per element of a type letter; 0 for 'X', 'K' (whose size
// depends on each value) and letters outside the twelve.
constexpr int32_t stored_size(char type_code) {
    switch (type_code) {
        case 'T': return 1;
        case 'I': return 4;
        case 'S': return 2;
        case 'F': return 4;
        case 'R': return 8;
        case 'D': return 20;
        case 'C': return 8;
        case 'Z': return 12;
        case 'B': return 16;
        case 'Y': return 24;
        default: return 0;
    }
}

// Bytes per element in memory: a date keeps room for its terminator and a
// key triplet is its 13 packed bytes.  0 for 'X' and unknown letters.
constexpr int32_t memory_size(char type_code) {
    switch (type_code) {
        case 'D': return int32_t(sizeof(date_text));
        case 'K': return int32_t(sizeof(key_triplet));
        default: return stored_size(type_code);
    }
}

constexpr bool is_type_letter(char c) {
    switch (c) {
        case 'T':
        case 'I':
        case 'S':
        case 'F':
        case 'R':
        case 'D':
        case 'C':
        case 'Z':
        case 'B':
        case 'Y':
        case 'K':
        case 'X': return true;
        default: return false;
    }
}

// The element kind that moves one element of a type letter; elem_null for
// 'X', 'K' and letters outside the twelve.
constexpr int element_kind(char type_code) {
    switch (type_code) {
        case 'T': return elem_char;
        case 'I': return elem_long;
        case 'S': return elem_short;
        case 'F': return elem_float;
        case 'R': return elem_double;
        case 'D': return elem_date;
        case 'C': return elem_coord_2f;
        case 'Z': return elem_coord_3f;
        case 'B': return elem_coord_2d;
        case 'Y': return elem_coord_3d;
        default: return elem_null;
    }
}

// Width in bytes of a key triplet id with the given 2-bit size code.
constexpr int32_t id_width(unsigned code) {
    constexpr int32_t widths[4] = {0, 1, 2, 4};
    return widths[code & 3u];
}

// Stored bytes of a key triplet with these size codes: 1 to 13.
constexpr int32_t key_triplet_size(unsigned char size_codes) {
    return 1 + id_width(size_codes >> 6) + id_width(size_codes >> 4) + id_width(size_codes >> 2);
}

// A scratch block that is freed on every way out.
struct free_deleter {
    void operator()(void *block) const { std::free(block); }
};
template <typename T = char>
using scratch_block = std::unique_ptr<T, free_deleter>;

// Each module's allocator: a block of size bytes, or the module's "out of
// memory in ..." message and the end of the program.
namespace table_module {
void *alloc_or_exit(int32_t size);
}
namespace read_module {
void *alloc_or_exit(int32_t size);
}
namespace write_module {
void *alloc_or_exit(int32_t size);
}

}  // namespace vpf

namespace vpf {

// How one element of an element_type code lies in memory and on file:
// its width, and the width of each of its numeric components (0 for
// characters and dates, which are never reversed).  width 0: no such code,
// or elem_null.
struct element_layout {
    int32_t width;
    int32_t component;
};

constexpr element_layout layout_of(int type) {
    switch (type) {
        case elem_char: return {1, 0};
        case elem_short: return {2, 2};
        case elem_long: return {4, 4};
        case elem_float: return {4, 4};
        case elem_double: return {8, 8};
        case elem_date: return {20, 0};
        case elem_coord_2f: return {8, 4};
        case elem_coord_3f: return {12, 4};
        case elem_coord_2d: return {16, 8};
        case elem_coord_3d: return {24, 8};
        default: return {0, 0};
    }
}

constexpr bool is_element_code(int type) { return type == elem_null || layout_of(type).width > 0; }

// Reverses every component of count elements in place.
void reverse_components(unsigned char *bytes, size_t count, element_layout layout);

// The "out of memory in ..." report shared by the three allocators.
[[noreturn]] void report_exhaustion(const char *message, const char *numbers_format, int32_t size);

}  // namespace vpf
