// The conversion of each type letter: numbers and nulls, texts, dates,
// coordinates, key triplets.
#include "values.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "numpy_arrays.h"
#include "package_types.h"
#include "text.h"
#include "vpftypes.h"

namespace py = pybind11;

namespace vpfpy {

namespace {

constexpr int32_t null_int = VPF_NULL_INT;
constexpr int16_t null_short = VPF_NULL_SHORT;
// Both the length of one stored date and the step from one date to the next.
constexpr size_t date_length = 20;

// Texts of several characters are cut at their first NUL; one character
// stands alone, without a terminator.  A text of a fixed count that holds
// only blanks is null, as in tabdump's JSON; one of a variable count is
// empty.
py::object text_object(const cell &value, column_shape column, bool raw_text) {
    const char *text = static_cast<const char *>(value.data);
    // The count bounds the search, so a text that fills its elements without a NUL is not read
    // past its end. With a count of 5, the characters a, b, NUL, c, d give length 2; no data or a
    // count of 0 gives 0.
    size_t length = text != nullptr && value.count > 0 ? strnlen(text, size_t(value.count)) : 0;
    // Returned before the blanks are trimmed and before the null test, so a raw text is never
    // None: one without data is empty bytes.
    if (raw_text) return py::bytes(text != nullptr ? text : "", length);
    while (length > 0 && text[length - 1] == ' ') --length;
    // A negative column count marks a variable column. In a fixed column a text without data, or
    // one that starts with a NUL, has length 0 as well and so becomes None like the blanks.
    if (length == 0 && column.count >= 0) return py::none();
    return latin1(std::string_view(text != nullptr ? text : "", length));
}

// Trailing blanks removed; all blanks is null.
py::object date_object(const char *date) {
    // Starts from the full 20 bytes and looks for no terminator: 8 digits followed by 12 blanks
    // end at length 8.
    size_t length = date_length;
    while (length > 0 && date[length - 1] == ' ') --length;
    if (length == 0) return py::none();
    return latin1(std::string_view(date, length));
}

// Dates lie 20 bytes apart in a row, whatever room the block has.
py::object dates_object(const cell &value, bool single) {
    const char *dates = static_cast<const char *>(value.data);
    if (single) return dates != nullptr ? date_object(dates) : py::none();
    py::list list;
    // The third date starts at byte 40. A value without data gives an empty list, whatever its
    // count.
    for (int32_t i = 0; dates != nullptr && i < value.count; ++i)
        list.append(date_object(dates + size_t(i) * date_length));
    return list;
}

// T must have the size of the array's element type, since the bytes are copied unconverted. The
// copy leaves the array independent of the row's memory. Null floats and doubles stay in it as
// their NaN.
template <typename T>
py::object number_array(const cell &value, arrays::element type) {
    const int32_t count = value.data != nullptr && value.count > 0 ? value.count : 0;
    py::object array = arrays::empty(type, count);
    if (count > 0) std::memcpy(arrays::data(array), value.data, size_t(count) * sizeof(T));
    return array;
}

// Integers have no NaN: their arrays are masked where null, as whole
// columns are.
template <typename T>
py::object masked_array(const cell &value, arrays::element type, T null) {
    // Looked up at the first call and kept. The released reference is never given back, so no
    // destructor touches Python when the process ends. If the import throws, the next call tries
    // again.
    static const py::handle masked =
        py::object(py::module_::import("numpy.ma").attr("MaskedArray")).release();
    py::object array = number_array<T>(value, type);
    const auto count = py::ssize_t(py::len(array));
    py::object mask = arrays::empty(arrays::element::boolean, count);
    const T *numbers = static_cast<const T *>(arrays::data(array));
    auto *nulls = static_cast<unsigned char *>(arrays::data(mask));
    // One mask byte per element, 1 where the number is null: 7, null, 9 gives 0, 1, 0.
    for (py::ssize_t i = 0; i < count; ++i) nulls[i] = numbers[i] == null ? 1 : 0;
    return masked(array, py::arg("mask") = mask);
}

// The caller must have checked that there is data. Copying the bytes asks no alignment of the
// row's memory.
template <typename T>
T first_element(const cell &value) {
    T element;
    std::memcpy(&element, value.data, sizeof element);
    return element;
}

py::object integer_object(int64_t number, bool is_null) {
    return is_null ? py::none() : py::reinterpret_steal<py::object>(PyLong_FromLongLong(number));
}

py::object number_object(const cell &value, column_shape column) {
    // The header's count decides, not this row's: a variable column that holds one number here
    // still gives an array of length 1.
    if (!column.single()) {
        switch (column.type) {
            case 'I': return masked_array<int32_t>(value, arrays::element::int32, null_int);
            case 'S': return masked_array<int16_t>(value, arrays::element::int16, null_short);
            case 'F': return number_array<float>(value, arrays::element::float32);
            default: return number_array<double>(value, arrays::element::float64);
        }
    }
    if (value.data == nullptr) return py::none();
    switch (column.type) {
        case 'I': {
            const auto number = first_element<int32_t>(value);
            return integer_object(number, number == null_int);
        }
        case 'S': {
            const auto number = first_element<int16_t>(value);
            return integer_object(number, number == null_short);
        }
        case 'F': {
            const auto number = first_element<float>(value);
            // Compared as bits because a NaN is unequal to everything, itself included. A NaN with
            // other bits is an ordinary value and comes out as a float.
            if (std::bit_cast<uint32_t>(number) == VPF_NULL_FLOAT_BITS) return py::none();
            return py::float_(double(number));
        }
        default: {
            const auto number = first_element<double>(value);
            if (std::bit_cast<uint64_t>(number) == VPF_NULL_DOUBLE_BITS) return py::none();
            return py::float_(number);
        }
    }
}

template <typename T>
py::object coordinate_tuple(const void *data, int dimensions) {
    // Room for the widest point; dimensions must not exceed 3.
    T components[3] = {};
    std::memcpy(components, data, sizeof(T) * size_t(dimensions));
    py::tuple point(dimensions);
    for (int i = 0; i < dimensions; ++i) point[size_t(i)] = py::float_(double(components[i]));
    return point;
}

py::object coordinates_object(const cell &value, column_shape column) {
    const int dimensions = coordinate_dimensions(column.type);
    // Tested before the missing data, so that an empty variable value becomes an array of no rows
    // rather than None.
    if (!column.single()) return coordinate_array(value.data, value.count, column.type);
    if (value.data == nullptr) return py::none();
    return coordinates_in_doubles(column.type) ? coordinate_tuple<double>(value.data, dimensions)
                                               : coordinate_tuple<float>(value.data, dimensions);
}

py::object keys_object(const cell &value, bool single) {
    const auto *keys = static_cast<const unsigned char *>(value.data);
    // Triplets lie sizeof key apart in memory, however few bytes each takes in the file. Each is
    // copied out before its fields are read; callers check keys for null first.
    auto key_at = [keys](int32_t i) {
        vpfh_key key;
        std::memcpy(&key, keys + size_t(i) * sizeof key, sizeof key);
        return key_object(key);
    };
    if (single) return keys != nullptr ? key_at(0) : py::none();
    py::list list;
    for (int32_t i = 0; keys != nullptr && i < value.count; ++i) list.append(key_at(i));
    return list;
}

// An id's 2-bit width code is 0 when the triplet does not hold it.
py::object id_object(unsigned width_codes, int shift, int32_t id) {
    // The code decides, not the number: an id of 0 with a nonzero code is the integer 0.
    if (((width_codes >> shift) & 3u) == 0) return py::none();
    return py::reinterpret_steal<py::object>(PyLong_FromLong(id));
}

}  // namespace

py::object key_object(const vpfh_key &key) {
    const unsigned codes = key.width_codes;
    // The codes sit in the byte from the top down, and the lowest two bits are not looked at. 0xE4
    // is 3, 2, 1, 0, so all three ids are present; 0xC0 is 3, 0, 0, 0, which gives the row id,
    // None, None.
    py::tuple ids =
        py::make_tuple(id_object(codes, 6, key.row_id), id_object(codes, 4, key.tile_id),
                       id_object(codes, 2, key.external_id));
    // Until the package's type is set, a plain tuple with the ids in the same order stands in.
    if (!types().key) return ids;
    // What the named tuple's own __new__ does, without the call through
    // Python.
    const py::tuple arguments = py::make_tuple(ids);
    // The type must derive from tuple, as tuple's own constructor fills the new object. That
    // constructor takes a single iterable, hence the ids wrapped in a tuple of one.
    auto *type = reinterpret_cast<PyTypeObject *>(types().key.ptr());
    PyObject *key_tuple = PyTuple_Type.tp_new(type, arguments.ptr(), nullptr);
    if (key_tuple == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(key_tuple);
}

py::object coordinate_array(const void *data, int32_t count, char type) {
    // Elements that are counted but have no data give None; a count of 0 goes on to an array of no
    // rows that still has its 2 or 3 columns.
    if (data == nullptr && count > 0) return py::none();
    const py::ssize_t rows = count > 0 ? count : 0;
    const py::ssize_t dimensions = coordinate_dimensions(type);
    const bool doubles = coordinates_in_doubles(type);
    py::object array = arrays::empty(doubles ? arrays::element::float64 : arrays::element::float32,
                                     rows, dimensions);
    // The product is formed in the wider ssize_t, not in the count's 32 bits. Four 'Z' points take
    // 4 * 3 * 4 = 48 bytes, four 'Y' points 96.
    if (rows > 0)
        std::memcpy(arrays::data(array), data, size_t(rows * dimensions) * (doubles ? 8 : 4));
    return array;
}

// The letter picks the converter, and the column's count then chooses between a single value and
// an array or list. raw_text matters for 'T' alone; 'X' and unknown letters give None.
py::object value_object(const cell &value, column_shape column, bool raw_text) {
    switch (column.type) {
        case 'T': return text_object(value, column, raw_text);
        case 'I':
        case 'S':
        case 'F':
        case 'R': return number_object(value, column);
        case 'D': return dates_object(value, column.single());
        case 'C':
        case 'Z':
        case 'B':
        case 'Y': return coordinates_object(value, column);
        case 'K': return keys_object(value, column.single());
        default: return py::none();
    }
}

}  // namespace vpfpy
