// What the library would change of a header definition without a word,
// found in the text definition file before the table is built: a column
// name given twice (refused), and, warned of, a description longer than the
// 80 characters the reader keeps, a tab dropped from an item (a tab lets
// the next character through) and a count written -1, which is taken for
// a variable count.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vpfbuild {

struct definition_note {
    long line;           // in the definition file, from 1
    std::string column;  // the column's name, or "" for the table's items
    std::string reason;
    bool refused;  // the definition cannot be built as written
};

// What the definition holds, as far as vpfbuild must know before the
// table is created.
struct definition_shape {
    std::vector<definition_note> notes;
    int32_t columns = 0;
    bool variable_length = false;  // a count of '*' (or -1) among the columns
};

// Reads the definition file from its start, as the library reads its first
// line that is not a comment (continued by a backslash at a line end).  A
// column type that is none of the twelve is refused too.
definition_shape check_definition(FILE *file);

}  // namespace vpfbuild
