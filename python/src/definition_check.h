// A definition text parsed as the open for writing parses it, with no file
// made: the library's own judgement of a new table's header, before the
// open would create the table and its index.  Must run inside a
// library_call; the parse's messages go where the call sends them.
#pragma once

#include <cstdint>
#include <string>

namespace vpfpy {

// The columns of a definition text for a new table; 0 when rejected.
int32_t columns_in_definition(const std::string &definition);

}  // namespace vpfpy
