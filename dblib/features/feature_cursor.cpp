/*
 * Walks a feature class's table row by row and gives out each accepted row as a feature with its
 * geometry. open checks the class, resolves its columns and reads a join table, if there is one,
 * into memory; it must succeed before next is called. next tries rows in order until take_row
 * accepts one, which means the row meets the conditions, its primitives and tile are found, and
 * its geometry is assembled and meets the box. A row that cannot be assembled is added to damage
 * and passed over, so it does not end the walk.
 */
#include "feature_cursor.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

using vpf::features::primitive_kind;

namespace {

// The primitives a class's features are made of, told by the tables its
// schema names.
bool kind_of(const vpfdb_feature_class &feature_class, primitive_kind &kind) {
    const auto names = [&](std::string_view name) {
        for (int32_t i = 0; i < feature_class.primitive_table_count; ++i)
            if (feature_class.primitive_tables[i] == name) return true;
        return false;
    };
    // The order decides for a class that names several tables: with both FAC and EDG it is a face
    // class, because FAC is tested first. When none of the five is named, kind is left as it was.
    if (names("FAC"))
        kind = primitive_kind::face;
    else if (names("TXT"))
        kind = primitive_kind::text;
    else if (names("END"))
        kind = primitive_kind::entity_node;
    else if (names("CND"))
        kind = primitive_kind::connected_node;
    else if (names("EDG"))
        kind = primitive_kind::edge;
    else
        return false;
    return true;
}

constexpr int32_t null_int = -2147483647;
constexpr int16_t null_short = -32767;

// An id in an I, S or K column; 0 when null or absent.
int32_t id_value(const vpfh_row *row, int32_t col) {
    // 0 stands for no id throughout the cursor. Testing the column first lets callers pass the -1
    // of column_of unchecked, and testing the count keeps an empty value from being read at index
    // 0.
    if (col < 0 || vpfh_count(row, col) < 1) return 0;
    if (const int32_t *ints = vpfh_ints(row, col)) return ints[0] == null_int ? 0 : ints[0];
    if (const int16_t *shorts = vpfh_shorts(row, col))
        return shorts[0] == null_short ? 0 : shorts[0];
    // Only the row id of a key triplet is taken; the tile of a primitive comes from a TILE_ID
    // column instead.
    if (const vpfh_key *keys = vpfh_keys(row, col)) return keys[0].row_id;
    return 0;
}

// Boxes that only touch still meet: with a.xmax 10 and b.xmin 10 the test 10 < 10 is false, so
// they are not apart.
bool boxes_meet(const vpfdb_extent &a, const vpfdb_extent &b) {
    return !(a.xmax < b.xmin || b.xmax < a.xmin || a.ymax < b.ymin || b.ymax < a.ymin);
}

// The column named name that is of one of types; -1 when there is none.
int32_t column_of(vpfh_table *table, const char *name, const char *types) {
    const int32_t col = name != nullptr ? vpfh_column_index(table, name) : -1;
    vpfh_column_info info;
    // strchr also finds the terminating NUL of types, so a type of '\0' would pass as a match
    // unless it is ruled out first.
    if (col < 0 || vpfh_column(table, col, &info) != VPFH_OK || info.type == '\0' ||
        std::strchr(types, info.type) == nullptr)
        return -1;
    return col;
}

}  // namespace

