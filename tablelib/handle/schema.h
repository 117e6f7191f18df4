// A table's description as its header text gives it, parsed without any
// message, allocation through the handle's heap, or end of the program.
#pragma once

#include <cstdint>
#include <string_view>

#include "heap.h"

namespace vpf::handle {

struct column {
    heap_string name;
    char type = 0;
    int32_t count = 0;  // negative: variable
    char key_kind = 0;
    heap_string description;
    heap_string value_table;
    heap_string thematic_index;
    heap_string narrative;
};

struct schema {
    bool msb_first = false;
    heap_string description;
    heap_string narrative_table;
    heap_vector<column> columns;
    // The stored length of a row when every row has the same, else -1; 0
    // for a header that defines nothing a row could hold.
    int32_t record_length = 0;
};

// Why a header text was refused.
enum class header_fault { none, bad_text, missing_id, unknown_type, bad_count };

// Parses a header text: the stored header of a table file (its length
// bytes, the closing ';' among them) or a definition text.  Throws
// std::bad_alloc.
header_fault parse_header(std::string_view text, schema &out);

// The message for a refused header.
const char *header_fault_text(header_fault fault);

}  // namespace vpf::handle
