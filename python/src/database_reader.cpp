// The tree of a database as the package takes it: one dict for the
// database, its libraries, coverages and feature classes, each of the
// fields the database layer gives; texts decoded as ISO 8859-1, an item
// left out None.
#include "database_reader.h"

#include <pybind11/stl.h>

#include <memory>

#include "feature_cursor.h"
#include "text.h"

namespace py = pybind11;

namespace vpfpy {

namespace {

// A null text gives None and an empty one an empty str, so the package can tell a text left out
// from one that is blank.
py::object text_or_none(const char *text) {
    if (text == nullptr) return py::none();
    return latin1(text);
}

// The four numbers count only when the flag is set; otherwise they are not read. The order is the
// one features() takes its bbox in, so an extent from the tree can be passed back as it stands.
py::object extent_or_none(int has_extent, const vpfdb_extent &extent) {
    if (has_extent == 0) return py::none();
    return py::make_tuple(extent.xmin, extent.ymin, extent.xmax, extent.ymax);
}

// A negative count means there is none to give and becomes None; 0 is a real count and stays 0.
py::object count_or_none(int32_t count) {
    if (count < 0) return py::none();
    return py::int_(count);
}

// The view points at the parameter itself, so the str must be made before this returns. A NUL
// letter gives an empty str, not None.
py::str letter(char type) { return latin1(type != '\0' ? std::string_view(&type, 1) : ""); }

// Items keep their order, so an index into the Python list is the index into the array; features()
// relies on that for its class index c. A null array or a count of 0 or less gives an empty list.
template <typename T, typename Make>
py::list list_of(const T *items, int32_t count, Make &&make) {
    py::list list;
    for (int32_t i = 0; items != nullptr && i < count; ++i) list.append(make(items[i]));
    return list;
}

py::dict class_dict(const vpfdb_feature_class &feature_class) {
    py::dict d;
    d["name"] = text_or_none(feature_class.name);
    d["type"] = letter(feature_class.type);
    d["description"] = text_or_none(feature_class.description);
    d["feature_table"] = text_or_none(feature_class.feature_table);
    py::list primitives;
    // Goes by the count alone, so primitive_tables must hold that many pointers; a null one among
    // them becomes None and keeps its place.
    for (int32_t i = 0; i < feature_class.primitive_table_count; ++i)
        primitives.append(text_or_none(feature_class.primitive_tables[i]));
    d["primitive_tables"] = primitives;
    d["join_table"] = text_or_none(feature_class.join_table);
    d["feature_count"] = count_or_none(feature_class.feature_count);
    d["attributes"] =
        list_of(feature_class.attributes, feature_class.attribute_count,
                [](const vpfdb_attribute &attribute) {
                    return py::make_tuple(text_or_none(attribute.name), letter(attribute.type),
                                          count_or_none(attribute.count),
                                          text_or_none(attribute.description),
                                          text_or_none(attribute.value_table));
                });
    d["usable"] = feature_class.usable != 0;
    return d;
}

py::dict coverage_dict(const vpfdb_coverage &coverage) {
    py::dict d;
    d["name"] = text_or_none(coverage.name);
    d["description"] = text_or_none(coverage.description);
    d["level"] = count_or_none(coverage.level);
    d["tiled"] = coverage.tiled != 0;
    d["path"] = text_or_none(coverage.path);
    d["classes"] = list_of(coverage.classes, coverage.class_count, class_dict);
    d["usable"] = coverage.usable != 0;
    return d;
}

py::dict library_dict(const vpfdb_library &library) {
    py::dict d;
    d["name"] = text_or_none(library.name);
    d["description"] = text_or_none(library.description);
    d["extent"] = extent_or_none(library.has_extent, library.extent);
    d["coordinate_system"] = text_or_none(library.coordinate_system);
    d["path"] = text_or_none(library.path);
    d["tiles"] = list_of(library.tiles, library.tile_count, [](const vpfdb_tile &tile) {
        // A face id of 0 stands for no face and becomes None. The cast to py::object gives both
        // arms of the choice a common type.
        return py::make_tuple(tile.id, text_or_none(tile.name), text_or_none(tile.path),
                              tile.face_id != 0 ? py::object(py::int_(tile.face_id)) : py::none(),
                              extent_or_none(tile.has_extent, tile.extent));
    });
    py::list coverages;
    for (int32_t i = 0; i < library.coverage_count; ++i) {
        const vpfdb_coverage *coverage = vpfdb_coverage_at(&library, i);
        if (coverage != nullptr) coverages.append(coverage_dict(*coverage));
    }
    d["coverages"] = coverages;
    d["usable"] = library.usable != 0;
    return d;
}

}  // namespace

// A failed open is returned, not thrown: (None, status, message), against (database, 0, "") on
// success. The caller thus has the status number to choose its exception by. Until the last line
// the unique_ptr owns the reader, so an early return frees it.
py::tuple database_reader::open(const std::string &path) {
    auto reader = std::make_unique<database_reader>();
    vpfdb_status status = VPFDB_OK;
    std::string message;
    {
        // Other Python threads run while the files are read. Nothing in this block may touch a
        // Python object, which is why the message is kept as a std::string and decoded only
        // afterwards.
        const py::gil_scoped_release let_go;
        status = vpfdb_open(path.c_str(), &reader->db_);
        if (status != VPFDB_OK) {
            // A failed open may still leave an object that carries the detailed message. It is
            // copied before the close below, as the text may go with the object; with no object,
            // the general text of the status serves.
            message = reader->db_ != nullptr ? vpfdb_error_message(reader->db_)
                                             : vpfdb_status_text(status);
            vpfdb_close(reader->db_);
            // The reader's destructor calls close() as well, and would otherwise close the same
            // object twice.
            reader->db_ = nullptr;
        }
    }
    if (status != VPFDB_OK) return py::make_tuple(py::none(), int(status), latin1(message));
    // From here Python owns the reader and deletes it with its last reference.
    return py::make_tuple(py::cast(reader.release(), py::return_value_policy::take_ownership), 0,
                          py::str(""));
}

// Clearing the pointer makes is_open() false, so tree() and features() raise ValueError from then
// on, and keeps a second close or the destructor from handing over a pointer already closed.
void database_reader::close() {
    vpfdb_close(db_);
    db_ = nullptr;
}

py::object database_reader::features(int32_t l, int32_t v, int32_t c, const py::object &bbox,
                                     const std::vector<std::pair<std::string, std::string>> &where,
                                     bool decode) const {
    if (!is_open()) throw py::value_error("the database is closed");
    const vpfdb_library *library = vpfdb_library_at(db_, l);
    // The coverage is looked up only in a library that was found, so a bad l, v or c all end in
    // the same IndexError. With a class_count of 3, c may be 0 to 2.
    const vpfdb_coverage *coverage = library != nullptr ? vpfdb_coverage_at(library, v) : nullptr;
    if (coverage == nullptr || c < 0 || c >= coverage->class_count)
        throw py::index_error("no such feature class");
    // The cursor finds the class by the same three indexes in its own copy of the database; the
    // name lets it notice that the files have changed and another class now stands there.
    const std::string name = coverage->classes[c].name;
    feature_options options;
    if (!bbox.is_none()) {
        const auto box = bbox.cast<std::vector<double>>();
        // The size is checked before the four elements are read by index.
        if (box.size() != 4) throw py::value_error("bbox is (xmin, ymin, xmax, ymax)");
        options.has_bbox = true;
        options.bbox = {box[0], box[1], box[2], box[3]};
    }
    options.where = where;
    options.decode = decode;
    // If the constructor throws, the new expression frees the memory and Python gets the error
    // instead of a cursor.
    return py::cast(new feature_cursor(vpfdb_path(db_), l, v, c, name, options),
                    py::return_value_policy::take_ownership);
}

// Everything is turned into Python objects here, so the dict stays valid after close(). The GIL is
// held throughout, as each step makes such objects.
py::dict database_reader::tree() const {
    if (!is_open()) throw py::value_error("the database is closed");
    py::dict d;
    d["kind"] = int(vpfdb_kind_of(db_));
    d["path"] = text_or_none(vpfdb_path(db_));
    d["name"] = text_or_none(vpfdb_name(db_));
    d["description"] = text_or_none(vpfdb_description(db_));
    d["vpf_version"] = text_or_none(vpfdb_vpf_version(db_));
    py::list libraries;
    for (int32_t i = 0; i < vpfdb_library_count(db_); ++i) {
        const vpfdb_library *library = vpfdb_library_at(db_, i);
        if (library != nullptr) libraries.append(library_dict(*library));
    }
    d["libraries"] = libraries;
    py::list damage;
    for (int32_t i = 0; i < vpfdb_damage_count(db_); ++i) {
        const vpfdb_damage *found = vpfdb_damage_at(db_, i);
        if (found != nullptr)
            damage.append(
                py::make_tuple(text_or_none(found->path), found->row, text_or_none(found->reason)));
    }
    d["damage"] = damage;
    return d;
}

}  // namespace vpfpy
