// Whole columns: every row fetched in turn with the GIL released, and one
// column's value taken from each.
//
// The values come back in the form that suits the column:
// - a fixed count of numbers ('I', 'S', 'F', 'R'): one array, a row per
//   table row (of one element per row when the count is 1, else of count
//   elements); a damaged row skipped holds the column's null value;
// - coordinates: a list with one array of its own per row (None for a
//   damaged row, or for coordinates that found no memory when read);
// - anything else: a list of the values a row gives (None for a damaged
//   row).
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "library_access.h"
#include "numpy_arrays.h"
#include "table_reader.h"
#include "text.h"

namespace py = pybind11;

namespace vpfpy {

namespace {

struct damaged_row {
    int32_t number;
    std::string reason;
};

// Calls visit(n, row) for rows 1 .. row_count, without the GIL.  A row the
// library cannot read is listed with what the library said, and ends the
// walk unless skip_damage.
template <typename Visit>
std::vector<damaged_row> walk_rows(const table_desc &table, library_call &call, bool skip_damage,
                                   Visit &&visit) {
    std::vector<damaged_row> damaged;
    const py::gil_scoped_release let_go;
    for (int32_t n = 1; n <= table.row_count; ++n) {
        const held_row row(fetch_row(n, table), table);
        if (row.get() == nullptr) {
            damaged.push_back({n, call.take_messages()});
            if (!skip_damage) break;
            continue;
        }
        visit(n, row.get());
    }
    return damaged;
}

// Copies of the values of one column, so that each row can go at once
// (a row read from a file is one block with its values' data inside);
// freed with the list.
struct taken_values {
    std::vector<field_value> values;
    taken_values() = default;
    ~taken_values() {
        for (field_value &value : values) std::free(value.data);
    }
    taken_values(const taken_values &) = delete;
    taken_values &operator=(const taken_values &) = delete;
};

// A damaged row stands out by its count: no value read has one below 0.
constexpr field_value no_value{-1, nullptr};

template <typename T>
void copy_numbers(const field_value &value, T *to, int32_t count, T null) {
    if (value.data == nullptr) {
        for (int32_t i = 0; i < count; ++i) to[i] = null;
        return;
    }
    std::memcpy(to, value.data, size_t(count) * sizeof(T));
}

template <typename T>
py::object number_column(const table_desc &table, library_call &call, int32_t index,
                         bool skip_damage, arrays::element type, T null,
                         std::vector<damaged_row> &damaged) {
    const int32_t count = table.columns[index].element_count;
    const py::ssize_t rows = table.row_count;
    py::object array = arrays::empty(type, rows, count == 1 ? -1 : count);
    T *out = static_cast<T *>(arrays::data(array));
    const field_value null_value{count, nullptr};
    for (py::ssize_t i = 0; i < rows * count; ++i) out[i] = null;
    damaged = walk_rows(table, call, skip_damage, [&](int32_t n, table_row row) {
        copy_numbers(row[index].data != nullptr ? row[index] : null_value,
                     out + size_t(n - 1) * size_t(count), count, null);
    });
    return array;
}

py::object numbers(const table_desc &table, library_call &call, int32_t index, bool skip_damage,
                   std::vector<damaged_row> &damaged) {
    using arrays::element;
    switch (table.columns[index].type_code) {
        case 'I':
            return number_column<int32_t>(table, call, index, skip_damage, element::int32,
                                          -2147483647, damaged);
        case 'S':
            return number_column<int16_t>(table, call, index, skip_damage, element::int16, -32767,
                                          damaged);
        case 'F':
            return number_column<float>(table, call, index, skip_damage, element::float32,
                                        float(null_double), damaged);
        default:
            return number_column<double>(table, call, index, skip_damage, element::float64,
                                         null_double, damaged);
    }
}

// Bytes an element takes in a row, as vpftable.h lays the types out in
// memory; texts are measured as strings.
size_t element_bytes(char type) {
    switch (type) {
        case 'S': return 2;
        case 'I':
        case 'F': return 4;
        case 'R':
        case 'C': return 8;
        case 'Z': return 12;
        case 'K': return sizeof(key_triplet);
        case 'B': return 16;
        case 'D': return sizeof(date_text);
        case 'Y': return 24;
        default: return 0;
    }
}

// A value with data of its own: a text up to its first NUL and a
// terminator, any other value its elements.  Throws bad_alloc, which
// reaches Python as MemoryError.
field_value copy_of(const field_value &value, char type) {
    field_value copy{value.count, nullptr};
    if (value.data == nullptr || value.count <= 0) return copy;
    const auto *data = static_cast<const char *>(value.data);
    const size_t used = type == 'T' ? strnlen(data, size_t(value.count))
                                    : size_t(value.count) * element_bytes(type);
    const size_t bytes = type == 'T' ? used + 1 : used;
    if (bytes == 0) return copy;
    copy.data = std::malloc(bytes);
    if (copy.data == nullptr) throw std::bad_alloc();
    std::memcpy(copy.data, data, used);
    if (type == 'T') static_cast<char *>(copy.data)[used] = '\0';
    return copy;
}

void take_values(const table_desc &table, library_call &call, int32_t index, bool skip_damage,
                 taken_values &taken, std::vector<damaged_row> &damaged) {
    const char type = table.columns[index].type_code;
    taken.values.assign(size_t(table.row_count), no_value);
    damaged = walk_rows(table, call, skip_damage, [&](int32_t n, table_row row) {
        taken.values[size_t(n - 1)] = copy_of(row[index], type);
    });
}

bool is_number_type(char type) { return type == 'I' || type == 'S' || type == 'F' || type == 'R'; }

py::list damaged_list(const std::vector<damaged_row> &damaged) {
    py::list list;
    for (const damaged_row &row : damaged) {
        list.append(py::make_tuple(row.number, latin1(trimmed(row.reason))));
    }
    return list;
}

// The running bounds of coordinates of 2 or 3 components.
struct bounds {
    double low[3];
    double high[3];
    bool any = false;

