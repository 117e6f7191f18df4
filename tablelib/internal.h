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
