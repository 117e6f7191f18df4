// Whole columns: every row read in turn with the GIL released, and one
// column's value taken from each.
//
// The values come back in the form that suits the column:
// - a fixed count of numbers ('I', 'S', 'F', 'R'): one array, a row per
//   table row (of one element per row when the count is 1, else of count
//   elements); a damaged row skipped holds the column's null value;
// - coordinates: a list with one array per row (None for a damaged row),
//   each a view of its own part of a block of about a quarter MiB that
//   neighbouring rows share;
// - anything else: a list of the values a row gives (None for a damaged
//   row).
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "numpy_arrays.h"
#include "row_walk.h"
#include "table_reader.h"
#include "text.h"
#include "vpftypes.h"

namespace py = pybind11;

namespace vpfpy {

namespace {

constexpr int32_t rows_per_batch = 512;
constexpr size_t block_bytes = size_t(1) << 18;

template <typename T>
void number_column(vpfh_table *table, int32_t index, int32_t count, bool skip_damage, T *out,
                   std::vector<damaged_row> &damaged, vpfh_status &failure) {
    failure = visit_rows(table, skip_damage, damaged, [&](int32_t n, const vpfh_row *row) {
        const cell value = cell_of(row, index);
        if (value.data == nullptr || value.count < count) return;
        std::memcpy(out + size_t(n - 1) * size_t(count), value.data, size_t(count) * sizeof(T));
    });
}

template <typename T>
py::object numbers_of(vpfh_table *table, int32_t index, int32_t count, int32_t rows,
                      bool skip_damage, arrays::element type, T null,
                      std::vector<damaged_row> &damaged, vpfh_status &failure) {
    py::object array = arrays::empty(type, rows, count == 1 ? -1 : count);
    T *out = static_cast<T *>(arrays::data(array));
    for (size_t i = 0; i < size_t(rows) * size_t(count); ++i) out[i] = null;
    number_column<T>(table, index, count, skip_damage, out, damaged, failure);
    return array;
}

py::object numbers(vpfh_table *table, int32_t index, column_shape shape, int32_t rows,
                   bool skip_damage, std::vector<damaged_row> &damaged, vpfh_status &failure) {
    using arrays::element;
    switch (shape.type) {
        case 'I':
            return numbers_of<int32_t>(table, index, shape.count, rows, skip_damage, element::int32,
                                       VPF_NULL_INT, damaged, failure);
        case 'S':
            return numbers_of<int16_t>(table, index, shape.count, rows, skip_damage, element::int16,
                                       VPF_NULL_SHORT, damaged, failure);
        case 'F':
            return numbers_of<float>(table, index, shape.count, rows, skip_damage, element::float32,
                                     std::bit_cast<float>(VPF_NULL_FLOAT_BITS), damaged, failure);
        default:
            return numbers_of<double>(table, index, shape.count, rows, skip_damage,
                                      element::float64, std::bit_cast<double>(VPF_NULL_DOUBLE_BITS),
                                      damaged, failure);
    }
}

// The arrays of a batch of coordinates: one block holds the batch's
// copies as they were staged, and each row's array is a view of its own
// part of it, so that making it costs no allocation of its own, and an
// array kept keeps one block alive, not the column.
void coordinate_views(const staged_rows &batch, char type, py::list &list) {
    const bool doubles = coordinates_in_doubles(type);
    const int dimensions = coordinate_dimensions(type);
    const arrays::element element = doubles ? arrays::element::float64 : arrays::element::float32;
    py::object block;
    if (batch.bytes() > 0) {
        block = arrays::empty(arrays::element::float64, py::ssize_t((batch.bytes() + 7) / 8));
        std::memcpy(arrays::data(block), batch.data(), batch.bytes());
    }
    auto *base = static_cast<unsigned char *>(block ? arrays::data(block) : nullptr);
    for (size_t i = 0; i < batch.size(); ++i) {
        const size_t n = size_t(batch.number(i) - 1);
        const cell value = batch.at(i, 0);
        if (batch.missing(i)) {
            list[n] = py::none();
        } else if (value.count == 0) {
            list[n] = coordinate_array(nullptr, 0, type);
        } else {
            list[n] =
                arrays::view(element, value.count, dimensions, base + batch.offset(i, 0), block);
        }
    }
}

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

// A value list is made a batch of rows at a time: the rows are read and
// their values copied without the GIL, then the copies converted.
py::tuple table_reader::column(int32_t index, bool raw_text, bool skip_damage) {
    require_open();
    require_column(index);
    const handle_lock::held held(lock_);
    require_open();
    const column_shape shape = shapes_[size_t(index)];
    std::vector<damaged_row> damaged;
    vpfh_status failure = VPFH_OK;
    py::object values;
    if (is_number_type(shape.type) && shape.count >= 1) {
        values = numbers(table_, index, shape, row_count_, skip_damage, damaged, failure);
    } else {
        py::list list(static_cast<size_t>(row_count_));
        for (size_t i = 0; i < size_t(row_count_); ++i) list[i] = py::none();
        staged_rows batch(shapes_, {index});
        const bool coordinates = is_coordinate_type(shape.type);
        walk_state state{1};
        while (!state.over) {
            stage_rows(table_, row_count_, skip_damage, rows_per_batch,
                       coordinates ? block_bytes : block_bytes * 4, state, batch, damaged);
            if (coordinates) {
                coordinate_views(batch, shape.type, list);
                continue;
            }
            for (size_t i = 0; i < batch.size(); ++i) {
                if (batch.missing(i)) continue;
                list[size_t(batch.number(i) - 1)] = value_object(batch.at(i, 0), shape, raw_text);
            }
        }
        failure = state.failure;
        values = list;
    }
    finish_walk(failure, damaged, skip_damage);
    return py::make_tuple(values, damaged_list(damaged));
}

py::tuple table_reader::extent(int32_t index, bool skip_damage) {
    require_open();
    require_column(index);
    const column_shape shape = shapes_[size_t(index)];
    if (!is_coordinate_type(shape.type)) throw py::value_error("not a coordinate column");
    const handle_lock::held held(lock_);
    require_open();
    const int dimensions = coordinate_dimensions(shape.type);
    const bool doubles = coordinates_in_doubles(shape.type);
    bounds box;
    std::vector<damaged_row> damaged;
    const vpfh_status failure =
        visit_rows(table_, skip_damage, damaged, [&](int32_t, const vpfh_row *row) {
            const cell value = cell_of(row, index);
            if (value.data == nullptr) return;
            if (doubles) {
                box.add(static_cast<const double *>(value.data), value.count, dimensions);
            } else {
                box.add(static_cast<const float *>(value.data), value.count, dimensions);
            }
        });
    finish_walk(failure, damaged, skip_damage);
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