    bounds() {
        for (int i = 0; i < 3; ++i) {
            low[i] = std::numeric_limits<double>::infinity();
            high[i] = -std::numeric_limits<double>::infinity();
        }
    }

    template <typename T>
    void add(const T *components, int32_t count, int dimensions) {
        for (int32_t p = 0; p < count; ++p, components += dimensions) {
            bool whole = true;
            for (int d = 0; d < dimensions; ++d) whole = whole && !std::isnan(components[d]);
            if (!whole) continue;
            any = true;
            for (int d = 0; d < dimensions; ++d) {
                const double v = components[d];
                if (v < low[d]) low[d] = v;
                if (v > high[d]) high[d] = v;
            }
        }
    }
};

}  // namespace

py::tuple table_reader::column(int32_t index, bool raw_text, bool skip_damage) {
    require_open();
    require_column(index);
    const column_shape shape = shapes_[size_t(index)];
    std::vector<damaged_row> damaged;
    taken_values taken;
    py::object numbers_read;
    {
        library_call call;
        if (is_number_type(shape.type) && shape.count >= 1) {
            numbers_read = numbers(table_, call, index, skip_damage, damaged);
        } else {
            take_values(table_, call, index, skip_damage, taken, damaged);
        }
    }
    if (!damaged.empty() && !skip_damage)
        raise_damaged_row(damaged.front().number, path_, damaged.front().reason);
    if (numbers_read) return py::make_tuple(numbers_read, damaged_list(damaged));

    py::list values(taken.values.size());
    for (size_t i = 0; i < taken.values.size(); ++i) {
        field_value &value = taken.values[i];
        if (value.count < 0) {
            values[i] = py::none();
        } else if (is_coordinate_type(shape.type)) {
            values[i] = coordinate_array(value.data, value.count, shape.type);
        } else {
            values[i] = value_object(value, shape, raw_text);
        }
        std::free(value.data);
        value.data = nullptr;
    }
    return py::make_tuple(values, damaged_list(damaged));
}

py::tuple table_reader::extent(int32_t index, bool skip_damage) {
    require_open();
    require_column(index);
    const column_shape shape = shapes_[size_t(index)];
    if (!is_coordinate_type(shape.type)) throw py::value_error("not a coordinate column");
    const int dimensions = coordinate_dimensions(shape.type);
    const bool doubles = coordinates_in_doubles(shape.type);
    bounds box;
    std::vector<damaged_row> damaged;
    {
        library_call call;
        damaged = walk_rows(table_, call, skip_damage, [&](int32_t, table_row row) {
            const field_value &value = row[index];
            if (value.data == nullptr) return;
            if (doubles) {
                box.add(static_cast<const double *>(value.data), value.count, dimensions);
            } else {
                box.add(static_cast<const float *>(value.data), value.count, dimensions);
            }
        });
    }
    if (!damaged.empty() && !skip_damage)
        raise_damaged_row(damaged.front().number, path_, damaged.front().reason);
    py::object result = py::none();
    if (box.any) {
        py::tuple limits(size_t(2 * dimensions));
        for (int d = 0; d < dimensions; ++d) {
            limits[size_t(d)] = py::float_(box.low[d]);
            limits[size_t(dimensions + d)] = py::float_(box.high[d]);
        }
        result = limits;
    }
    return py::make_tuple(result, damaged_list(damaged));
}

}  // namespace vpfpy