vpfdb_status vpfdb_features::open(vpfdb *db, const vpfdb_feature_class *feature_class,
                                  const vpfdb_selection *selection, std::string &reason) {
    db_ = db;
    class_ = feature_class;
    coverage_ = feature_class->coverage;
    const std::string name = feature_class->name ? feature_class->name : "";
    // A complex class has no primitives of its own to assemble, so it is refused before any table
    // is opened.
    if (feature_class->type == 'C') {
        reason = "class " + name + " is complex: its features are those of its component classes";
        return VPFDB_BAD_ARGUMENT;
    }
    if (feature_class->feature_table == nullptr || !kind_of(*feature_class, kind_)) {
        reason = "class " + name + " names no feature table and primitive table it is made of";
        return VPFDB_BAD_ARGUMENT;
    }
    vpfh_table *table = nullptr;
    if (const vpfdb_status s =
            vpfdb_open_table(db, coverage_, nullptr, feature_class->feature_table, &table);
        s != VPFDB_OK) {
        reason = vpfdb_error_message(db);
        return s;
    }
    feature_table.reset(table);
    id_column_ = column_of(table, "ID", "I");
    tile_column_ = column_of(table, "TILE_ID", "IS");
    const std::string table_name = feature_class->feature_table;
    if (id_column_ < 0) {
        reason = table_name + " has no column ID of type I";
        return VPFDB_DAMAGED;
    }
    // With a join table the primitive's key is a column of that table, and key_column_ stays -1.
    // find_primitives chooses between the two ways by joined_.
    if (feature_class->join_table != nullptr) {
        if (const vpfdb_status s = open_join_table(reason); s != VPFDB_OK) return s;
    } else {
        key_column_ = column_of(table, feature_class->primitive_key, "IK");
        if (key_column_ < 0) {
            reason = table_name + " has no primitive key column " +
                     (feature_class->primitive_key ? feature_class->primitive_key : "") +
                     " of type I or K";
            return VPFDB_DAMAGED;
        }
    }
    if (selection != nullptr) {
        has_bbox_ = selection->has_bbox != 0;
        bbox_ = selection->bbox;
        if (selection->first_row > 0) next_row_ = selection->first_row;
        // Rows count from 1 and last_row_ is inclusive: first row 11 with a count of 5 gives 11 +
        // 5 - 1 = 15. The sum is made in 64 bits and capped, since a large count would overflow
        // int32_t. A count of 0 or less leaves last_row_ at 0, the table's end.
        if (selection->row_count > 0)
            last_row_ = int32_t(
                std::min<int64_t>(int64_t(next_row_) + selection->row_count - 1, INT32_MAX));
        if (!conditions_.bind(table, selection->conditions, selection->condition_count, reason))
            return VPFDB_BAD_ARGUMENT;
    }
    return VPFDB_OK;
}

// Every row of the join table, by the feature it names.
vpfdb_status vpfdb_features::open_join_table(std::string &reason) {
    joined_ = true;
    vpfh_table *opened = nullptr;
    if (const vpfdb_status s =
            vpfdb_open_table(db_, coverage_, nullptr, class_->join_table, &opened);
        s != VPFDB_OK) {
        reason = vpfdb_error_message(db_);
        return s;
    }
    // The handle closes the join table on every way out. That is possible because joins_ keeps
    // plain ids and no pointers into its rows.
    const vpf::features::table_handle join(opened);
    const std::string join_name = class_->join_table;
    const int32_t feature_col = column_of(opened, class_->join_feature_key, "IK");
    const int32_t primitive_col = column_of(opened, class_->primitive_key, "IK");
    const int32_t tile_col = column_of(opened, "TILE_ID", "IS");
    if (feature_col < 0 || primitive_col < 0) {
        reason = join_name + " lacks the columns naming the feature and the primitive";
        return VPFDB_DAMAGED;
    }
    for (;;) {
        const vpfh_row *row = nullptr;
        const vpfh_status s = vpfh_next(opened, &row);
        if (s == VPFH_END) break;
        if (s != VPFH_OK) {
            // No feature is known for an unreadable join row, hence id 0. A damaged row is skipped
            // and reading goes on; another failure ends the loop, and the rows gathered so far are
            // kept.
            report(0, join_name + ": " + vpfh_error_message(opened));
            if (s == VPFH_DAMAGED_ROW) continue;
            break;
        }
        // A null or absent tile is stored as 0, which find_primitives later replaces with the
        // feature's own TILE_ID. An entry is created only together with its first primitive, so a
        // list found in joins_ is not empty.
        joins_[id_value(row, feature_col)].push_back(
            {id_value(row, tile_col), id_value(row, primitive_col)});
    }
    return VPFDB_OK;
}

// The end of the walk is VPFDB_OK with a null feature, not a status of its own.
vpfdb_status vpfdb_features::next(const vpfdb_feature *&feature) {
    int32_t rows = vpfh_row_count(feature_table.get());
    if (last_row_ > 0 && last_row_ < rows) rows = last_row_;
    while (next_row_ <= rows) {
        // The row number advances before the row is tried, so a rejected or damaged row is not met
        // again by this call or the next.
        if (take_row(next_row_++)) {
            feature = &feature_;
            return VPFDB_OK;
        }
    }
    feature = nullptr;
    return VPFDB_OK;
}

