// Writing runs of elements in the table's byte order.  The caller's buffer
// is never changed: swapped runs are reversed chunk by chunk in a scratch
// area and written from there.
#include <cstring>

#include "internal.h"
#include "stdio_access.h"

extern "C" int32_t VpfWrite(const void *buffer, int type, int32_t count, FILE *file) {
    if (!vpf::is_element_code(type)) {
        std::fprintf(vpf::messages(), "\nVpfWrite: error on data type < %d >", type);
        return 0;
    }
    const vpf::element_layout layout = vpf::layout_of(type);
    if (type == elem_null || count <= 0) return 0;

    const auto *bytes = static_cast<const unsigned char *>(buffer);
    const size_t width = size_t(layout.width);
    if (byte_swap_active == 0 || layout.component == 0) {
        return int32_t(vpf::stdio::write_items(bytes, width, size_t(count), file));
    }

    unsigned char chunk[4096];
    const size_t per_chunk = sizeof chunk / width;
    size_t left = size_t(count);
    bool last_written = false;
    while (left > 0) {
        const size_t n = left < per_chunk ? left : per_chunk;
        std::memcpy(chunk, bytes, n * width);
        vpf::reverse_components(chunk, n, layout);
        last_written = vpf::stdio::write_items(chunk, width, n, file) == n;
        bytes += n * width;
        left -= n;
    }
    return last_written ? 1 : 0;
}
