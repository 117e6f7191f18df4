// A text definition file as vpfbuild hands it to the table library: line
// ends of CR LF taken as line ends, the definition read as UTF-8 and
// stored as ISO 8859-1, and checked for the mistakes that the header
// parser would only report as something else - a byte-order mark at the
// start, an unknown byte-order letter, a '#' inside an item.
#pragma once

#include <string>
#include <string_view>

namespace vpfbuild {

struct prepared_definition {
    std::string text;     // the comment lines before it dropped
    long first_line = 1;  // the file's line the text begins with
    std::string error;    // "PATH: reason" or "PATH:LINE:COLUMN: reason"; empty when none
};

// raw: the definition's bytes are kept as they are, not read as UTF-8.
prepared_definition prepare_definition(std::string_view path, std::string_view content, bool raw);

// The message for a file that begins with a UTF-8 byte-order mark.
std::string byte_order_mark_error(std::string_view path);

}  // namespace vpfbuild
