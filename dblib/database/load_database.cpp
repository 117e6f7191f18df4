// Opening a path: which level of the tree it is, told by the tables it
// holds, then the database header and the libraries LAT names.
#include <algorithm>
#include <cerrno>
#include <string>

#include "database/class_schema.h"
#include "database/loader.h"
#include "database/names.h"
#include "database/open_tree.h"

namespace vpfdb_detail {

namespace {

bool has(const std::vector<entry> &entries, std::string_view name) {
    return find_entry(entries, name) != nullptr;
}

// Tested from the top level down, so a directory with both DHT and LHT is a database. Feature
// tables alone are enough for a coverage, even without FCS. With no match, open_tree answers
// VPFDB_NOT_VPF.
std::optional<vpfdb_kind> kind_of_directory(const std::vector<entry> &entries) {
    if (has(entries, "DHT") || has(entries, "LAT")) return VPFDB_DATABASE;
    if (has(entries, "LHT") || has(entries, "CAT")) return VPFDB_LIBRARY;
    if (has(entries, "FCS") || std::any_of(entries.begin(), entries.end(), [](const entry &item) {
            return kind_of_table(item.key) == table_kind::feature;
        }))
        return VPFDB_COVERAGE;
    return std::nullopt;
}

// The last component of the user's path, for a library or coverage that
// was opened alone and has no row naming it.
std::string last_component(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // The loop above has dropped trailing slashes, so "maps/noamer/" gives "noamer". A path of "/"
    // alone keeps its slash and gives an empty name.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The row number is kept so that a library that cannot be entered is reported against its row in
// LAT.
struct lat_row {
    int32_t row;
    std::string name;
    std::optional<vpfdb_extent> extent;
};

// The list is empty when LAT cannot be opened or has no LIBRARY_NAME; both are recorded as damage,
// and the database then has no libraries.
std::vector<lat_row> read_lat(loader &load, opened_place &root) {
    std::vector<lat_row> rows;
    opened_table lat = load.open(root, "LAT", false);
    if (!lat.handle) return rows;
    const int32_t name = lat.handle.column("LIBRARY_NAME");
    if (name < 0) {
        load.damage(lat.path, 0, "no column LIBRARY_NAME");
        return rows;
    }
    const int32_t box[4] = {lat.handle.column("XMIN"), lat.handle.column("YMIN"),
                            lat.handle.column("XMAX"), lat.handle.column("YMAX")};
    load.each_row(lat, [&](const vpfh_row *row, int32_t number) {
        lat_row item{number, text_value(row, name).value_or(""), std::nullopt};
        double value[4];
        // An extent needs its four bounds. The 0 put in for a missing one is not used, because
        // complete is then false and the extent stays unset.
        bool complete = true;
        for (int i = 0; i < 4; ++i) {
            const std::optional<double> v = real_value(row, box[i]);
            complete = complete && v.has_value();
            value[i] = v.value_or(0);
        }
        if (complete) item.extent = vpfdb_extent{value[0], value[1], value[2], value[3]};
        rows.push_back(std::move(item));
        return true;
    });
    return rows;
}

// DHT and LAT are read independently: without a header row the libraries are still loaded, and
// db.header, name, description and version are left untouched.
void read_database(loader &load, vpfdb &db, opened_place &root) {
    if (opened_table dht = load.open(root, "DHT", false); dht.handle) {
        // One row is enough for the header. The list is held by the loader's text store, not by
        // this function, so db.header may point into it.
        std::vector<vpfdb_record> &rows = load.records(dht, 1);
        if (!rows.empty()) {
            db.header = &rows.front();
            db.name = vpfdb_field_text(db.header, "DATABASE_NAME");
            db.description = vpfdb_field_text(db.header, "DATABASE_DESC");
            db.vpf_version = vpfdb_field_text(db.header, "VPF_VERSION");
        }
    }
    const std::string lat_path =
        joined(root.path, has(root.entries, "LAT") ? find_entry(root.entries, "LAT")->name : "LAT");
    for (const lat_row &row : read_lat(load, root)) {
        auto library = std::make_unique<library_node>();
        library->database = &db;
        library->name = load.texts().keep(row.name);
        library->has_extent = row.extent.has_value();
        if (row.extent) library->extent = *row.extent;
        std::string reason;
        // A library that cannot be entered still joins db.libraries with its name, extent and
        // path, so the caller can see that LAT lists it. Only load_library is skipped, and the
        // reason goes to damage.
        opened_place place = load.enter(root, row.name, reason);
        // The path from enter is empty when the name was refused or not found, and is then built
        // from the name in LAT. When the directory was found but would not open, enter has already
        // set it.
        library->path =
            load.texts().keep(place.path.empty() ? joined(root.path, row.name) : place.path);
        if (!reason.empty())
            load.damage(lat_path, row.row, "library \"" + row.name + "\": " + reason);
        else
            load_library(load, *library, place);
        db.libraries.push_back(std::move(library));
    }
}

}  // namespace

// Fails only when the path cannot be opened or its level cannot be told. Faults found further down
// go to db.damage and the status is still VPFDB_OK.
vpfdb_status open_tree(vpfdb &db, const char *path) {
    db.path = path;
    db.root = directory::open_path(db.path);
    if (!db.root.is_open()) {
        db.error = db.path + ": " + open_fault(db.root.error());
        return db.root.error() == ENOENT ? VPFDB_NOT_FOUND : VPFDB_SYSTEM_FAILED;
    }
    loader load(db);
    opened_place root;
    root.path = db.path;
    root.entries = list_entries(db.root);
    // The place gets a handle of its own, so db.root remains open after root goes out of scope.
    // Its where stays empty, which path_of reads as the path the user gave.
    root.dir = db.root.duplicate();
    const std::optional<vpfdb_kind> kind = kind_of_directory(root.entries);
    if (!kind) {
        db.error = db.path + ": no database, library or coverage (no DHT, LAT, LHT, CAT or FCS)";
        return VPFDB_NOT_VPF;
    }
    db.kind = *kind;
    if (db.kind == VPFDB_DATABASE) {
        read_database(load, db, root);
        return VPFDB_OK;
    }
    auto library = std::make_unique<library_node>();
    library->database = &db;
    // The name is null at this point, which lets read_headers take it from LHT; the path's last
    // component serves only if that gives none.
    if (db.kind == VPFDB_LIBRARY) {
        load_library(load, *library, root);
        if (library->name == nullptr) library->name = load.texts().keep(last_component(db.path));
    } else {
        // A coverage opened alone gets a library made by hand, since load_library does not run: it
        // has no tiles, shares the coverage's path, and must have its count set here. Level -1
        // stands for no known level, as no CAT row gives one.
        library->usable = 1;
        library->path = load.texts().keep(db.path);
        auto coverage = std::make_unique<coverage_node>();
        coverage->library = library.get();
        coverage->name = load.texts().keep(last_component(db.path));
        coverage->level = -1;
        coverage->path = library->path;
        load_coverage(load, *library, *coverage, root);
        library->coverages.push_back(std::move(coverage));
        library->coverage_count = 1;
    }
    db.libraries.push_back(std::move(library));
    return VPFDB_OK;
}

}  // namespace vpfdb_detail
