// The first five bytes of a table file: the header's length word, stored
// in the byte order that the header's first character then names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace vpf {

// The byte-order letter, when a header text starts with one, is not part
// of the description that follows.
struct order_mark {
    unsigned char msb_first;  // 'M' or 'm'; 'L', 'l' and anything else: 0
    size_t text_start;        // 1 after an order letter, else 0
};

constexpr order_mark order_mark_of(char c) {
    switch (c) {
        case 'L':
        case 'l': return {0, 1};
        case 'M':
        case 'm': return {1, 1};
        default: return {0, 0};
    }
}

struct header_start {
    bool have_length = false;  // the whole length word was there
    int32_t length = 0;        // in the order mark's byte order
    int first = EOF;           // the header's first byte
    order_mark mark{0, 0};
};

// Reads the length word and the byte after it from the stream's position.
header_start read_header_start(FILE *file);

}  // namespace vpf