bool vpfdb_features::take_row(int32_t row_number) {
    vpfh_table *table = feature_table.get();
    const vpfh_row *row = nullptr;
    if (vpfh_row_at(table, row_number, &row) != VPFH_OK) {
        report(row_number, vpfh_error_message(table));
        return false;
    }
    const int32_t id = id_value(row, id_column_);
    // Conditions come before the primitives are looked up, so a row that is not selected adds no
    // damage about its keys or tiles.
    if (!conditions_.hold(row)) return false;
    if (!find_primitives(row, id)) return false;
    // Edges and nodes may come from several tiles; a face's rings are walked
    // within its tile.
    several_tiles_ =
        coverage_->tiled && std::any_of(refs_.begin(), refs_.end(), [&](const primitive_ref &r) {
            return r.tile != refs_.front().tile;
        });
    // More than one tile needs more than one primitive, which only the join path yields, so
    // join_table is not null here.
    if (several_tiles_ && (kind_ == primitive_kind::face || kind_ == primitive_kind::text)) {
        report(id, std::string("its rows of ") + class_->join_table +
                       " name primitives in more than one tile");
        return false;
    }
    // front() needs a non-empty refs_, which find_primitives ensures whenever it returns true.
    const int32_t tile_id = coverage_->tiled ? refs_.front().tile : 0;
    const vpfdb_tile *tile = nullptr;
    if (coverage_->tiled && !tile_of(id, tile_id, tile)) return false;
    // A tile whose rectangle misses the box rules the feature out before its tables are opened.
    // This cannot be done for a feature in several tiles, because tile is only that of its first
    // primitive.
    if (!several_tiles_ && has_bbox_ && tile != nullptr && tile->has_extent &&
        !boxes_meet(tile->extent, bbox_))
        return false;
    if (!assemble(id)) return false;
    const vpf_geometry geometry = assembler_.geometry();
    if (has_bbox_ && !meets_bbox(geometry)) return false;
    // feature_ is filled only once every test has passed. It is one object used again for each
    // row, so a caller who needs a feature after the following call to next must copy it.
    feature_.id = id;
    feature_.row = row_number;
    feature_.tile_id = tile_id;
    feature_.tile = tile;
    feature_.attributes = row;
    feature_.geometry = geometry;
    const bool text = kind_ == primitive_kind::text;
    feature_.text = text ? assembler_.text_string().c_str() : nullptr;
    feature_.text_length = text ? int32_t(assembler_.text_string().size()) : 0;
    return true;
}

bool vpfdb_features::tile_of(int32_t id, int32_t tile_id, const vpfdb_tile *&tile) {
    tile = vpfdb_tile_by_id(coverage_->library, tile_id);
    if (tile != nullptr) return true;
    report(id, "tile " + std::to_string(tile_id) + " is not in the library's TILEREF");
    return false;
}

// The feature's primitives in refs_, each with its tile: its join row's
// when that names one, else the feature's TILE_ID.
bool vpfdb_features::find_primitives(const vpfh_row *row, int32_t id) {
    refs_.clear();
    const int32_t tile_id = id_value(row, tile_column_);
    if (!joined_) {
        const int32_t primitive = id_value(row, key_column_);
        // open has made sure that the key column exists, so 0 here means that this row's value is
        // null, empty or zero.
        if (primitive == 0) {
            report(id, std::string("its ") + class_->primitive_key + " names no primitive");
            return false;
        }
        refs_.push_back({tile_id, primitive});
        return true;
    }
    const auto found = joins_.find(id);
    if (found == joins_.end()) {
        report(id, std::string("no row of ") + class_->join_table + " names it");
        return false;
    }
    // A join row with tile 0 in a feature whose TILE_ID is 7 gives tile 7; one with tile 3 keeps
    // 3.
    for (const primitive_ref &ref : found->second)
        refs_.push_back({ref.tile != 0 ? ref.tile : tile_id, ref.id});
    return true;
}

