// An assembled geometry as WKT: "POLYGON ((x y, ...), (...))",
// "MULTIPOINT Z ((x y z), ...)"; nothing for none.
#pragma once

#include "dump/output_sink.h"
#include "vpfgeometry.h"

namespace dump {

// Returns whether it wrote anything.
bool write_geometry_wkt(output &out, const vpf_geometry &geometry);

}  // namespace dump
