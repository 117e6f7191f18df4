// The primitive tables of one tile (or of an untiled coverage) that a
// class's features are made of, opened through the database layer and
// read a row at a time through the sources of the geometry assembly.
#pragma once

#include <string>

#include "table_handle.h"
#include "table_sources.h"
#include "vpfdb.h"

namespace vpf::features {

enum class primitive_kind { face, edge, entity_node, connected_node, text };

class tile_primitives {
public:
    // Opens the tables kind needs; false with the reason when one cannot
    // be opened or lacks a column.
    bool open(vpfdb *db, const vpfdb_coverage *coverage, const vpfdb_tile *tile,
              primitive_kind kind, std::string &reason);

    vpf::topology::table_edges edges;
    vpf::topology::table_faces faces;
    vpf::topology::table_nodes nodes;
    vpf::topology::table_texts texts;

private:
    bool open_table(const char *name, table_handle &into, std::string &reason);

    vpfdb *db_ = nullptr;
    const vpfdb_coverage *coverage_ = nullptr;
    const vpfdb_tile *tile_ = nullptr;
    table_handle edg_, fac_, rng_, nodes_, txt_;
};

}  // namespace vpf::features
