/*
 * Opens the primitive tables that one kind of feature needs and binds the matching row sources to
 * them. The table handles are members, so the tables stay open as long as the sources that read
 * them. The first table that fails to open or bind stops the work and gives the reason.
 */
#include "tile_primitives.h"

namespace vpf::features {

bool tile_primitives::open_table(const char *name, table_handle &into, std::string &reason) {
    vpfh_table *table = nullptr;
    if (vpfdb_open_table(db_, coverage_, tile_, name, &table) != VPFDB_OK) {
        reason = vpfdb_error_message(db_);
        return false;
    }
    // Ownership passes to the member only after success; a failed open leaves into unchanged.
    into.reset(table);
    return true;
}

bool tile_primitives::open(vpfdb *db, const vpfdb_coverage *coverage, const vpfdb_tile *tile,
                           primitive_kind kind, std::string &reason) {
    db_ = db;
    coverage_ = coverage;
    tile_ = tile;
    vpf::topology::status bound;
    switch (kind) {
        case primitive_kind::face:
            // Faces need EDG as well, because their rings are made of edges.
            if (!open_table("EDG", edg_, reason) || !open_table("FAC", fac_, reason) ||
                !open_table("RNG", rng_, reason))
                return false;
            bound = edges.bind(edg_.get());
            // Binding faces only after edges succeeded keeps the first failure's reason.
            if (bound) bound = faces.bind(fac_.get(), rng_.get());
            break;
        case primitive_kind::edge:
            if (!open_table("EDG", edg_, reason)) return false;
            bound = edges.bind(edg_.get());
            break;
        case primitive_kind::entity_node:
        case primitive_kind::connected_node:
            if (!open_table(kind == primitive_kind::entity_node ? "END" : "CND", nodes_, reason))
                return false;
            bound = nodes.bind(nodes_.get());
            break;
        case primitive_kind::text:
            if (!open_table("TXT", txt_, reason)) return false;
            bound = texts.bind(txt_.get());
            break;
    }
    if (!bound) reason = bound.reason();
    return bound.ok();
}

}  // namespace vpf::features
