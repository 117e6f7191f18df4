/*
 * Walks the features of one class and hands them to Python in batches, over a database object that
 * the cursor opens and closes itself. The constructor finds the class, starts the layer's cursor
 * and settles once which columns become properties. After that, next() fetches one feature at a
 * time with the GIL released, takes it again to build the tuple, and closes everything when the
 * walk ends. A mutex keeps next() and close() of different threads apart, and a thread never waits
 * for it while holding the GIL.
 */
#include "feature_cursor.h"

#include <cstring>
#include <vector>

#include "text.h"

namespace py = pybind11;

namespace vpfpy {

namespace {

// For calls that return a new reference: it is taken over without another increment, and a null
// becomes the exception Python has already set.
py::object owned(PyObject *made) {
    if (made == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(made);
}

// A list the collector leaves alone from the start (see untrack).
py::object new_list(py::ssize_t length) {
    py::object list = owned(PyList_New(length));
    untrack(list);
    return list;
}

// PyList_SET_ITEM takes over the reference it is given, hence the release(). If an element fails,
// the list is freed with its remaining slots still null, which Python allows.
py::object position(const double *at, int32_t dimensions) {
    py::object list = new_list(dimensions);
    for (int32_t d = 0; d < dimensions; ++d)
        PyList_SET_ITEM(list.ptr(), d, owned(PyFloat_FromDouble(at[d])).release().ptr());
    return list;
}

// Positions lie one after another in a flat array: with 3 dimensions, position 2 starts at double
// 6. The product is formed in size_t so that a large count cannot overflow 32 bits.
py::object positions(const double *at, int32_t count, int32_t dimensions) {
    py::object list = new_list(count);
    for (int32_t i = 0; i < count; ++i)
        PyList_SET_ITEM(list.ptr(), i,
                        position(at + size_t(i) * size_t(dimensions), dimensions).release().ptr());
    return list;
}

// The runs from first on, count of them, each a list of positions.
py::object runs(const vpf_geometry &g, int32_t first, int32_t count, const double *&at) {
    py::object list = new_list(count);
    for (int32_t r = 0; r < count; ++r) {
        const int32_t size = g.run_sizes[first + r];
        PyList_SET_ITEM(list.ptr(), r, positions(at, size, g.dimensions).release().ptr());
        // Moves the caller's own pointer, so that a following call goes on where this one stopped.
        // Runs of 4 and 5 positions in 2 dimensions move it by 8 and then by 10 doubles.
        at += size_t(size) * size_t(g.dimensions);
    }
    return list;
}

// A null name makes geometry_object give None. A type added here needs its case in coordinates_of
// too, where the default builds a MultiPolygon.
const char *geometry_type_name(vpf_geometry_type type) {
    switch (type) {
        case VPF_GEOMETRY_POINT: return "Point";
        case VPF_GEOMETRY_LINESTRING: return "LineString";
        case VPF_GEOMETRY_POLYGON: return "Polygon";
        case VPF_GEOMETRY_MULTIPOINT: return "MultiPoint";
        case VPF_GEOMETRY_MULTILINESTRING: return "MultiLineString";
        case VPF_GEOMETRY_MULTIPOLYGON: return "MultiPolygon";
        default: return nullptr;
    }
}

py::object coordinates_of(const vpf_geometry &g) {
    const double *at = g.coords;
    switch (g.type) {
        case VPF_GEOMETRY_POINT: return position(at, g.dimensions);
        case VPF_GEOMETRY_LINESTRING:
        case VPF_GEOMETRY_MULTIPOINT: return positions(at, g.position_count, g.dimensions);
        case VPF_GEOMETRY_MULTILINESTRING:
        case VPF_GEOMETRY_POLYGON: return runs(g, 0, g.run_count, at);
        default: {
            py::object polygons = new_list(g.polygon_count);
            // Index of the polygon's first run in run_sizes, counted on across polygons. With
            // polygon_rings of 2 and 1, the first polygon takes runs 0 and 1 and the second takes
            // run 2, while at moves through the coordinates in step.
            int32_t first = 0;
            for (int32_t p = 0; p < g.polygon_count; ++p) {
                PyList_SET_ITEM(polygons.ptr(), p,
                                runs(g, first, g.polygon_rings[p], at).release().ptr());
                first += g.polygon_rings[p];
            }
            return polygons;
        }
    }
}

// The GeoJSON-like geometry of an assembled feature; None for none.
py::object geometry_object(const vpf_geometry &g, const json_names &names) {
    const char *type = geometry_type_name(g.type);
    // Must come before coordinates_of, which reads the first position of a point without looking
    // at the count.
    if (type == nullptr || g.position_count <= 0 || g.coords == nullptr) return py::none();
    py::dict geometry;
    geometry[names.type] = py::str(type);
    geometry[names.coordinates] = coordinates_of(g);
    // Done once the dict is filled, since putting a list into a dict can make the collector track
    // it again.
    untrack(geometry);
    return geometry;
}

}  // namespace

database_lock::database_lock(std::mutex &mutex) : mutex_(mutex) {
    // The free lock is the usual case and costs no switch of the GIL. When it is taken, the holder
    // may be in next() and need the GIL to go on, so waiting with the GIL held would block both
    // threads for good.
    if (mutex_.try_lock()) return;
    const py::gil_scoped_release let_go;
    mutex_.lock();
}

feature_cursor::feature_cursor(const std::string &path, int32_t l, int32_t v, int32_t c,
                               const std::string &class_name, const feature_options &options)
    : decode_(options.decode) {
    // The destructor does not run for an object whose constructor throws, so what open() got hold
    // of is closed here.
    try {
        open(path, l, v, c, class_name, options);
    } catch (...) {
        close();
        throw;
    }
}

// Everything without the GIL; the errors thrown once it is held again.
void feature_cursor::open(const std::string &path, int32_t l, int32_t v, int32_t c,
                          const std::string &class_name, const feature_options &options) {
    // The conditions point into the strings of options.where, and the selection into this vector;
    // both must stay unchanged until vpfdb_features_open has returned.
    std::vector<vpfdb_condition> conditions;
    for (const auto &[name, value] : options.where)
        conditions.push_back({name.c_str(), value.c_str()});
    vpfdb_selection selection{};
    selection.has_bbox = options.has_bbox ? 1 : 0;
    selection.bbox = options.bbox;
    selection.conditions = conditions.data();
    selection.condition_count = int32_t(conditions.size());
    vpfdb_status status = VPFDB_OK;
    std::string message;
    {
        const py::gil_scoped_release let_go;
        status = vpfdb_open(path.c_str(), &db_);
        const vpfdb_library *library = status == VPFDB_OK ? vpfdb_library_at(db_, l) : nullptr;
        const vpfdb_coverage *coverage =
            library != nullptr ? vpfdb_coverage_at(library, v) : nullptr;
        // The class must be in range and still bear the name it had in the caller's tree. class_
        // points into the tree of db_ and is good only while that is open.
        if (coverage != nullptr && c >= 0 && c < coverage->class_count &&
            class_name == coverage->classes[c].name)
            class_ = &coverage->classes[c];
        if (status != VPFDB_OK) {
            message = db_ != nullptr ? vpfdb_error_message(db_) : vpfdb_status_text(status);
        } else if (class_ == nullptr) {
            status = VPFDB_NOT_FOUND;
            message = path + ": feature class " + class_name + " is no longer there";
        } else {
            status = vpfdb_features_open(db_, class_, &selection, &cursor_);
            if (status != VPFDB_OK) message = vpfdb_error_message(db_);
        }
    }
    // A refused argument becomes ValueError, any other failure RuntimeError, the class that is no
    // longer there included.
    if (status == VPFDB_BAD_ARGUMENT) throw py::value_error(message);
    if (status != VPFDB_OK) throw std::runtime_error(message);
    vpfh_table *table = vpfdb_features_table(cursor_);
    for (int32_t column = 0; column < vpfh_column_count(table); ++column) {
        vpfh_column_info info{};
        if (vpfh_column(table, column, &info) != VPFH_OK) continue;
        // The name is matched exactly, so "id" would stay a property. The feature's id is already
        // the first item of its tuple.
        if (std::strcmp(info.name, "ID") == 0 || !is_json_type(info.type)) continue;
        const bool coded = info.value_table != nullptr && info.value_table[0] != '\0';
        // The name is kept twice: as a Python str, made once and used as the key in every
        // feature's dict, and as a C++ string for the lookups in decoded().
        attributes_.push_back(
            {column, {info.type, info.count}, latin1(info.name), info.name, coded});
    }
}

void feature_cursor::close() {
    // Waits for a next() running in another thread. The cursor is closed before the database it
    // was opened on, and the cleared pointers make a repeated close harmless.
    const database_lock locked(lock_);
    vpfdb_features_close(cursor_);
    cursor_ = nullptr;
    vpfdb_close(db_);
    db_ = nullptr;
}

void feature_cursor::take_damage(py::list &damage, size_t before) {
    // damage_seen_ lasts from batch to batch, so each item is handed over once. As next() calls
    // this before it appends the feature just fetched, damage met on the way to a batch's third
    // feature gets 2 as its before.
    for (; damage_seen_ < vpfdb_features_damage_count(cursor_); ++damage_seen_) {
        const vpfdb_feature_damage *d = vpfdb_features_damage_at(cursor_, damage_seen_);
        if (d != nullptr) damage.append(py::make_tuple(before, d->id, latin1(d->reason)));
    }
}

py::object feature_cursor::property(const vpfh_row *row, const attribute &a) const {
    const int32_t count = vpfh_count(row, a.column);
    const void *data = vpfh_elements(row, a.column);
    return json_value({count > 0 ? count : 0, data}, a.shape, names_);
}

// A coded value replaced by its description, where the value description
// tables give one; else as it is.
py::object feature_cursor::decoded(const vpfh_row *row, const attribute &a) const {
    const char *table = class_->feature_table;
    const vpfdb_coverage *coverage = class_->coverage;
    // A null number is not looked up but goes on to property(), as does a column of several
    // numbers. Shorts are widened, since the lookup takes an int32_t.
    if (a.shape.single() && (a.shape.type == 'I' || a.shape.type == 'S') &&
        vpfh_is_null(row, a.column, 0) == 0) {
        const int32_t value = a.shape.type == 'I' ? vpfh_ints(row, a.column)[0]
                                                  : int32_t(vpfh_shorts(row, a.column)[0]);
        if (const char *text = vpfdb_decode_int(coverage, table, a.column_name.c_str(), value))
            return latin1(text);
    } else if (a.shape.type == 'T') {
        int32_t length = 0;
        const char *value = vpfh_text(row, a.column, &length);
        if (value != nullptr) {
            // The text comes with a length, and the temporary string adds the NUL that a C string
            // needs.
            if (const char *text = vpfdb_decode_text(coverage, table, a.column_name.c_str(),
                                                     std::string(value, size_t(length)).c_str()))
                return latin1(text);
        }
    }
    return property(row, a);
}

py::object feature_cursor::feature_object(const vpfdb_feature &feature) {
    py::object properties = owned(PyDict_New());
    for (const attribute &a : attributes_) {
        const py::object value =
            decode_ && a.coded ? decoded(feature.attributes, a) : property(feature.attributes, a);
        // The dict takes references of its own. Should two columns share a name, the later one's
        // value stays.
        if (PyDict_SetItem(properties.ptr(), a.name.ptr(), value.ptr()) != 0)
            throw py::error_already_set();
    }
    untrack(properties);
    const py::object text = feature.text != nullptr
                                ? py::object(latin1({feature.text, size_t(feature.text_length)}))
                                : py::object(py::none());
    return py::make_tuple(feature.id, feature.tile_id, properties,
                          geometry_object(feature.geometry, names_), text);
}

py::tuple feature_cursor::next(int32_t limit) {
    py::list features;
    py::list damage;
    // After the end or a close the answer is two empty lists and True, not an error. A limit of 0
    // or less on an open cursor gives an empty batch that is not over.
    bool over = cursor_ == nullptr;
    if (!over) {
        const database_lock locked(lock_);
        for (int32_t i = 0; i < limit; ++i) {
            const vpfdb_feature *feature = nullptr;
            vpfdb_status status = VPFDB_OK;
            {
                // Only the fetch runs without the GIL, while the database lock stays held; the GIL
                // is back before any list is touched.
                const py::gil_scoped_release let_go;
                status = vpfdb_features_next(cursor_, &feature);
            }
            if (status != VPFDB_OK) throw std::bad_alloc();
            // Comes before the test for the end, so that damage met after the last feature is
            // still reported before the close.
            take_damage(damage, py::len(features));
            if (feature == nullptr) {
                over = true;
                break;
            }
            features.append(feature_object(*feature));
        }
    }
    // Stands outside the block above because close() takes the same mutex, which a thread cannot
    // lock twice.
    if (over) close();
    return py::make_tuple(features, damage, over);
}

}  // namespace vpfpy
