// Where the GeoJSON export of one class goes below the directory the user
// named: DIR/LIBRARY/COVERAGE/CLASS.geojson.  The three names come from
// the database, so each must be one plain component (not empty, not "."
// or "..", without a '/', a '\' or a control character); a class whose
// names are not is refused, so that nothing is ever written outside DIR.
#pragma once

#include <string>
#include <string_view>

#include "export/class_choice.h"

namespace vpfexport {

bool is_plain_component(std::string_view name);

// The file's path below dir, or "" when a name is refused (*refused then
// says which).
std::string class_file_path(const std::string &dir, const class_ref &ref, std::string *refused);

// Makes the directories between dir and the file (dir itself too), none
// through a symbolic link.  "" when done, else the system's reason.
std::string make_class_directories(const std::string &dir, const class_ref &ref);

}  // namespace vpfexport
