/*
 * Finds which rows of a tiled feature class are pieces of one feature and groups them into a
 * merge_plan. plan_merges is the entry: for a line class, line_links walks the features and
 * matches their ends; for an area class, read_pieces indexes the rows by tile and face, and
 * tile_links then follows the edges of each tile. Both ways fill the same two lists, pieces and
 * links, and link only pieces whose signatures are equal. A class should have passed merges_tiles
 * first, since plan_merges uses its coverage, table and key without testing them again.
 */
#include "export/tile_links.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "tilemerge/piece_groups.h"
#include "vpffeature.h"

namespace vpfexport {

namespace {

struct table_closer {
    void operator()(vpfh_table *table) const { vpfh_close(table); }
};
using table_ptr = std::unique_ptr<vpfh_table, table_closer>;

// The id a column of one I, S or K element gives (a key its row id); 0.
int32_t id_of(const vpfh_row *row, int32_t col, char type) {
    // Only the first element counts; a null or empty one gives 0, as does a column of another
    // type.
    if (col < 0 || vpfh_count(row, col) < 1 || vpfh_is_null(row, col, 0)) return 0;
    switch (type) {
        case 'I': return vpfh_ints(row, col)[0];
        case 'S': return vpfh_shorts(row, col)[0];
        case 'K': return vpfh_keys(row, col)[0].row_id;
        default: return 0;
    }
}

// Bytes that one element takes in memory. signature copies count times this many from
// vpfh_elements, so a size larger than the real one would read past the elements. Keys do not come
// here, as signature has its own branch for them.
size_t element_size(char type) {
    switch (type) {
        case 'I':
        case 'F': return 4;
        case 'S': return 2;
        case 'R':
        case 'C': return 8;
        case 'Z': return 12;
        case 'B': return 16;
        case 'Y': return 24;
        case 'D': return 20;
        default: return 1;
    }
}

// The attributes of a row that must be equal, as bytes: each column but
// the excluded ones, its count and its elements (texts without trailing
// blanks, keys by their ids).
std::string signature(const vpfh_row *row, const std::vector<vpfh_column_info> &columns,
                      const std::vector<bool> &excluded) {
    // The bytes are only compared within one run, so native byte order will do. Numbers are equal
    // here only when their bits are: 0.0 and -0.0 differ, while two NaNs of the same bits match.
    std::string bytes;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (excluded[c]) continue;
        const int32_t col = int32_t(c);
        const char type = columns[c].type;
        if (type == 'T') {
            int32_t length = 0;
            const char *text = vpfh_text(row, col, &length);
            std::string value(text != nullptr ? text : "", text != nullptr ? size_t(length) : 0);
            // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so
            // the whole text is erased and equals an empty one.
            value.erase(value.find_last_not_of(' ') + 1);
            bytes += value;
            // The end mark keeps neighbouring columns apart: "AB", "C" and "A", "BC" would
            // otherwise both give "ABC".
            bytes += '\0';
            continue;
        }
        const int32_t count = std::max(vpfh_count(row, col), 0);
        // The count goes first so that lists of different lengths cannot run into the next column
        // and look equal.
        bytes.append(reinterpret_cast<const char *>(&count), sizeof count);
        if (type == 'K') {
            for (int32_t i = 0; i < count; ++i) {
                const vpfh_key &key = vpfh_keys(row, col)[i];
                const int32_t ids[] = {key.row_id, key.tile_id, key.external_id};
                bytes.append(reinterpret_cast<const char *>(ids), sizeof ids);
            }
            continue;
        }
        if (const void *elements = vpfh_elements(row, col); elements != nullptr)
            bytes.append(static_cast<const char *>(elements), size_t(count) * element_size(type));
    }
    return bytes;
}

// One row of the feature table. Its index in the vector is the row number less 1; by_face, the
// links and the plan all rest on that.
struct piece {
    int32_t id;
    std::string attributes;
};

// The class's pieces by (tile, face), from its feature table.
bool read_pieces(vpfdb *db, const vpfdb_feature_class &item, std::vector<piece> &pieces,
                 std::map<std::pair<int32_t, int32_t>, int32_t> &by_face, std::string &reason) {
    vpfh_table *opened = nullptr;
    if (vpfdb_open_table(db, item.coverage, nullptr, item.feature_table, &opened) != VPFDB_OK) {
        reason = vpfdb_error_message(db);
        return false;
    }
    const table_ptr table(opened);
    std::vector<vpfh_column_info> columns(size_t(vpfh_column_count(opened)));
    for (int32_t c = 0; c < int32_t(columns.size()); ++c) vpfh_column(opened, c, &columns[c]);
    const int32_t id_col = vpfh_column_index(opened, "ID");
    const int32_t tile_col = vpfh_column_index(opened, "TILE_ID");
    const int32_t face_col = vpfh_column_index(opened, item.primitive_key);
    if (id_col < 0 || tile_col < 0 || face_col < 0) {
        reason = std::string(item.feature_table) + " lacks ID, TILE_ID or " + item.primitive_key;
        return false;
    }
    std::vector<bool> excluded(columns.size(), false);
    // These three differ between pieces of the same area, so comparing them would keep the pieces
    // apart.
    excluded[size_t(id_col)] = excluded[size_t(tile_col)] = excluded[size_t(face_col)] = true;
    for (int32_t r = 1; r <= vpfh_row_count(opened); ++r) {
        const vpfh_row *row = nullptr;
        if (vpfh_row_at(opened, r, &row) != VPFH_OK) {
            // The placeholder keeps the index in step with the row number. It is not entered in
            // by_face, so no edge can link it.
            pieces.push_back({0, "\1damaged"});  // a row of no group
            continue;
        }
        const int32_t tile = id_of(row, tile_col, columns[size_t(tile_col)].type);
        const int32_t face = id_of(row, face_col, columns[size_t(face_col)].type);
        // The size before push_back is the index this row is about to get. emplace keeps the first
        // row when a tile and face come again.
        by_face.emplace(std::pair{tile, face}, int32_t(pieces.size()));
        pieces.push_back({id_of(row, id_col, 'I'), signature(row, columns, excluded)});
    }
    return true;
}

// The links that one tile's edges make between its faces and those across.
void tile_links(vpfdb *db, const vpfdb_feature_class &item, const vpfdb_tile &tile,
                const std::vector<piece> &pieces,
                const std::map<std::pair<int32_t, int32_t>, int32_t> &by_face,
                std::vector<tilemerge::piece_link> &links) {
    vpfh_table *opened = nullptr;
    // A tile whose edge table does not open adds no links, and the other tiles are still read.
    if (vpfdb_open_table(db, item.coverage, &tile, "EDG", &opened) != VPFDB_OK) return;
    const table_ptr edges(opened);
    const int32_t sides[2] = {vpfh_column_index(opened, "RIGHT_FACE"),
                              vpfh_column_index(opened, "LEFT_FACE")};
    if (sides[0] < 0 || sides[1] < 0) return;
    const vpfh_row *row = nullptr;
    while (vpfh_next(opened, &row) == VPFH_OK) {
        // Each side in turn is the near face, the other the one across. If tile 3 has an edge with
        // RIGHT_FACE 7 and a LEFT_FACE key naming tile 4 and external id 12, the first pass looks
        // up (3, 7) and (4, 12); found in rows 10 and 25, they give the link 9, 24.
        for (int s = 0; s < 2; ++s) {
            const vpfh_key *across = vpfh_keys(row, sides[1 - s]);
            if (across == nullptr || vpfh_count(row, sides[1 - s]) < 1) continue;
            if (across->tile_id == 0 || across->tile_id == tile.id || across->external_id == 0)
                continue;
            vpfh_column_info info{};
            vpfh_column(opened, sides[s], &info);
            const int32_t here = id_of(row, sides[s], info.type);
            const auto a = by_face.find({tile.id, here});
            const auto b = by_face.find({across->tile_id, across->external_id});
            if (a == by_face.end() || b == by_face.end()) continue;
            if (pieces[size_t(a->second)].attributes == pieces[size_t(b->second)].attributes)
                links.push_back({a->second, b->second});
        }
    }
}

}  // namespace

