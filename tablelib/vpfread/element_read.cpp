// Reading runs of elements, converting them to the machine's byte order.
//
// Every run is read in one block and reversed in place; the result is what
// the element-at-a-time form reports: the element count for the runs that
// are block transfers, otherwise whether the last element arrived.
#include <cstring>

#include "internal.h"
#include "stdio_fast.h"

namespace {
bool is_block_read(int type, bool swapping) {
    if (type == elem_char || type == elem_date) return true;
    return !swapping && (type == elem_long || type == elem_coord_2f);
}
}  // namespace

extern "C" int32_t VpfRead(void *buffer, int type, int32_t count, FILE *file) {
    if (!vpf::is_element_code(type)) {
        std::fprintf(vpf::messages(), "\nVpfRead: error on data type < %d >", type);
        return 0;
    }
    if (type == elem_null || count <= 0) return 0;

    const vpf::element_layout layout = vpf::layout_of(type);
    const size_t width = size_t(layout.width);
    auto *bytes = static_cast<unsigned char *>(buffer);
    const size_t wanted = size_t(count);
    const size_t got = vpf::read_items(bytes, width, wanted, file);
    const bool swapping = byte_swap_active != 0;
    if (swapping) vpf::reverse_components(bytes, got, layout);

    // A block read leaves the caller's bytes past the end of the data as they
    // were.  Read one at a time, a failed element would hold whatever the
    // scratch element held last; zeros stand for that and are repeatable.
    if (is_block_read(type, swapping)) return int32_t(got);
    if (got < wanted) std::memset(bytes + got * width, 0, (wanted - got) * width);
    return got == wanted ? 1 : 0;
}
