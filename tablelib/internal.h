// Shared by the library's own modules; not installed.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "vpftable.h"

// For the steps of the row reader's inner loop, which the compiler would
// otherwise leave as calls.
#if defined(__GNUC__)
#define VPF_INLINE [[gnu::always_inline]] inline
#else
#define VPF_INLINE inline
#endif

namespace vpf {

// The library's three message channels.  Every message goes out through
// one of these, so that each channel can be sent elsewhere in one place:
//
// messages()      the library's message stream: error_stream, or standard
//                 error while the host leaves it unset.  What the header
//                 parse, the open, the index, the element transfers, the
//                 row writer and the text definitions have to say.
// row_messages()  row_error_stream, or standard error while it is unset:
//                 the reports of the calls that read rows and take fields
//                 out of them (read_next_row, read_row_at, extract_field,
//                 row_cpy, index_length's access report), and the system's
//                 reason when a file of a table cannot be opened.
// console()       console_stream, or standard output while it is unset:
//                 the data-disc prompt's default, the out-of-memory report,
//                 store_field's count report and close_table's storage
//                 reports.
//
// The platform layer below the library writes its few lines itself: the
// device error straight to standard output's descriptor, the abnormal
// termination to standard error.
inline FILE *messages() { return error_stream != nullptr ? error_stream : stderr; }
inline FILE *row_messages() { return row_error_stream != nullptr ? row_error_stream : stderr; }
inline FILE *console() { return console_stream != nullptr ? console_stream : stdout; }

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
// Copies count elements from from to to, every component reversed; from
// and to are either the same bytes or do not overlap.
void copy_reversed(const unsigned char *from, unsigned char *to, size_t count,
                   element_layout layout);

// The "out of memory in ..." report shared by the three allocators.
[[noreturn]] void report_exhaustion(const char *message, const char *numbers_format, int32_t size);

}  // namespace vpf
