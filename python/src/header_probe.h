// A header parsed as an open parses it, with no table opened: the library's
// own judgement of a header, before a file is made or after an open failed
// for another reason.  Must run inside a library_call; the parse's messages
// go where the call sends them.
#pragma once

#include <cstdint>
#include <string>

namespace vpfpy {

// The columns of the header of the file at path; 0 when the library
// rejects it, or the file cannot be opened.
int32_t columns_in_file_header(const std::string &path);

// The columns of a definition text for a new table; 0 when rejected.
int32_t columns_in_definition(const std::string &definition);

}  // namespace vpfpy
