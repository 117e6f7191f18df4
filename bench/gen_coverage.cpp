// gen_coverage - writes a tiled level-3 VPF database for the feature
// export's benchmarks: one library, a TILEREF coverage of T x T tiles and
// an area coverage whose every tile is a grid of G x G square cells.  Each
// cell is a face of class LANDA with a square hole; the hole is a face of
// class LAKEA.  Edges carry V positions each, so the size of the edge
// tables grows with T * T * G * G * V.
//
//     gen_coverage --out DIR [--tiles T] [--cells G] [--vertices V] [--order L|M]
//
// Every face's rings are walked as the format says: a cell's outer ring
// runs clockwise around it with the cell on the right, its hole is one
// closed edge with the lake on its right.  Faces across a tile line are
// named in the key triplets of the boundary edges (tile id and external
// face id), the face inside the tile being the universe face 1.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "vpfhandle.h"

namespace {

// With the defaults a tile has 2 * 20 * 21 outline edges and 20 * 20 hole edges, 1240 in all, so
// the 64 tiles hold 79360 edges. parse() sets the limits these values must keep.
struct options {
    std::string out;
    int tiles = 8;
    int cells = 20;
    int vertices = 32;
    char order = 'L';
};

// std::exit does not unwind the stack, so tables still open in the callers are not closed by their
// destructors: after a failure the output directory may hold unfinished tables.
[[noreturn]] void fail(const std::string &what) {
    std::fprintf(stderr, "gen_coverage: %s\n", what.c_str());
    std::exit(1);
}

// A table being written; every call that fails ends the generator.
class table {
public:
    // The handle may still be null after a failed create, and then there is no handle to take a
    // message from, hence the fixed text.
    table(const std::filesystem::path &path, const std::string &definition) : path_(path) {
        if (vpfh_create(path.c_str(), definition.c_str(), &handle_) != VPFH_OK)
            fail(path.string() + ": " + (handle_ ? vpfh_error_message(handle_) : "no memory"));
    }
    table(const table &) = delete;
    table &operator=(const table &) = delete;
    // Closing can fail too, so its status is checked like that of any other call. A table counts
    // as written only once its scope has ended, which is why the callers put tables in blocks of
    // their own.
    ~table() {
        if (vpfh_close(handle_) != VPFH_OK) fail(path_.string() + ": not written whole");
    }
    table &text(int col, const std::string &s) {
        check(vpfh_set_text(handle_, col, s.data(), static_cast<int32_t>(s.size())));
        return *this;
    }
    // The handle gets a bare pointer and a count of one, so T must be exactly the type the column
    // stores: int32_t for I, int16_t for S, float for F, vpfh_key for K. That is why callers spell
    // out int16_t{3} or 0.0f. Setting column 0 also tells row() to leave the ID alone.
    template <class T>
    table &value(int col, const T &v) {
        check(vpfh_set(handle_, col, &v, 1));
        if (col == 0) id_set_ = true;
        return *this;
    }
    table &coords(int col, const std::vector<vpfh_coord2f> &c) {
        check(vpfh_set(handle_, col, c.data(), static_cast<int32_t>(c.size())));
        return *this;
    }
    // Appends the row; its ID is its row number unless one was given.
    void row() {
        // The count goes up even when the caller gave the ID, so automatic IDs stay equal to the
        // row's place in the table. The flag is cleared after the write, because a given ID holds
        // for one row only.
        ++rows_;
        if (!id_set_) check(vpfh_set(handle_, 0, &rows_, 1));
        check(vpfh_write_row(handle_));
        id_set_ = false;
    }

private:
    void check(vpfh_status status) {
        if (status != VPFH_OK) fail(path_.string() + ": " + vpfh_error_message(handle_));
    }
    std::filesystem::path path_;
    vpfh_table *handle_ = nullptr;
    int32_t rows_ = 0;
    bool id_set_ = false;
};

// One column in the table definition's syntax, the name serving as its description too.
// column("HYC", "S", "1", "int.vdt") gives "HYC=S,1,N,HYC,int.vdt,-,-,:"; a count of "*" makes the
// length variable.
std::string column(const char *name, const char *type, const char *count, const char *vdt = "-") {
    return std::string(name) + "=" + type + "," + count + ",N," + name + "," + vdt + ",-,-,:";
}

// The ID column is put in front of cols, so it is column 0 and the first column passed in is
// number 1. The column numbers given to value(), text() and coords() depend on this.
std::string header(char order, const char *description, std::initializer_list<std::string> cols) {
    std::string h =
        std::string(1, order) + ";" + description + ";-;ID=I,1,P,Row Identifier,-,-,-,:";
    for (const auto &c : cols) h += c;
    return h + ";";
}

// A name and a number: "R" and 3 give "R3".
std::string numbered(const char *prefix, int n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

// With tile and external left at 0 the key names a row of the same tile. A reference across a tile
// line fills in all three, as face_or_across does.
vpfh_key key(int32_t row, int32_t tile = 0, int32_t external = 0) {
    return vpfh_key{row, tile, external, 0};
}

// The grid of one tile: node, edge, face and ring ids, and the positions.
struct grid {
    // The members are set by position in brace initialisers, so their order here matters to both
    // callers.
    int g;         // cells a side
    int tx, ty;    // the tile's column and row
    int tiles;     // tiles a side
    int vertices;  // positions an edge
    double cell;   // a cell's side in degrees

    // Edge ids run through the horizontal edges, then the vertical ones, then the holes, row by
    // row from the south. With g = 2 these are 1 to 6, 7 to 12 and 13 to 16. The edge rows are
    // written without an ID and numbered as they come, so the loops that write them must keep this
    // same order.
    int h_edge(int i, int j) const { return 1 + j * g + i; }                      // j in 0..g
    int v_edge(int i, int j) const { return 1 + g * (g + 1) + j * (g + 1) + i; }  // i in 0..g
    int c_edge(int i, int j) const { return 1 + 2 * g * (g + 1) + j * g + i; }
    int edge_count() const { return 2 * g * (g + 1) + g * g; }
    // Face 1 is the universe, and each cell is followed at once by its lake: with g = 2 the cells
    // are 2, 4, 6, 8 and the lakes 3, 5, 7, 9. write_tile adds its face rows in this order, so a
    // change here needs one there.
    int cell_face(int i, int j) const { return 2 + 2 * (j * g + i); }
    int lake_face(int i, int j) const { return cell_face(i, j) + 1; }
    int face_count() const { return 1 + 2 * g * g; }
    int node(int i, int j) const { return 1 + j * (g + 1) + i; }
    // The hole nodes follow the (g + 1) * (g + 1) corner nodes: with g = 2 the corners are 1 to 9
    // and the hole nodes 10 to 13.
    int hole_node(int i, int j) const { return 1 + (g + 1) * (g + 1) + j * g + i; }

    // Global grid positions, so that a tile line's nodes are the same
    // floats seen from both tiles.
    float x(double i) const { return static_cast<float>((tx * g + i) * cell); }
    float y(double j) const { return static_cast<float>((ty * g + j) * cell); }
    // Tiles count from 1, eastward and then northward, the same numbers that the tileref.aft rows
    // get. At the limit of 100 tiles a side the last is 10000, which still fits the int16_t of the
    // TILE_ID columns.
    int tile_id(int cx, int cy) const { return 1 + cy * tiles + cx; }

    // The positions of an edge from (i0, j0) to (i1, j1), in cell units within the tile. There
    // must be at least two vertices, since t divides by vertices - 1; with exactly two the edge is
    // straight.
    std::vector<vpfh_coord2f> line(double i0, double j0, double i1, double j1) const {
        std::vector<vpfh_coord2f> c;
        for (int k = 0; k < vertices; ++k) {
            const double t = static_cast<double>(k) / (vertices - 1);
            // A small wave across the line keeps the positions apart from a
            // straight run while staying well clear of the hole.
            const double wave = (k == 0 || k == vertices - 1) ? 0 : 0.05 * std::sin(t * 6.283);
            // The wave is added along (-dj, di), at a right angle to the line. It is zero at both
            // ends, so edges that share a node meet in the same position. With five vertices the
            // offsets are 0, about 0.05, about 0, about -0.05 and 0 of a cell, while the hole
            // starts 0.3 of a cell in.
            const double di = i1 - i0, dj = j1 - j0;
            c.push_back({x(i0 + di * t - dj * wave), y(j0 + dj * t + di * wave)});
        }
        return c;
    }
    // The hole: one closed edge, clockwise, from its south-west corner.
    std::vector<vpfh_coord2f> hole(int i, int j) const {
        const double a = 0.3, b = 0.7;
        const double corners[5][2] = {{a, a}, {a, b}, {b, b}, {b, a}, {a, a}};
        std::vector<vpfh_coord2f> c;
        // The corner count sets a floor of one position a side, so the hole may have more or fewer
        // positions than the other edges: 32 vertices give 7 a side and 29 in all, 2 vertices
        // still give 5.
        const int per_side = std::max(1, (vertices - 1) / 4);
        // Each side stops short of its end corner, which the next side adds as its first position,
        // so no corner is doubled.
        for (int s = 0; s < 4; ++s)
            for (int k = 0; k < per_side; ++k) {
                const double t = static_cast<double>(k) / per_side;
                c.push_back({x(i + corners[s][0] + (corners[s + 1][0] - corners[s][0]) * t),
                             y(j + corners[s][1] + (corners[s + 1][1] - corners[s][1]) * t)});
            }
        // The first position is copied, not computed again, so that the ring closes on exactly the
        // same floats.
        c.push_back(c.front());
        return c;
    }
};

// The pointer is into a static string that the next call refills. Both callers pass it straight to
// a table constructor, which takes it as a std::string, so nothing holds on to it.
const char *edge_header_columns(char order) {
    static std::string h;
    h = header(order, "Edge Primitive Table",
               {column("START_NODE", "I", "1"), column("END_NODE", "I", "1"),
                column("RIGHT_FACE", "K", "1"), column("LEFT_FACE", "K", "1"),
                column("RIGHT_EDGE", "K", "1"), column("LEFT_EDGE", "K", "1"),
                column("COORDINATES", "C", "*")});
    return h.c_str();
}

// The edges, faces and rings of one tile.
void write_tile(const std::filesystem::path &dir, const grid &t, char order) {
    const int g = t.g;
    {
        table edg(dir / "edg", edge_header_columns(order));
        // The key of the face at cell (i, j), where i or j may lie one step outside the tile; (cx,
        // cy) is the tile entered in that case and is ignored otherwise. Outside the database the
        // answer is the plain universe face. In a neighbour tile the cell index wraps round: with
        // g = 20, i = -1 becomes 19 and i = 20 becomes 0.
        auto face_or_across = [&](int i, int j, int cx, int cy) {
            if (i >= 0 && i < g && j >= 0 && j < g) return key(t.cell_face(i, j));
            if (cx < 0 || cy < 0 || cx >= t.tiles || cy >= t.tiles) return key(1);
            const int ii = (i + g) % g, jj = (j + g) % g;
            return key(1, t.tile_id(cx, cy), t.cell_face(ii, jj));
        };
        // Horizontal edges, west to east along y = j.
        for (int j = 0; j <= g; ++j)
            for (int i = 0; i < g; ++i) {
                // Heading east, the right side is the cell to the south and the left side the cell
                // to the north.
                const vpfh_key right = face_or_across(i, j - 1, t.tx, t.ty - 1);
                const vpfh_key left = face_or_across(i, j, t.tx, t.ty + 1);
                // The right edge is the one that follows at the end node when walking with the
                // right face on the right. Below a cell's top side that is the cell's east side;
                // on the tile's south border the walk belongs to the universe face and goes on
                // east, turning north at the corner.
                const int right_edge = j == 0 ? (i + 1 < g ? t.h_edge(i + 1, 0) : t.v_edge(g, 0))
                                              : t.v_edge(i + 1, j - 1);
                // The left edge follows at the start node, as the left face is walked in the
                // opposite direction. With g = 2, edge 3 (i = 0, j = 1) has face 2 on its right,
                // followed by edge 8, and face 6 on its left, followed by edge 10.
                const int left_edge =
                    j == g ? (i > 0 ? t.h_edge(i - 1, g) : t.v_edge(0, g - 1)) : t.v_edge(i, j);
                edg.value(1, t.node(i, j)).value(2, t.node(i + 1, j));
                edg.value(3, right).value(4, left);
                edg.value(5, key(right_edge)).value(6, key(left_edge));
                edg.coords(7, t.line(i, j, i + 1, j)).row();
            }
        // Vertical edges, south to north along x = i.
        for (int j = 0; j < g; ++j)
            for (int i = 0; i <= g; ++i) {
                // Heading north, the right side is the cell to the east and the left side the cell
                // to the west.
                const vpfh_key right = face_or_across(i, j, t.tx + 1, t.ty);
                const vpfh_key left = face_or_across(i - 1, j, t.tx - 1, t.ty);
                // From a cell's west side the walk turns east along its top; on the tile's east
                // border it goes on north and turns west at the corner.
                const int right_edge = i == g
                                           ? (j + 1 < g ? t.v_edge(g, j + 1) : t.h_edge(g - 1, g))
                                           : t.h_edge(i, j + 1);
                // From a cell's east side, walked southward, comes its bottom side. With g = 2 the
                // links of face 2 thus run 7, 3, 8, 1 and back to 7, and those of the universe
                // face 1, 2, 9, 12, 6, 5, 10, 7 and back to 1.
                const int left_edge =
                    i == 0 ? (j > 0 ? t.v_edge(0, j - 1) : t.h_edge(0, 0)) : t.h_edge(i - 1, j);
                edg.value(1, t.node(i, j)).value(2, t.node(i, j + 1));
                edg.value(3, right).value(4, left);
                edg.value(5, key(right_edge)).value(6, key(left_edge));
                edg.coords(7, t.line(i, j, i, j + 1)).row();
            }
        // Holes: the lake on the right, the cell on the left.
        for (int j = 0; j < g; ++j)
            for (int i = 0; i < g; ++i) {
                // A hole starts and ends at one node and touches no other edge, so both its links
                // name the edge itself.
                edg.value(1, t.hole_node(i, j)).value(2, t.hole_node(i, j));
                edg.value(3, key(t.lake_face(i, j))).value(4, key(t.cell_face(i, j)));
                edg.value(5, key(t.c_edge(i, j))).value(6, key(t.c_edge(i, j)));
                edg.coords(7, t.hole(i, j)).row();
            }
    }
    const std::string fac_h = header(order, "Face Primitive Table", {column("RING_PTR", "I", "1")});
    const std::string rng_h =
        header(order, "Ring Table", {column("FACE_ID", "I", "1"), column("START_EDGE", "I", "1")});
    table fac(dir / "fac", fac_h);
    table rng(dir / "rng", rng_h);
    // The number of the next ring row. Both tables number their own rows, so this count must keep
    // step with the rows added to rng, and the faces must come in the order cell_face() and
    // lake_face() number them.
    int32_t ring = 1;
    // The universe face has one ring, the tile's border, which edge 1 has on its right.
    fac.value(1, ring).row();
    rng.value(1, int32_t{1}).value(2, int32_t{t.h_edge(0, 0)}).row();
    ++ring;
    for (int j = 0; j < g; ++j)
        for (int i = 0; i < g; ++i) {
            // A cell takes two ring rows, the outline first, and its lake one. The first cell is
            // face 2 with rings 2 and 3, its lake face 3 with ring 4, and the next cell starts at
            // ring 5.
            fac.value(1, ring).row();  // the cell: its outline and its hole
            rng.value(1, int32_t{t.cell_face(i, j)}).value(2, int32_t{t.v_edge(i, j)}).row();
            // The cell and the lake share this start edge; the ring row's face id tells which side
            // of it is walked, left for the cell and right for the lake.
            rng.value(1, int32_t{t.cell_face(i, j)}).value(2, int32_t{t.c_edge(i, j)}).row();
            fac.value(1, ring + 2).row();  // the lake
            rng.value(1, int32_t{t.lake_face(i, j)}).value(2, int32_t{t.c_edge(i, j)}).row();
            ring += 3;
        }
}

// Each relation is given as class, table, key, table, key and makes two rows, one in each
// direction, so the join can be followed from the feature to its face and back. LANDA gives
// LANDA.AFT to FAC as row 1 and FAC to LANDA.AFT as row 2. The directory must exist already.
void write_fcs(const std::filesystem::path &dir, char order,
               std::initializer_list<std::array<const char *, 5>> relations) {
    table fcs(dir / "fcs", header(order, "Feature Class Schema",
                                  {column("FEATURE_CLASS", "T", "8"), column("TABLE1", "T", "12"),
                                   column("TABLE1_KEY", "T", "15"), column("TABLE2", "T", "12"),
                                   column("TABLE2_KEY", "T", "15")}));
    int32_t id = 1;
    for (const auto &r : relations) {
        fcs.value(0, id++)
            .text(1, r[0])
            .text(2, r[1])
            .text(3, r[2])
            .text(4, r[3])
            .text(5, r[4])
            .row();
        fcs.value(0, id++)
            .text(1, r[0])
            .text(2, r[3])
            .text(3, r[4])
            .text(4, r[1])
            .text(5, r[2])
            .row();
    }
}

void write_database(const options &o) {
    namespace fs = std::filesystem;
    const fs::path root(o.out);
    const fs::path lib = root / "grid";
    // A tile's side in degrees. The library starts at (0, 0), so the extent in degrees equals the
    // number of tiles a side.
    const double tile = 1.0;
    const float extent = static_cast<float>(o.tiles * tile);
    // This also makes the root and the library directory, which the tables below are created in.
    fs::create_directories(lib / "tileref");
    {
        // These five tables close at the end of the block, so a failure to finish one of them
        // stops the generator before any coverage is begun.
        table dht(root / "dht",
                  header(o.order, "Database Header Table",
                         {column("VPF_VERSION", "T", "10"), column("DATABASE_NAME", "T", "8"),
                          column("DATABASE_DESC", "T", "100")}));
        dht.value(0, int32_t{1})
            .text(1, "3.0")
            .text(2, "GENCOV")
            .text(3, "Generated tiled coverage")
            .row();
        table lat(root / "lat", header(o.order, "Library Attribute Table",
                                       {column("LIBRARY_NAME", "T", "8"), column("XMIN", "F", "1"),
                                        column("YMIN", "F", "1"), column("XMAX", "F", "1"),
                                        column("YMAX", "F", "1")}));
        lat.value(0, int32_t{1})
            .text(1, "GRID")
            .value(2, 0.0f)
            .value(3, 0.0f)
            .value(4, extent)
            .value(5, extent)
            .row();
        table lht(lib / "lht",
                  header(o.order, "Library Header Table",
                         {column("PRODUCT_TYPE", "T", "12"), column("LIBRARY_NAME", "T", "8"),
                          column("DESCRIPTION", "T", "100")}));
        lht.value(0, int32_t{1})
            .text(1, "GEN")
            .text(2, "GRID")
            .text(3, "Grid of lakes in cells")
            .row();
        table grt(lib / "grt",
                  header(o.order, "Geographic Reference Table",
                         {column("DATA_TYPE", "T", "3"), column("UNITS", "T", "3"),
                          column("ELLIPSOID", "T", "15"), column("GEO_DATUM_CODE", "T", "3")}));
        grt.value(0, int32_t{1})
            .text(1, "GEO")
            .text(2, "DEC")
            .text(3, "WGS 84")
            .text(4, "WGE")
            .row();
        table cat(lib / "cat",
                  header(o.order, "Coverage Attribute Table",
                         {column("COVERAGE_NAME", "T", "8"), column("DESCRIPTION", "T", "50"),
                          column("LEVEL", "S", "1")}));
        cat.value(0, int32_t{1})
            .text(1, "TILEREF")
            .text(2, "Tile Reference")
            .value(3, int16_t{3})
            .row();
        cat.value(0, int32_t{2})
            .text(1, "HYDRO")
            .text(2, "Cells and lakes")
            .value(3, int16_t{3})
            .row();
    }
    // TILEREF: one face a tile, without holes.
    write_fcs(lib / "tileref", o.order, {{"TILEREF", "TILEREF.AFT", "FAC_ID", "FAC", "ID"}});
    {
        table aft(lib / "tileref" / "tileref.aft",
                  header(o.order, "Tile Reference Area Feature Table",
                         {column("TILE_NAME", "T", "8"), column("FAC_ID", "I", "1")}));
        table fbr(lib / "tileref" / "fbr",
                  header(o.order, "Face Bounding Rectangle Table",
                         {column("XMIN", "F", "1"), column("YMIN", "F", "1"),
                          column("XMAX", "F", "1"), column("YMAX", "F", "1")}));
        // Row 1 is the universe face, whose rectangle is the whole extent; the tiles' faces follow
        // from row 2.
        fbr.value(0, int32_t{1})
            .value(1, 0.0f)
            .value(2, 0.0f)
            .value(3, extent)
            .value(4, extent)
            .row();
        for (int ty = 0; ty < o.tiles; ++ty)
            for (int tx = 0; tx < o.tiles; ++tx) {
                // The tile's id, equal to what grid::tile_id gives for the same column and row.
                // Its face is id + 1, because face 1 is the universe.
                const int32_t id = 1 + ty * o.tiles + tx;
                aft.value(0, id)
                    .text(1, numbered("R", ty) + numbered("\\C", tx))
                    .value(2, id + 1)
                    .row();
                fbr.value(0, id + 1)
                    .value(1, static_cast<float>(tx * tile))
                    .value(2, static_cast<float>(ty * tile));
                fbr.value(3, static_cast<float>((tx + 1) * tile))
                    .value(4, static_cast<float>((ty + 1) * tile))
                    .row();
            }
    }
    {
        // The tile grid's own topology, with holes left out: a grid of one
        // cell a tile, written through the same walk.
        const fs::path dir = lib / "tileref";
        // The whole library as a single tile whose cells are the tiles, one degree a side, with
        // two positions an edge and so no wave.
        grid t{o.tiles, 0, 0, 1, 2, tile};
        table edg(dir / "edg", edge_header_columns(o.order));
        const int g = t.g;
        for (int j = 0; j <= g; ++j)
            for (int i = 0; i < g; ++i) {
                // Without lakes the faces must be numbered without gaps, so the even ids of
                // cell_face() are halved: the cells 2, 4, 6 become 2, 3, 4. The result equals the
                // tile id plus 1, the FAC_ID written to tileref.aft.
                const int32_t right = j == 0 ? 1 : t.cell_face(i, j - 1) / 2 + 1;
                const int32_t left = j == g ? 1 : t.cell_face(i, j) / 2 + 1;
                const int right_edge = j == 0 ? (i + 1 < g ? t.h_edge(i + 1, 0) : t.v_edge(g, 0))
                                              : t.v_edge(i + 1, j - 1);
                const int left_edge =
                    j == g ? (i > 0 ? t.h_edge(i - 1, g) : t.v_edge(0, g - 1)) : t.v_edge(i, j);
                edg.value(1, t.node(i, j))
                    .value(2, t.node(i + 1, j))
                    .value(3, key(right))
                    .value(4, key(left));
                edg.value(5, key(right_edge))
                    .value(6, key(left_edge))
                    .coords(7, t.line(i, j, i + 1, j))
                    .row();
            }
        for (int j = 0; j < g; ++j)
            for (int i = 0; i <= g; ++i) {
                // The same renumbering for the faces east and west of the edge. The coverage is
                // not tiled, so the outer border names the plain universe face and no key needs a
                // tile id.
                const int32_t right = i == g ? 1 : t.cell_face(i, j) / 2 + 1;
                const int32_t left = i == 0 ? 1 : t.cell_face(i - 1, j) / 2 + 1;
                const int right_edge = i == g
                                           ? (j + 1 < g ? t.v_edge(g, j + 1) : t.h_edge(g - 1, g))
                                           : t.h_edge(i, j + 1);
                const int left_edge =
                    i == 0 ? (j > 0 ? t.v_edge(0, j - 1) : t.h_edge(0, 0)) : t.h_edge(i - 1, j);
                edg.value(1, t.node(i, j))
                    .value(2, t.node(i, j + 1))
                    .value(3, key(right))
                    .value(4, key(left));
                edg.value(5, key(right_edge))
                    .value(6, key(left_edge))
                    .coords(7, t.line(i, j, i, j + 1))
                    .row();
            }
        table fac(dir / "fac",
                  header(o.order, "Face Primitive Table", {column("RING_PTR", "I", "1")}));
        table rng(dir / "rng",
                  header(o.order, "Ring Table",
                         {column("FACE_ID", "I", "1"), column("START_EDGE", "I", "1")}));
        fac.value(1, int32_t{1}).row();
        rng.value(1, int32_t{1}).value(2, int32_t{t.h_edge(0, 0)}).row();
        for (int j = 0; j < g; ++j)
            for (int i = 0; i < g; ++i) {
                // Each face has exactly one ring here, so ring and face ids are the same number
                // and one value serves as both.
                const int32_t face = 2 + j * g + i;
                fac.value(1, face).row();
                rng.value(1, face).value(2, int32_t{t.v_edge(i, j)}).row();
            }
    }
    // HYDRO: the cells and their lakes, tile by tile.
    const fs::path hydro = lib / "hydro";
    // The coverage directory has to be there before write_fcs creates its table in it.
    fs::create_directories(hydro);
    write_fcs(hydro, o.order,
              {{"LANDA", "LANDA.AFT", "FAC_ID", "FAC", "ID"},
               {"LAKEA", "LAKEA.AFT", "FAC_ID", "FAC", "ID"}});
    {
        table fca(hydro / "fca", header(o.order, "Feature Class Attribute Table",
                                        {column("FCLASS", "T", "8"), column("TYPE", "T", "1"),
                                         column("DESCR", "T", "50")}));
        fca.value(0, int32_t{1}).text(1, "LANDA").text(2, "A").text(3, "Land cells").row();
        fca.value(0, int32_t{2}).text(1, "LAKEA").text(2, "A").text(3, "Lakes").row();
        table vdt(hydro / "int.vdt",
                  header(o.order, "Integer Value Description Table",
                         {column("TABLE", "T", "12"), column("ATTRIBUTE", "T", "10"),
                          column("VALUE", "S", "1"), column("DESCRIPTION", "T", "50")}));
        // These two values are the ones the lakes' HYC column takes below; a new code there needs
        // a row here.
        vdt.value(0, int32_t{1})
            .text(1, "lakea.aft")
            .text(2, "HYC")
            .value(3, int16_t{6})
            .text(4, "Non-Perennial")
            .row();
        vdt.value(0, int32_t{2})
            .text(1, "lakea.aft")
            .text(2, "HYC")
            .value(3, int16_t{8})
            .text(4, "Perennial")
            .row();
    }
    // Both feature tables stay open across all tiles, since one table covers the whole coverage.
    // Face ids start again in each tile, so a feature needs TILE_ID together with FAC_ID to name
    // its face.
    table landa(hydro / "landa.aft",
                header(o.order, "Land Area Feature Table",
                       {column("F_CODE", "T", "5"), column("TILE_ID", "S", "1"),
                        column("FAC_ID", "I", "1")}));
    table lakea(hydro / "lakea.aft",
                header(o.order, "Lake Area Feature Table",
                       {column("F_CODE", "T", "5"), column("HYC", "S", "1", "int.vdt"),
                        column("TILE_ID", "S", "1"), column("FAC_ID", "I", "1")}));
    int32_t land_id = 1, lake_id = 1;
    for (int ty = 0; ty < o.tiles; ++ty)
        for (int tx = 0; tx < o.tiles; ++tx) {
            // The cell side follows from the tile's: 20 cells make each 0.05 degrees wide.
            const grid t{o.cells, tx, ty, o.tiles, std::max(o.vertices, 2), tile / o.cells};
            const fs::path dir = hydro / numbered("r", ty) / numbered("c", tx);
            // write_tile creates its files but not the directory they go into. It closes them
            // before it returns, so the number of open tables does not grow with the tiles.
            fs::create_directories(dir);
            write_tile(dir, t, o.order);
            const auto tile_id = static_cast<int16_t>(t.tile_id(tx, ty));
            for (int j = 0; j < t.g; ++j)
                for (int i = 0; i < t.g; ++i) {
                    landa.value(0, land_id++)
                        .text(1, "DA010")
                        .value(2, tile_id)
                        .value(3, int32_t{t.cell_face(i, j)})
                        .row();
                    // The two codes alternate like a chessboard: cell (0, 0) gets 8, its
                    // neighbours (1, 0) and (0, 1) get 6.
                    const int16_t hyc = ((i + j) % 2) ? 6 : 8;
                    lakea.value(0, lake_id++).text(1, "BH080").value(2, hyc).value(3, tile_id);
                    lakea.value(4, int32_t{t.lake_face(i, j)}).row();
                }
        }
}

options parse(int argc, char **argv) {
    options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Steps the loop's own index, so the value is not taken for an option on the next turn.
        // When an option is repeated the last value holds.
        auto next = [&]() -> const char * {
            if (i + 1 >= argc) fail(a + ": needs a value");
            return argv[++i];
        };
        if (a == "--out")
            o.out = next();
        else if (a == "--tiles")
            o.tiles = std::atoi(next());
        else if (a == "--cells")
            o.cells = std::atoi(next());
        else if (a == "--vertices")
            o.vertices = std::atoi(next());
        else if (a == "--order")
            o.order = next()[0];
        else
            fail(a + ": unknown option");
    }
    // atoi gives 0 for text that is not a number, which the lower bounds turn away. Of the order
    // only the first character counts, and an empty value yields the terminating zero, which is
    // refused as well.
    if (o.out.empty() || o.tiles < 1 || o.tiles > 100 || o.cells < 1 || o.cells > 1000 ||
        o.vertices < 2 || (o.order != 'L' && o.order != 'M'))
        fail("usage: gen_coverage --out DIR [--tiles T] [--cells G] [--vertices V] [--order L|M]");
    return o;
}

}  // namespace

int main(int argc, char **argv) {
    const options o = parse(argc, argv);
    // Reaching the return means every table was closed without an error, since any failure on the
    // way exits with status 1.
    write_database(o);
    return 0;
}