// Whether a position lies on the line of a tile's extent.
bool on_tile_line(const vpfdb_tile *tile, double x, double y) {
    if (tile == nullptr || !tile->has_extent) return false;
    const vpfdb_extent &e = tile->extent;
    // The comparison is exact, without a tolerance, and takes in the extent's four lines at their
    // full length, also beyond its corners.
    return x == e.xmin || x == e.xmax || y == e.ymin || y == e.ymax;
}

// The links of a line class: the ends its features share on tile lines,
// found by walking the class once.
void line_links(vpfdb *db, const vpfdb_feature_class &item, int32_t row_count,
                std::vector<piece> &pieces, std::vector<tilemerge::piece_link> &links,
                std::string &reason) {
    vpfdb_features *cursor = nullptr;
    if (vpfdb_features_open(db, &item, nullptr, &cursor) != VPFDB_OK) {
        reason = vpfdb_error_message(db);
        return;
    }
    vpfh_table *table = vpfdb_features_table(cursor);
    std::vector<vpfh_column_info> columns(size_t(vpfh_column_count(table)));
    std::vector<bool> excluded(columns.size(), false);
    for (int32_t c = 0; c < int32_t(columns.size()); ++c) {
        vpfh_column(table, c, &columns[size_t(c)]);
        const std::string name = columns[size_t(c)].name;
        excluded[size_t(c)] = name == "ID" || name == "TILE_ID" ||
                              (item.primitive_key != nullptr && name == item.primitive_key);
    }
    // Rows the walk does not deliver keep this placeholder, and having no entry in ends they are
    // never linked.
    pieces.assign(size_t(std::max(row_count, 0)), piece{0, "\1none"});
    struct end {
        int32_t piece, tile;
    };
    // Keyed by the exact coordinates, so two ends meet only when both doubles are equal.
    std::map<std::pair<double, double>, std::vector<end>> ends;
    const vpfdb_feature *f = nullptr;
    while (vpfdb_features_next(cursor, &f) == VPFDB_OK && f != nullptr) {
        if (f->row < 1 || f->row > row_count) continue;
        const int32_t p = f->row - 1;
        pieces[size_t(p)] = {f->id, signature(f->attributes, columns, excluded)};
        const vpf_geometry &g = f->geometry;
        int32_t first = 0;
        // first is the position at which the run starts. With run sizes 3 and 2 the ends looked at
        // are positions 0 and 2, then 3 and 4.
        for (int32_t run = 0; run < g.run_count; first += g.run_sizes[run++]) {
            for (const int32_t at : {first, first + g.run_sizes[run] - 1}) {
                const double x = g.coords[size_t(at) * size_t(g.dimensions)];
                const double y = g.coords[size_t(at) * size_t(g.dimensions) + 1];
                if (on_tile_line(f->tile, x, y)) ends[{x, y}].push_back({p, f->tile_id});
            }
        }
    }
    vpfdb_features_close(cursor);
    // Every pair at a position is tried, so pieces of three or more tiles meeting there are joined
    // too. Two lines of the same tile that touch are not a cut, hence the test on tile.
    for (const auto &[position, here] : ends)
        for (size_t a = 0; a < here.size(); ++a)
            for (size_t b = a + 1; b < here.size(); ++b)
                if (here[a].tile != here[b].tile && pieces[size_t(here[a].piece)].attributes ==
                                                        pieces[size_t(here[b].piece)].attributes)
                    links.push_back({here[a].piece, here[b].piece});
}

