// Made through Python's C interface, element by element: a feature
// collection is millions of these objects, and pybind11's wrappers cost
// a reference count or two on each.
#include "json_values.h"

#include <cmath>
#include <cstring>
#include <string_view>

#include "text.h"

namespace py = pybind11;

namespace vpfpy {

namespace {

// An integer equal to its type's null value becomes None. This is one above the lowest int32_t, so
// -2147483648 itself would pass as a number.
constexpr int32_t null_int = -2147483647;
constexpr int16_t null_short = -32767;
// Bytes of one date in the data, and the step from one date to the next; no terminator is counted
// on.
constexpr size_t date_length = 20;

// A new reference, or the error Python has set thrown.
PyObject *checked(PyObject *made) {
    if (made == nullptr) throw py::error_already_set();
    return made;
}

py::object owned(PyObject *made) { return py::reinterpret_steal<py::object>(checked(made)); }

// None is counted like any other object. The callers hand the result to a list slot or a
// py::object that will give the reference back, so one must be added first.
PyObject *new_none() {
    Py_INCREF(Py_None);
    return Py_None;
}

// A null pointer or a negative count becomes 0 here, so the loops and the tests for an empty value
// need no check of their own.
int32_t elements_in(const cell &value) {
    return value.data != nullptr && value.count > 0 ? value.count : 0;
}

// Copies the bytes instead of reading through a cast pointer, so the data need not be aligned for
// T. Element 3 of an int16_t column is bytes 6 and 7.
template <typename T>
T element_at(const void *data, int32_t i) {
    T element;
    std::memcpy(&element, static_cast<const unsigned char *>(data) + size_t(i) * sizeof element,
                sizeof element);
    return element;
}

PyObject *json_number(int32_t number) {
    return number == null_int ? new_none() : checked(PyLong_FromLong(number));
}
PyObject *json_number(int16_t number) {
    return number == null_short ? new_none() : checked(PyLong_FromLong(number));
}
// The null values of floats are NaNs.
PyObject *json_number(double number) {
    // Infinities become None as well, since JSON has no number for them.
    return std::isfinite(number) ? checked(PyFloat_FromDouble(number)) : new_none();
}
PyObject *json_number(float number) { return json_number(double(number)); }

// A list untracked from the start (see untrack): a list is not tracked
// again when it is filled.
py::object leaf_list(py::ssize_t length) {
    PyObject *list = checked(PyList_New(length));
    PyObject_GC_UnTrack(list);
    return py::reinterpret_steal<py::object>(list);
}

// A column of one number gives the bare number, or None when the cell is empty. Other columns give
// a list, empty for an empty cell, in which a null element is None and keeps its place. The type T
// picks the json_number overload and with it the null value.
template <typename T>
py::object json_numbers(const cell &value, bool single) {
    const int32_t count = elements_in(value);
    if (single) return count == 0 ? py::none() : owned(json_number(element_at<T>(value.data, 0)));
    py::object list = leaf_list(count);
    for (int32_t i = 0; i < count; ++i)
        PyList_SET_ITEM(list.ptr(), i, json_number(element_at<T>(value.data, i)));
    return list;
}

// Only spaces at the end go: "AB  " becomes "AB", while tabs and leading spaces stay.
std::string_view without_trailing_blanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Texts of several characters are cut at their first NUL; one character
// stands alone, without a terminator.
py::object json_text(const cell &value, int32_t count) {
    const char *text = static_cast<const char *>(value.data);
    // The search for the NUL is bounded by the cell's count, so a text that fills its cell needs
    // no terminator: "ab", NUL, "xy" in 5 characters gives "ab".
    const size_t length =
        text != nullptr && value.count > 0 ? strnlen(text, size_t(value.count)) : 0;
    const std::string_view trimmed = without_trailing_blanks({text, length});
    // In a column of fixed width a blank text is null and becomes None. A negative column count
    // keeps it as an empty str.
    if (count >= 0 && trimmed.empty()) return py::none();
    return latin1(trimmed);
}

// Reads exactly date_length characters from the pointer, so the caller must have that many. A date
// of nothing but spaces is None.
PyObject *json_date(const char *date) {
    const std::string_view trimmed = without_trailing_blanks({date, date_length});
    return trimmed.empty() ? new_none() : latin1(trimmed).release().ptr();
}

py::object json_dates(const cell &value, bool single) {
    const auto *dates = static_cast<const char *>(value.data);
    const int32_t count = elements_in(value);
    if (single)
        return count == 0 ? py::none() : py::reinterpret_steal<py::object>(json_date(dates));
    py::object list = leaf_list(count);
    for (int32_t i = 0; i < count; ++i)
        PyList_SET_ITEM(list.ptr(), i, json_date(dates + size_t(i) * date_length));
    return list;
}

// True for the position types with a z member, so that one template serves both kinds and code
// that names p.z is not compiled for the others.
template <typename Position>
constexpr bool has_z = requires(Position p) {
    p.z;
};

// One NaN or infinity among the coordinates, z included, rules out the whole position.
template <typename Position>
bool is_drawable(const Position &p) {
    bool finite = std::isfinite(p.x) && std::isfinite(p.y);
    if constexpr (has_z<Position>) finite = finite && std::isfinite(p.z);
    return finite;
}

// A coordinate that is not finite becomes None in its place, so the list has its 2 or 3 elements
// whatever the values.
template <typename Position>
PyObject *json_position(const Position &p) {
    py::object list = leaf_list(has_z<Position> ? 3 : 2);
    PyList_SET_ITEM(list.ptr(), 0, json_number(p.x));
    PyList_SET_ITEM(list.ptr(), 1, json_number(p.y));
    if constexpr (has_z<Position>) PyList_SET_ITEM(list.ptr(), 2, json_number(p.z));
    return list.release().ptr();
}

// Calls with(positions, count) with the value's positions as the type
// letter has them.
template <typename With>
auto with_positions(char type, const cell &value, With &&with) {
    // The data is read through a cast pointer, so it must be aligned for the position type. Any
    // letter but 'C', 'Z' and 'B' is read as vpfh_coord3d; callers must let only coordinate types
    // through.
    const int32_t count = elements_in(value);
    switch (type) {
        case 'C': return with(static_cast<const vpfh_coord2f *>(value.data), count);
        case 'Z': return with(static_cast<const vpfh_coord3f *>(value.data), count);
        case 'B': return with(static_cast<const vpfh_coord2d *>(value.data), count);
        default: return with(static_cast<const vpfh_coord3d *>(value.data), count);
    }
}

// A column of one coordinate shows its first position.
py::object json_positions(const cell &value, column_shape column) {
    return with_positions(column.type, value, [&](const auto *positions, int32_t count) {
        // Wrapped in py::object because the returns of this lambda must all have the same type.
        if (count == 0) return py::object(py::none());
        if (column.single()) return py::reinterpret_steal<py::object>(json_position(positions[0]));
        py::object list = leaf_list(count);
        for (int32_t i = 0; i < count; ++i)
            PyList_SET_ITEM(list.ptr(), i, json_position(positions[i]));
        return list;
    });
}

// The width code of an id: 0 when the triplet does not hold it.
unsigned id_code(const vpfh_key &key, int shift) {
    // Each id has two bits, the row's at 6, the tile's at 4 and the external one's at 2. A byte of
    // 0x58, in bits 01 01 10 00, gives 1, 1 and 2.
    return (unsigned(key.width_codes) >> shift) & 3u;
}

// An id the triplet lacks is left out of the dict, not set to None; a key with all three codes 0
// becomes an empty dict.
void set_id(PyObject *dict, const py::str &name, unsigned code, int32_t id) {
    if (code == 0) return;
    const py::object number = owned(PyLong_FromLong(id));
    if (PyDict_SetItem(dict, name.ptr(), number.ptr()) != 0) throw py::error_already_set();
}

PyObject *json_key(const vpfh_key &key, const json_names &names) {
    py::object dict = owned(PyDict_New());
    set_id(dict.ptr(), names.row, id_code(key, 6), key.row_id);
    set_id(dict.ptr(), names.tile, id_code(key, 4), key.tile_id);
    set_id(dict.ptr(), names.external, id_code(key, 2), key.external_id);
    return dict.release().ptr();
}

py::object json_keys(const cell &value, bool single, const json_names &names) {
    const int32_t count = elements_in(value);
    if (single)
        return count == 0 ? py::none()
                          : py::reinterpret_steal<py::object>(
                                json_key(element_at<vpfh_key>(value.data, 0), names));
    py::object list = leaf_list(count);
    for (int32_t i = 0; i < count; ++i)
        PyList_SET_ITEM(list.ptr(), i, json_key(element_at<vpfh_key>(value.data, i), names));
    return list;
}

void set_item(const py::object &dict, const py::str &name, const py::object &value) {
    if (PyDict_SetItem(dict.ptr(), name.ptr(), value.ptr()) != 0) throw py::error_already_set();
}

template <typename Position>
py::object drawable_geometry(const Position *positions, int32_t count, const json_names &names) {
    // Counted first, because the count decides between a point and a line and gives the list its
    // exact length. Of three positions with a NaN in the middle one, two are left and make a
    // LineString from the first to the third.
    int32_t drawable = 0;
    for (int32_t i = 0; i < count; ++i) drawable += is_drawable(positions[i]) ? 1 : 0;
    if (drawable == 0) return py::none();
    py::object coordinates;
    if (drawable == 1) {
        // Needs no bound on i: exactly one position is drawable, and the loop ends once it is
        // found.
        for (int32_t i = 0; coordinates.ptr() == nullptr; ++i)
            if (is_drawable(positions[i]))
                coordinates = py::reinterpret_steal<py::object>(json_position(positions[i]));
    } else {
        coordinates = leaf_list(drawable);
        // at moves on only for the positions kept, so the list is filled without gaps and ends at
        // its full length.
        for (int32_t i = 0, at = 0; i < count; ++i)
            if (is_drawable(positions[i]))
                PyList_SET_ITEM(coordinates.ptr(), at++, json_position(positions[i]));
    }
    py::object geometry = owned(PyDict_New());
    set_item(geometry, names.type, drawable == 1 ? names.point : names.line_string);
    set_item(geometry, names.coordinates, coordinates);
    untrack(geometry);
    return geometry;
}

}  // namespace

// The keys and type names are made once and shared by the dicts built with them. Making them needs
// the GIL.
json_names::json_names()
    : type("type"),
      feature("Feature"),
      id("id"),
      geometry("geometry"),
      properties("properties"),
      coordinates("coordinates"),
      point("Point"),
      line_string("LineString"),
      row("row"),
      tile("tile"),
      external("external") {}

// Texts get the column's count itself, since its sign decides what a blank text becomes; the other
// types need only know whether the column holds a single element. A type not listed gives None.
py::object json_value(const cell &value, column_shape column, const json_names &names) {
    switch (column.type) {
        case 'T': return json_text(value, column.count);
        case 'I': return json_numbers<int32_t>(value, column.single());
        case 'S': return json_numbers<int16_t>(value, column.single());
        case 'F': return json_numbers<float>(value, column.single());
        case 'R': return json_numbers<double>(value, column.single());
        case 'D': return json_dates(value, column.single());
        case 'C':
        case 'Z':
        case 'B':
        case 'Y': return json_positions(value, column);
        case 'K': return json_keys(value, column.single(), names);
        default: return py::none();
    }
}

py::object json_geometry(const cell &value, char type, const json_names &names) {
    // Keeps other types from with_positions, whose default would read their data as coordinates.
    if (!is_coordinate_type(type)) return py::none();
    return with_positions(type, value, [&](const auto *positions, int32_t count) {
        return drawable_geometry(positions, count, names);
    });
}

}  // namespace vpfpy
