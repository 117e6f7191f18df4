// A library: its header, geographic reference, data quality and lineage,
// its tiles when TILEREF names them, and its coverages from CAT.
#include <string>

#include "database/loader.h"
#include "database/names.h"

namespace vpfdb_detail {

namespace {

// GEO/DEC/WGE (geographic, decimal degrees, WGS 84) is EPSG:4326; any other
// reference is given by its codes.
std::string coordinate_system(const vpfdb_record &grt) {
    // A field that is absent reads as empty, so it fails the comparisons below and shows as "-" in
    // the codes.
    const auto field = [&](const char *name) {
        const char *text = vpfdb_field_text(&grt, name);
        return text != nullptr ? name_key(text) : std::string();
    };
    const std::string type = field("DATA_TYPE"), units = field("UNITS"),
                      datum = field("GEO_DATUM_CODE");
    // The ellipsoid is not compared, so a different one does not change this answer.
    if (type == "GEO" && units == "DEC" && datum == "WGE") return "EPSG:4326";
    std::string codes;
    // The four codes keep their places because an empty one is written as "-": UTM, M, no
    // ellipsoid and WGE give "UTM/M/-/WGE".
    for (const std::string &code : {type, units, field("ELLIPSOID"), datum})
        codes += (codes.empty() ? "" : "/") + (code.empty() ? std::string("-") : code);
    return codes;
}

// LHT and GRT are opened as required, so their absence is damage; DQT and LINEAGE.DOC may be
// absent without a report. Each table is read on its own, and a missing one leaves its fields
// unset.
void read_headers(loader &load, library_node &library, opened_place &at) {
    arena &texts = load.texts();
    if (opened_table lht = load.open(at, "LHT", false); lht.handle) {
        std::vector<vpfdb_record> &rows = load.records(lht, 1);
        if (!rows.empty()) {
            library.header = &rows.front();
            // A name already given by the database's LAT row is kept. The one in LHT counts only
            // for a library opened alone.
            if (library.name == nullptr)
                library.name = texts.keep(vpfdb_field_text(library.header, "LIBRARY_NAME"));
            if (const char *text = vpfdb_field_text(library.header, "DESCRIPTION"))
                library.description = text;
        }
    }
    if (opened_table grt = load.open(at, "GRT", false); grt.handle) {
        std::vector<vpfdb_record> &rows = load.records(grt, 1);
        if (!rows.empty()) {
            library.reference = &rows.front();
            library.coordinate_system = texts.keep(coordinate_system(rows.front()));
        }
    }
    if (opened_table dqt = load.open(at, "DQT", true); dqt.handle) {
        // Reads as many rows as there are. The pointer outlives this function because records
        // keeps the list in the loader's text store.
        std::vector<vpfdb_record> &rows = load.records(dqt, INT32_MAX);
        library.quality = rows.data();
        library.quality_count = int32_t(rows.size());
    }
    if (opened_table lineage = load.open(at, "LINEAGE.DOC", true); lineage.handle)
        library.lineage = texts.keep(load.narrative_text(lineage));
}

struct cat_row {
    int32_t row;
    std::string name;
    std::optional<std::string> description;
    std::optional<int32_t> level;
};

// The rows are gathered first and the coverages loaded afterwards, so load_library can read the
// tiles in between. Only COVERAGE_NAME is required of the columns.
std::vector<cat_row> read_cat(loader &load, opened_place &at) {
    std::vector<cat_row> rows;
    opened_table cat = load.open(at, "CAT", false);
    if (!cat.handle) return rows;
    const int32_t name = cat.handle.column("COVERAGE_NAME");
    const int32_t description = cat.handle.column("DESCRIPTION");
    const int32_t level = cat.handle.column("LEVEL");
    if (name < 0) {
        load.damage(cat.path, 0, "no column COVERAGE_NAME");
        return rows;
    }
    load.each_row(cat, [&](const vpfh_row *row, int32_t number) {
        rows.push_back({number, text_value(row, name).value_or(""), text_value(row, description),
                        int_value(row, level)});
        return true;
    });
    return rows;
}

// The coverage is added to the library whether or not its directory can be entered, so
// coverage_count agrees with the rows read from CAT.
void add_coverage(loader &load, library_node &library, opened_place &at, const cat_row &row,
                  const std::string &cat_path) {
    auto coverage = std::make_unique<coverage_node>();
    coverage->library = &library;
    coverage->name = load.texts().keep(row.name);
    coverage->description = load.texts().keep(row.description);
    // A null level becomes -1 without a report. A stored level outside 0 to 3, such as 5, becomes
    // -1 too but is recorded as damage.
    coverage->level = row.level.value_or(-1);
    if (row.level && (*row.level < 0 || *row.level > 3)) {
        load.damage(
            cat_path, row.row,
            "coverage " + row.name + ": level " + std::to_string(*row.level) + " is not 0 to 3");
        coverage->level = -1;
    }
    std::string reason;
    opened_place place = load.enter(at, row.name, reason);
    // The path from enter is empty for a refused or unknown name, so one is made from the CAT row
    // for the caller to show.
    coverage->path = load.texts().keep(place.path.empty() ? joined(at.path, row.name) : place.path);
    if (!reason.empty()) {
        load.damage(cat_path, row.row, "coverage \"" + row.name + "\": " + reason);
    } else {
        // Holds the directory names from the root down, from which path_of can rebuild the path.
        coverage->where = place.where;
        load_coverage(load, library, *coverage, place);
    }
    library.coverages.push_back(std::move(coverage));
}

}  // namespace

// Serves both a library named by LAT and one opened alone. The place must already be open and
// listed, since the tables are looked up in its entries.
void load_library(loader &load, library_node &library, opened_place &at) {
    library.usable = 1;
    library.where = at.where;
    library.path = load.texts().keep(at.path);
    read_headers(load, library, at);
    const std::vector<cat_row> rows = read_cat(load, at);
    // The tiles first: every other coverage's tile directories are theirs.
    // TILEREF is found by its name, whether CAT lists it or not.
    std::string reason;
    // The reason is tested but not reported, as a library without TILEREF is simply untiled:
    // tile_list stays empty and check_tiles returns at once.
    opened_place tileref = load.enter(at, "TILEREF", reason);
    if (reason.empty()) load_tiles(load, library, tileref);
    const std::string cat_path = joined(at.path, find_entry(at.entries, "CAT") != nullptr
                                                     ? find_entry(at.entries, "CAT")->name
                                                     : "CAT");
    for (const cat_row &row : rows) add_coverage(load, library, at, row, cat_path);
    // Set after the tiles are read, when tile_list has stopped growing and its elements stay in
    // place.
    library.tiles = library.tile_list.data();
    library.tile_count = int32_t(library.tile_list.size());
    library.coverage_count = int32_t(library.coverages.size());
}

}  // namespace vpfdb_detail
