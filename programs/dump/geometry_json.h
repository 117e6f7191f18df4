// An assembled geometry as an RFC 7946 geometry object:
// {"type":"Polygon","coordinates":[[[x,y],...]]}, or null for none.
// Rings go out in the order and direction the geometry holds them.
#pragma once

#include "dump/output_sink.h"
#include "vpfgeometry.h"

namespace dump {

void write_geometry_json(output &out, const vpf_geometry &geometry);

}  // namespace dump
