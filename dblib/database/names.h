// Names read from a database's files: how two names are matched, and which
// names may be taken as a component of a path at all.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vpfdb_detail {

// The form names are compared in: upper case, without an ISO 9660 version
// suffix (";1") and without the trailing '.' that such discs add to a name
// without an extension ("EDG.;1" -> "EDG").  Trailing blanks of a fixed
// text column are dropped too.
std::string name_key(std::string_view name);

// Whether two names are the same table, directory or column.
bool same_name(std::string_view a, std::string_view b);

// Why a name read from a file cannot be one component of a path: empty,
// "." or "..", or holding a '/', a '\' or a control character.  Empty when
// it can.
std::string component_fault(std::string_view name);

// A tile's name split at its '\' or '/' separators into components, each
// checked; the fault of the first bad one when one is.
struct split_name {
    std::vector<std::string> components;
    std::string fault;
};
split_name split_tile_name(std::string_view name);

// The name of the index file of a table with variable-length rows: the
// last character of the name before any version suffix replaced by 'x'
// ("EDG" -> "EDX", "ROADL.LFT" -> "ROADL.LFX"), compared as a key.
std::string index_key(std::string_view table_name);

// The text without its trailing blanks and NULs.
std::string_view trimmed(std::string_view text);

}  // namespace vpfdb_detail
