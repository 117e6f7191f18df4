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

// A coordinate column's arrays are cut from blocks of a quarter MiB (or
// one row's size, when larger): the rows' points are copied into a block
// without the GIL, and each row's array is then a view of its own part of
// it, so that making it costs no allocation of its own, and an array kept
// keeps one block alive, not the column.
class coordinate_walk {
public:
    coordinate_walk(vpfh_table *table, int32_t index, char type, bool skip_damage,
                    std::vector<damaged_row> &damaged)
        : table_(table),
          index_(index),
          type_(type),
          point_bytes_(size_t(coordinate_dimensions(type)) *
                       (coordinates_in_doubles(type) ? 8 : 4)),
          skip_damage_(skip_damage),
          damaged_(damaged) {}

    // Every row's array into list; the failure that ended the walk.
    vpfh_status fill(py::list &list) {
        if (const vpfh_status status = vpfh_rewind(table_)) return status;
        while (!over_) {
            const size_t wanted = pending_ != nullptr ? bytes_of(pending_) : 0;
            const size_t bytes = wanted > block_bytes ? wanted : block_bytes;
            py::object block =
                arrays::empty(arrays::element::float64, py::ssize_t((bytes + 7) / 8));
            placed_.clear();
            fill_block(static_cast<unsigned char *>(arrays::data(block)), (bytes + 7) / 8 * 8);
            make_views(block, list);
        }
        return failure_;
    }

private:
    struct placed {
        int32_t number;
        size_t offset;
        int32_t count;  // -1: a damaged row
    };

    size_t bytes_of(const vpfh_row *row) const {
        return size_t(cell_of(row, index_).count) * point_bytes_;
    }

    // Rows copied until the block is full; the row that does not fit
    // waits (its view lives on: the handle is not called in between).
    void fill_block(unsigned char *block, size_t room) {
        const py::gil_scoped_release let_go;
        size_t used = 0;
        for (;;) {
            const vpfh_row *row = pending_;
            pending_ = nullptr;
            if (row == nullptr) {
                const vpfh_status status = vpfh_next(table_, &row);
                if (status == VPFH_END) {
                    over_ = true;
                    return;
                }
                if (status != VPFH_OK) {
                    if (!damage(status)) return;
                    continue;
                }
            }
            const cell value = cell_of(row, index_);
            const size_t bytes = size_t(value.count) * point_bytes_;
            if (used + bytes > room) {
                pending_ = row;
                return;
            }
            if (bytes > 0 && value.data != nullptr) std::memcpy(block + used, value.data, bytes);
            placed_.push_back(
                {vpfh_row_number(row), used, value.data != nullptr ? value.count : 0});
            used += (bytes + 7) / 8 * 8;
        }
    }

    // A row that failed: listed when damaged, the walk ended otherwise (and
    // at damage not skipped).  Whether the walk goes on.
    bool damage(vpfh_status status) {
        if (status != VPFH_DAMAGED_ROW && status != VPFH_INDEX_DAMAGED) {
            failure_ = status;
            over_ = true;
            return false;
        }
        const int32_t n = vpfh_error_row(table_);
        damaged_.push_back({n, row_reason(table_, n)});
        placed_.push_back({n, 0, -1});
        if (skip_damage_) return true;
        over_ = true;
        return false;
    }

    void make_views(const py::object &block, py::list &list) const {
        const bool doubles = coordinates_in_doubles(type_);
        const arrays::element element =
            doubles ? arrays::element::float64 : arrays::element::float32;
        auto *base = static_cast<unsigned char *>(arrays::data(block));
        for (const placed &p : placed_) {
            const size_t n = size_t(p.number - 1);
            if (p.count < 0) {
                list[n] = py::none();
            } else if (p.count == 0) {
                list[n] = coordinate_array(nullptr, 0, type_);
            } else {
                list[n] = arrays::view(element, p.count, coordinate_dimensions(type_),
                                       base + p.offset, block);
            }
        }
    }

    vpfh_table *table_;
    int32_t index_;
    char type_;
    size_t point_bytes_;
    bool skip_damage_;
    std::vector<damaged_row> &damaged_;
    std::vector<placed> placed_;
    const vpfh_row *pending_ = nullptr;
    bool over_ = false;
    vpfh_status failure_ = VPFH_OK;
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
        if (is_coordinate_type(shape.type)) {
            coordinate_walk walk(table_, index, shape.type, skip_damage, damaged);
            failure = walk.fill(list);
        } else {
            staged_rows batch(shapes_, {index});
            walk_state state{1};
            while (!state.over) {
                stage_rows(table_, row_count_, skip_damage, rows_per_batch, block_bytes * 4, state,
                           batch, damaged);
                for (size_t i = 0; i < batch.size(); ++i) {
                    if (batch.missing(i)) continue;
                    list[size_t(batch.number(i) - 1)] =
                        value_object(batch.at(i, 0), shape, raw_text);
                }
            }
            failure = state.failure;
        }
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
