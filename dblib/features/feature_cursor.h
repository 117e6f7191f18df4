// The cursor of vpffeature.h: a class's feature table walked row by row,
// each feature's primitives found (its key column or its join rows),
// its tile's primitive tables opened when the tile changes, and its
// geometry assembled; what cannot be assembled is listed and passed.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "assembler.h"
#include "feature_conditions.h"
#include "table_handle.h"
#include "tile_primitives.h"
#include "vpffeature.h"

struct vpfdb_features {
    // False, with the status and reason, when the class cannot be walked.
    vpfdb_status open(vpfdb *db, const vpfdb_feature_class *feature_class,
                      const vpfdb_selection *selection, std::string &reason);
    vpfdb_status next(const vpfdb_feature *&feature);

    vpf::features::table_handle feature_table;
    std::vector<vpfdb_feature_damage> damage;

private:
    // A primitive of a feature: its id, and its tile where the join row
    // names one (0 otherwise).
    struct primitive_ref {
        int32_t tile;
        int32_t id;
    };

    vpfdb_status open_join_table(std::string &reason);
    // The feature at row; false when it is not selected or is damaged
    // (then reported).
    bool take_row(int32_t row);
    bool find_primitives(const vpfh_row *row, int32_t id);
    bool tile_of(int32_t id, int32_t tile_id, const vpfdb_tile *&tile);
    vpf::features::tile_primitives *tables_of(int32_t id, int32_t tile_id);
    bool assemble(int32_t id);
    bool meets_bbox(const vpf_geometry &geometry) const;
    void report(int32_t id, std::string reason);

    vpfdb *db_ = nullptr;
    const vpfdb_feature_class *class_ = nullptr;
    const vpfdb_coverage *coverage_ = nullptr;
    vpf::features::primitive_kind kind_ = vpf::features::primitive_kind::face;
    bool has_bbox_ = false;
    vpfdb_extent bbox_{};
    vpf::features::feature_conditions conditions_;
    int32_t id_column_ = -1, tile_column_ = -1, key_column_ = -1;
    // The join table's rows by the feature they name, in row order.
    bool joined_ = false;
    std::unordered_map<int32_t, std::vector<primitive_ref>> joins_;

    int32_t next_row_ = 1;
    std::vector<primitive_ref> refs_;
    bool several_tiles_ = false;
    int32_t last_row_ = 0;  // the selection's last row; 0: the table's
    std::vector<int32_t> ids_;
    std::vector<vpf::topology::edge_ref> edge_refs_;
    std::vector<vpf::topology::node_ref> node_refs_;
    // The tiles whose tables are open (0 for an untiled coverage), or the
    // reason they could not be opened.
    struct tile_tables {
        std::unique_ptr<vpf::features::tile_primitives> tables;
        std::string failure;
    };
    std::map<int32_t, tile_tables> tiles_;
    vpf::topology::assembler assembler_;
    vpfdb_feature feature_{};
    std::deque<std::string> texts_;  // the damage's reasons, kept in place
};
