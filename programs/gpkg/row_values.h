// Rows on their way into a feature table, owned and packed: a batch holds
// the rows of one class, each its fid, its SQL values and its geometry
// blob, in a few flat buffers rather than an allocation per value.  A
// producer fills a batch from rows and geometries it borrows (which its
// next read invalidates) and hands the batch over whole.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gpkg/column_mapping.h"
#include "gpkg/geometry_blob.h"
#include "gpkg/result.h"
#include "vpfgeometry.h"
#include "vpfhandle.h"

namespace gpkg {

enum class value_kind : unsigned char { null, integer, real, text };

// One SQL value of a batch; a text's bytes are in the batch (UTF-8).
struct sql_value {
    value_kind kind = value_kind::null;
    int64_t integer = 0;
    double real = 0;
    std::string_view text;
};

class row_batch {
public:
    row_batch() = default;
    row_batch(int32_t class_id, size_t column_count) : class_id_(class_id), width_(column_count) {}

    int32_t class_id() const { return class_id_; }
    size_t column_count() const { return width_; }

    // A row is begun, given exactly column_count() values, and its geometry.
    void begin_row(int64_t fid);
    void add_null();
    void add_integer(int64_t value);
    void add_real(double value);
    void add_text(std::string_view utf8);
    // The row's geometry: none (SQL NULL) for VPF_GEOMETRY_NONE, else the
    // blob of a column of the declared type.  A geometry that is damaged
    // or does not fit fails, and the row keeps no geometry.
    result set_geometry(const vpf_geometry &geometry, column_geometry declared, int32_t srs_id);

    size_t size() const { return rows_.size(); }
    bool empty() const { return rows_.empty(); }
    // Bytes held, for a queue's bound.
    size_t bytes() const;
    void clear();

    int64_t fid(size_t row) const { return rows_[row].fid; }
    sql_value value(size_t row, size_t column) const;
    // The geometry blob, empty for SQL NULL.
    std::span<const unsigned char> geometry(size_t row) const;
    const envelope &bounds(size_t row) const { return rows_[row].bounds; }

private:
    struct text_span {
        uint32_t offset, length;
    };
    struct cell {
        value_kind kind;
        union {
            int64_t integer;
            double real;
            text_span text;
        };
    };
    struct row_head {
        int64_t fid;
        size_t first_cell;
        size_t blob_offset;
        size_t blob_size;
        envelope bounds;
    };

    int32_t class_id_ = -1;
    size_t width_ = 0;
    std::vector<row_head> rows_;
    std::vector<cell> cells_;
    std::string texts_;
    std::vector<unsigned char> blobs_;
};

// The description of a coded value of a column, when there is one: what
// the exporter looks up in the value description table.
using describer = std::function<std::optional<std::string>(int32_t column, const vpfh_row *row)>;

// Adds a table row's values, as the mapping's columns say, to the row begun
// in the batch.  Texts are read as ISO 8859-1 and stored as UTF-8, without
// trailing blanks, a text of blanks only NULL; null values of the types
// NULL; key ids that are absent NULL.  Descriptions come from describe
// (NULL without one).
void add_row_values(row_batch &batch, const vpfh_row *row, std::span<const sql_column> columns,
                    const describer &describe = {});

}  // namespace gpkg
