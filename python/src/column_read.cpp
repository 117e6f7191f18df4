// Whole columns: every row read in turn with the GIL released, and one
// column's value taken from each.
//
// The values come back in the form that suits the column:
// - a fixed count of numbers ('I', 'S', 'F', 'R'): one array, a row per
//   table row (of one element per row when the count is 1, else of count
//   elements); a damaged row skipped holds the column's null value;
// - coordinates: a list with one array per row (None for a damaged row,
//   or for coordinates that found no memory when read), each a view of
//   its own part of a shared block of a quarter MiB;
// - anything else: a list of the values a row gives (None for a damaged
//   row).
#include <cmath>
#include <cstring>
#include <limits>

#include "library_access.h"
#include "numpy_arrays.h"
#include "row_walk.h"
#include "table_reader.h"
#include "text.h"
#include "vpftypes.h"

namespace py = pybind11;

namespace vpfpy {

namespace {

// Calls visit(n, row) for rows 1 .. row_count, without the GIL.  A row the
// library cannot read is listed with what the library said, and ends the
// walk unless skip_damage.
template <typename Visit>
std::vector<damaged_row> walk_rows(const table_desc &table, library_call &call, bool skip_damage,
                                   Visit &&visit) {
    std::vector<damaged_row> damaged;
    const py::gil_scoped_release let_go;
    row_walker walker(table);
    for (int32_t n = 1; n <= table.row_count; ++n) {
        const held_row row(walker.row(n), table);
        if (row.get() == nullptr) {
            damaged.push_back({n, call.take_messages()});
            if (!skip_damage) break;
            continue;
        }
        visit(n, row.get());
    }
    return damaged;
}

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
                                          VPF_NULL_INT, damaged);
        case 'S':
            return number_column<int16_t>(table, call, index, skip_damage, element::int16,
                                          VPF_NULL_SHORT, damaged);
        case 'F':
            return number_column<float>(table, call, index, skip_damage, element::float32,
                                        float(null_double), damaged);
        default:
            return number_column<double>(table, call, index, skip_damage, element::float64,
                                         null_double, damaged);
    }
}

// The arrays of a coordinate column, cut from blocks of a quarter MiB: each
// row's array is a view of its own part of a block, so that making it costs
// no allocation of its own, and an array kept keeps one block alive, not
// the column.
class point_blocks {
public:
    explicit point_blocks(char type)
        : type_(type),
          element_(coordinates_in_doubles(type) ? arrays::element::float64
                                                : arrays::element::float32),
          dimensions_(coordinate_dimensions(type)),
          point_bytes_(size_t(dimensions_) * (coordinates_in_doubles(type) ? 8 : 4)) {}

    py::object array(const field_value &value) {
        if (value.data == nullptr || value.count <= 0)
            return coordinate_array(value.data, value.count, type_);
        const size_t bytes = size_t(value.count) * point_bytes_;
        if (bytes > room_) start_block(bytes);
        void *at = free_;
        std::memcpy(at, value.data, bytes);
        free_ += bytes;
        room_ -= bytes;
        return arrays::view(element_, value.count, dimensions_, at, block_);
    }

private:
    static constexpr size_t block_bytes = size_t(1) << 18;

    void start_block(size_t at_least) {
        const size_t bytes = at_least > block_bytes ? at_least : block_bytes;
        block_ = arrays::empty(arrays::element::float64, py::ssize_t((bytes + 7) / 8));
        free_ = static_cast<unsigned char *>(arrays::data(block_));
        room_ = (bytes + 7) / 8 * 8;
    }

    char type_;
    arrays::element element_;
    int dimensions_;
    size_t point_bytes_;
    py::object block_;
    unsigned char *free_ = nullptr;
    size_t room_ = 0;
};

bool is_number_type(char type) { return type == 'I' || type == 'S' || type == 'F' || type == 'R'; }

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

// A value list is made a batch of rows at a time: the rows are read
// without the GIL, then their values converted and the rows given back, so
// that the rows' memory is used again for the next batch while it is in
// the cache.  All under the lock: the kept rows belong to the table, which
// no other thread may close before they are given back.
py::tuple table_reader::column(int32_t index, bool raw_text, bool skip_damage) {
    constexpr int32_t batch = 512;
    require_open();
    require_column(index);
    const column_shape shape = shapes_[size_t(index)];
    std::vector<damaged_row> damaged;
    py::object values;
    {
        library_call call;
        if (is_number_type(shape.type) && shape.count >= 1) {
            values = numbers(table_, call, index, skip_damage, damaged);
        } else {
            py::list list(size_t(table_.row_count));
            point_blocks blocks(shape.type);
            kept_rows kept(table_);
            row_walker walker(table_);
            bool going = true;
            for (int32_t first = 1; going && first <= table_.row_count; first += batch) {
                going = keep_rows(table_, call, skip_damage, first, batch, walker, kept, damaged);
                for (size_t i = 0; going && i < kept.rows.size(); ++i) {
                    const table_row row = kept.rows[i];
                    const size_t n = size_t(kept.first - 1) + i;
                    if (row == nullptr) {
                        list[n] = py::none();
                    } else if (is_coordinate_type(shape.type)) {
                        list[n] = blocks.array(row[index]);
                    } else {
                        list[n] = value_object(row[index], shape, raw_text);
                    }
                }
                kept.release_all();
            }
            values = list;
        }
    }
    if (!damaged.empty() && !skip_damage)
        raise_damaged_row(damaged.front().number, path_, damaged.front().reason);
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