// The tables of the tile (0 for an untiled coverage), opened once and
// kept while they are used: the cache is emptied before a feature when it
// holds more than a few tiles.
vpf::features::tile_primitives *vpfdb_features::tables_of(int32_t id, int32_t tile_id) {
    auto found = tiles_.find(tile_id);
    if (found == tiles_.end()) {
        const vpfdb_tile *tile = nullptr;
        if (coverage_->tiled && !tile_of(id, tile_id, tile)) return nullptr;
        tile_tables entry{std::make_unique<vpf::features::tile_primitives>(), {}};
        // An empty failure marks an entry as usable, so a failed open must leave some text in it.
        // The failed entry is cached too: the tile is not opened again while it stays there, yet
        // each feature that needs it is reported.
        if (!entry.tables->open(db_, coverage_, tile, kind_, entry.failure) &&
            entry.failure.empty())
            entry.failure = "its primitive tables could not be opened";
        found = tiles_.emplace(tile_id, std::move(entry)).first;
    }
    if (!found->second.failure.empty()) {
        report(id, found->second.failure);
        return nullptr;
    }
    return found->second.tables.get();
}

bool vpfdb_features::assemble(int32_t id) {
    constexpr size_t tiles_kept = 4;
    // Emptying is done only here, before any table pointer is taken. Inside the loop below it
    // would destroy sources that edge_refs_ and node_refs_ already point to. A feature in many
    // tiles may therefore take the cache past the limit until the next call.
    if (tiles_.size() > tiles_kept) tiles_.clear();
    vpf::topology::status s;
    if (several_tiles_) {
        // Edges or nodes in several tiles, each read from its own.
        edge_refs_.clear();
        node_refs_.clear();
        for (const primitive_ref &ref : refs_) {
            vpf::features::tile_primitives *p = tables_of(id, ref.tile);
            if (p == nullptr) return false;
            // These addresses stay good while further tiles are added, since each tile_primitives
            // is a separate heap object. Both lists are filled, but only the one for kind_ is
            // used.
            edge_refs_.push_back({&p->edges, ref.id});
            node_refs_.push_back({&p->nodes, ref.id});
        }
        s = kind_ == primitive_kind::edge ? assembler_.lines(edge_refs_)
                                          : assembler_.points(node_refs_);
    } else {
        vpf::features::tile_primitives *p =
            tables_of(id, coverage_->tiled ? refs_.front().tile : 0);
        if (p == nullptr) return false;
        ids_.clear();
        for (const primitive_ref &ref : refs_) ids_.push_back(ref.id);
        switch (kind_) {
            case primitive_kind::face: s = assembler_.faces(p->edges, p->faces, ids_); break;
            case primitive_kind::edge: s = assembler_.lines(p->edges, ids_); break;
            case primitive_kind::entity_node:
            case primitive_kind::connected_node: s = assembler_.points(p->nodes, ids_); break;
            case primitive_kind::text:
                if (ids_.size() != 1)
                    s = vpf::topology::status::damaged("a text feature names more than one text");
                else
                    s = assembler_.text(p->texts, ids_[0]);
                break;
        }
    }
    if (!s) report(id, s.reason());
    return s.ok();
}

// Compares the geometry's bounding box, not its shape: a line from (0,0) to (10,10) meets the box
// from (8,0) to (10,2) though it does not cross it. A geometry without positions does not meet any
// box.
bool vpfdb_features::meets_bbox(const vpf_geometry &geometry) const {
    if (geometry.position_count < 1) return false;
    vpfdb_extent box{geometry.coords[0], geometry.coords[1], geometry.coords[0],
                     geometry.coords[1]};
    for (int32_t i = 1; i < geometry.position_count; ++i) {
        // Positions lie dimensions values apart, so with 3 dimensions position 2 starts at
        // coords[6]. Only the first two values are compared.
        const double *p = geometry.coords + size_t(i) * size_t(geometry.dimensions);
        box = {std::min(box.xmin, p[0]), std::min(box.ymin, p[1]), std::max(box.xmax, p[0]),
               std::max(box.ymax, p[1])};
    }
    return boxes_meet(box, bbox_);
}

void vpfdb_features::report(int32_t id, std::string reason) {
    // damage holds a bare pointer to the text, so the string must not move. A deque keeps its
    // elements in place when it grows at the end, while a vector would relocate them.
    texts_.push_back(std::move(reason));
    damage.push_back({class_->name, id, texts_.back().c_str()});
}
