// A tiled library's tiles: TILEREF.AFT names each tile and its face, and
// the face's bounding rectangle in TILEREF's FBR is the tile's extent.
#include <map>
#include <string>

#include "database/loader.h"
#include "database/names.h"

namespace vpfdb_detail {

namespace {

// Maps a face's id to its rectangle for load_tiles. FBR is optional: without it the map is empty
// and the tiles have no extents.
std::map<int32_t, vpfdb_extent> face_rectangles(loader &load, opened_place &tileref) {
    std::map<int32_t, vpfdb_extent> boxes;
    opened_table fbr = load.open(tileref, "FBR", true);
    if (!fbr.handle) return boxes;
    const int32_t id = fbr.handle.column("ID");
    const int32_t columns[4] = {fbr.handle.column("XMIN"), fbr.handle.column("YMIN"),
                                fbr.handle.column("XMAX"), fbr.handle.column("YMAX")};
    load.each_row(fbr, [&](const vpfh_row *row, int32_t number) {
        double value[4];
        for (int i = 0; i < 4; ++i) {
            const std::optional<double> v = real_value(row, columns[i]);
            // A row lacking one of its bounds is passed over, so a partial rectangle does not
            // become an extent.
            if (!v) return true;
            value[i] = *v;
        }
        // The row number stands in for a missing id. When two rows have the same id, the later
        // rectangle replaces the earlier.
        boxes[int_value(row, id).value_or(number)] = {value[0], value[1], value[2], value[3]};
        return true;
    });
    return boxes;
}

std::string tile_path(const std::vector<std::string> &components) {
    std::string path;
    for (const std::string &part : components) path += (path.empty() ? "" : "/") + part;
    return path;
}

// Grouped once for all of the library's coverages.
void group_tiles(library_node &library) {
    // Tiles that share a parent directory form one group, so check_tiles can test them together.
    // J/A, J/B and K/A give group J with tiles 0 and 1, and group K with tile 2. A tile of one
    // component falls in the group with the empty parent.
    std::map<std::vector<std::string>, size_t> index;
    for (size_t i = 0; i < library.tile_list.size(); ++i) {
        // A tile without components joins no group, so check_tiles does not look for it. Without
        // this test, end() - 1 below would be invalid.
        if (library.tile_components[i].empty()) continue;
        std::vector<std::string> parent(library.tile_components[i].begin(),
                                        library.tile_components[i].end() - 1);
        // The value offered is the index the next group will have. If the parent is already there,
        // insert changes nothing and at points to the existing group's index.
        const auto [at, added] = index.insert({parent, library.tile_groups.size()});
        if (added) library.tile_groups.push_back({std::move(parent), {}});
        library.tile_groups[at->second].tiles.push_back(i);
    }
}

}  // namespace

// Fills tile_list and tile_components and then groups them. A missing name column ends the work
// with no tiles, while missing ids or faces have fallbacks below.
void load_tiles(loader &load, library_node &library, opened_place &tileref) {
    opened_table aft = load.open(tileref, "TILEREF.AFT", false);
    if (!aft.handle) return;
    const int32_t id = aft.handle.column("ID");
    const int32_t name = aft.handle.column("TILE_NAME");
    const int32_t face = aft.handle.column("FAC_ID");
    if (name < 0) {
        load.damage(aft.path, 0, "no column TILE_NAME");
        return;
    }
    const std::map<int32_t, vpfdb_extent> boxes = face_rectangles(load, tileref);
    // Without a single rectangle, reporting each tile's face would only repeat one fault, so the
    // check below is switched off.
    const bool have_boxes = !boxes.empty();
    load.each_row(aft, [&](const vpfh_row *row, int32_t number) {
        vpfdb_tile tile{};
        tile.id = int_value(row, id).value_or(number);
        const std::string stored = text_value(row, name).value_or("");
        tile.name = load.texts().keep(stored);
        // A null face becomes 0, which is not reported below as lacking a rectangle.
        tile.face_id = int_value(row, face).value_or(0);
        const split_name split = split_tile_name(stored);
        // Pushed for a refused name as well, because tile_components and tile_list are read by the
        // same index; skipping one would shift the tiles after it.
        library.tile_components.push_back(split.components);
        if (!split.fault.empty())
            load.damage(aft.path, number,
                        "tile " + std::to_string(tile.id) + ": refused: " + split.fault);
        else
            tile.path = load.texts().keep(tile_path(split.components));
        if (const auto box = boxes.find(tile.face_id); box != boxes.end()) {
            tile.has_extent = 1;
            tile.extent = box->second;
        } else if (have_boxes && tile.face_id != 0) {
            load.damage(aft.path, number,
                        "tile " + std::to_string(tile.id) + ": face " +
                            std::to_string(tile.face_id) + " has no rectangle in FBR");
        }
        library.tile_list.push_back(tile);
        return true;
    });
    group_tiles(library);
}

}  // namespace vpfdb_detail
