// The texts vpfbuild reads are UTF-8; the tables store ISO 8859-1, the
// encoding every reader of them assumes.  A character outside it, or bytes
// that are not UTF-8, cannot be stored so and are refused by position.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vpfbuild {

// Why a line cannot be stored as ISO 8859-1, and where: the column is
// counted in characters from 1.
struct encoding_problem {
    size_t column;
    std::string reason;
};

// The line as ISO 8859-1, into latin1; a problem when it holds a
// character outside it or bytes that are not UTF-8.
std::optional<encoding_problem> utf8_to_latin1(std::string_view line, std::string &latin1);

// The three bytes of a UTF-8 byte-order mark, which a file may begin with.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

}  // namespace vpfbuild
