/*
 * Holds the four length bytes raw until the byte after them has named their order, then assembles
 * the number.
 */
#include "header_start.h"

#include "stdio_access.h"

namespace vpf {

header_start read_header_start(FILE *file) {
    unsigned char word[4] = {};
    header_start start;
    start.have_length = stdio::read_items(word, 1, sizeof word, file) == sizeof word;
    start.first = stdio::read_char(file);
    start.mark = order_mark_of(start.first == EOF ? '\0' : char(start.first));
    // Bytes 0, 0, 1, 2 make 258 after 'M' but 33619968 after 'L'.
    const uint32_t value =
        start.mark.msb_first != 0
            ? uint32_t(word[0]) << 24 | uint32_t(word[1]) << 16 | uint32_t(word[2]) << 8 | word[3]
            : uint32_t(word[3]) << 24 | uint32_t(word[2]) << 16 | uint32_t(word[1]) << 8 | word[0];
    start.length = int32_t(value);
    return start;
}

}  // namespace vpf
