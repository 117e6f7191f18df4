// Reading runs of elements, converting them to the machine's byte order.
//
// Every run is read in one block and reversed in place; the result is what
// the element-at-a-time form reports: the element count for the runs that
// are block transfers, otherwise whether the last element arrived.
#include <array>
#include <cstring>

#include "internal.h"
#include "stdio_access.h"

namespace {

// Looked up rather than switched on: rows alternate between codes from one
// call to the next, and a jump table's indirect branch mispredicts on that.
struct read_shape {
    vpf::element_layout layout;
    bool block_unswapped;  // a block transfer while no reversal is due
    bool block_always;     // a block transfer whatever the order
};

constexpr int code_limit = elem_coord_3d + 1;

constexpr std::array<read_shape, code_limit> shapes = [] {
    std::array<read_shape, code_limit> table{};
    for (int type = 0; type < code_limit; ++type) {
        table[size_t(type)].layout = vpf::layout_of(type);
        table[size_t(type)].block_always = type == elem_char || type == elem_date;
        table[size_t(type)].block_unswapped =
            table[size_t(type)].block_always || type == elem_long || type == elem_coord_2f;
    }
    return table;
}();

bool is_known(int type) {
    return type == elem_null ||
           (type > elem_null && type < code_limit && shapes[size_t(type)].layout.width > 0);
}

// Most swapped reads are one 32-bit count, id or index word: reversed here
// rather than through the general loop.
void reverse(unsigned char *bytes, size_t count, vpf::element_layout layout) {
    if (count == 1 && layout.width == 4) {
        uint32_t word;
        std::memcpy(&word, bytes, sizeof word);
        word = __builtin_bswap32(word);
        std::memcpy(bytes, &word, sizeof word);
        return;
    }
    vpf::reverse_components(bytes, count, layout);
}

}  // namespace

extern "C" int32_t VpfRead(void *buffer, int type, int32_t count, FILE *file) {
    if (!is_known(type)) {
        std::fprintf(vpf::messages(), "\nVpfRead: error on data type < %d >", type);
        return 0;
    }
    if (type == elem_null || count <= 0) return 0;

    const read_shape &shape = shapes[size_t(type)];
    const size_t width = size_t(shape.layout.width);
    auto *bytes = static_cast<unsigned char *>(buffer);
    const size_t wanted = size_t(count);
    const size_t got = vpf::stdio::read_items(bytes, width, wanted, file);
    const bool swapping = byte_swap_active != 0;
    if (swapping && shape.layout.component > 1 && got != 0) reverse(bytes, got, shape.layout);

    // A block read leaves the caller's bytes past the end of the data as they
    // were.  Read one at a time, a failed element would hold whatever the
    // scratch element held last; zeros stand for that and are repeatable.
    if (shape.block_always || (!swapping && shape.block_unswapped)) return int32_t(got);
    if (got < wanted) std::memset(bytes + got * width, 0, (wanted - got) * width);
    return got == wanted ? 1 : 0;
}
