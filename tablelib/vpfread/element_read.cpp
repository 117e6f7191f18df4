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
    const vpf::element_layout layout = vpf::layout_of(type);
    if (type == elem_null || count <= 0) return 0;

    auto *bytes = static_cast<unsigned char *>(buffer);
    const size_t wanted = size_t(count);
    const size_t got = vpf::read_items(bytes, size_t(layout.width), wanted, file);
    if (got < wanted) {
        // What a failed read leaves is unspecified; make it deterministic.
        std::memset(bytes + got * size_t(layout.width), 0, (wanted - got) * size_t(layout.width));
    }
    const bool swapping = byte_swap_active != 0;
    if (swapping) vpf::reverse_components(bytes, got, layout);
    if (is_block_read(type, swapping)) return int32_t(got);
    return got == wanted ? 1 : 0;
}