bool merges_tiles(const vpfdb_feature_class &item) {
    if (!item.coverage->tiled || item.feature_table == nullptr) return false;
    // Line pieces are matched by position, so they need neither a primitive key nor the absence of
    // a join table.
    if (item.type == 'L') return true;
    return item.type == 'A' && item.join_table == nullptr && item.primitive_key != nullptr;
}

merge_plan plan_merges(vpfdb *db, const vpfdb_feature_class &item, std::string &reason) {
    merge_plan plan;
    std::vector<piece> pieces;
    std::vector<tilemerge::piece_link> links;
    if (item.type == 'L') {
        line_links(db, item, item.feature_count, pieces, links, reason);
    } else {
        std::map<std::pair<int32_t, int32_t>, int32_t> by_face;
        if (!read_pieces(db, item, pieces, by_face, reason)) return plan;
        const vpfdb_library &library = *item.coverage->library;
        for (int32_t t = 0; t < library.tile_count; ++t)
            tile_links(db, item, library.tiles[t], pieces, by_face, links);
    }
    // reason has to be empty on entry, because text left in it from before would end the plan
    // here.
    if (!reason.empty()) return plan;
    for (const std::vector<int32_t> &group :
         tilemerge::piece_groups(int32_t(pieces.size()), links)) {
        // A piece on its own gets no entry in group_of_row, which is how tile_merge_feed knows to
        // pass it straight on.
        if (group.size() < 2) continue;
        const int32_t g = int32_t(plan.rows.size());
        plan.rows.emplace_back();
        plan.ids.emplace_back();
        for (const int32_t p : group) {
            // Back from index to row number: the group 4, 9 becomes rows 5 and 10.
            plan.group_of_row[p + 1] = g;
            plan.rows.back().push_back(p + 1);
            plan.ids.back().push_back(pieces[size_t(p)].id);
        }
        // Sorted apart from rows, so an id and a row at the same index need not belong to the same
        // piece.
        std::sort(plan.ids.back().begin(), plan.ids.back().end());
    }
    return plan;
}

}  // namespace vpfexport
