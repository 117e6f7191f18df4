/*
 * Packs rows into shared buffers and reads them back. begin_row notes where the row's cells and
 * blob will start, the add calls append cells, and set_geometry appends the blob to the row begun
 * last. Rows refer to the buffers by offset rather than pointer, so the buffers can grow and move
 * while a batch is filled.
 */
#include "gpkg/row_values.h"

namespace gpkg {

// ---- the batch --------------------------------------------------------------

void row_batch::begin_row(int64_t fid) {
    // With three columns the third row gets first_cell 6. The blob size stays 0, which reads as
    // SQL NULL, until set_geometry succeeds.
    rows_.push_back({fid, cells_.size(), blobs_.size(), 0, {}});
}

void row_batch::add_null() {
    cell c;
    c.kind = value_kind::null;
    c.integer = 0;
    cells_.push_back(c);
}

void row_batch::add_integer(int64_t value) {
    cell c;
    c.kind = value_kind::integer;
    c.integer = value;
    cells_.push_back(c);
}

void row_batch::add_real(double value) {
    cell c;
    c.kind = value_kind::real;
    c.real = value;
    cells_.push_back(c);
}

void row_batch::add_text(std::string_view utf8) {
    cell c;
    c.kind = value_kind::text;
    // Taken before the append, so it is where the new text starts: after "abc", "de" gets offset 3
    // and length 2. Both are 32 bits wide, so a batch's texts must stay below 4 GiB.
    c.text.offset = static_cast<uint32_t>(texts_.size());
    c.text.length = static_cast<uint32_t>(utf8.size());
    texts_.append(utf8);
    cells_.push_back(c);
}

result row_batch::set_geometry(const vpf_geometry &geometry, column_geometry declared,
                               int32_t srs_id) {
    // A row must have been begun, as back() on an empty vector is undefined.
    row_head &row = rows_.back();
    // Drops a blob set earlier for this row, so a second call replaces it.
    blobs_.resize(row.blob_offset);
    row.blob_size = 0;
    if (result checked = check_geometry(geometry); !checked.ok()) return checked;
    if (geometry.type == VPF_GEOMETRY_NONE) return {};
    result written = append_blob(blobs_, geometry, declared, srs_id, row.bounds);
    if (!written.ok()) {
        // Removes whatever was appended before the failure, so the next row's blob starts where
        // this one would have.
        blobs_.resize(row.blob_offset);
        return written;
    }
    row.blob_size = blobs_.size() - row.blob_offset;
    return {};
}

size_t row_batch::bytes() const {
    // Counts what is used, not the capacity the buffers have reserved.
    return rows_.size() * sizeof(row_head) + cells_.size() * sizeof(cell) + texts_.size() +
           blobs_.size();
}

// The class and column count stay, so the batch can be filled again for the same class.
void row_batch::clear() {
    rows_.clear();
    cells_.clear();
    texts_.clear();
    blobs_.clear();
}

sql_value row_batch::value(size_t row, size_t column) const {
    // Nothing checks the column against the width; one too high would read a cell of the next row.
    const cell &c = cells_[rows_[row].first_cell + column];
    sql_value v;
    v.kind = c.kind;
    switch (c.kind) {
        case value_kind::integer: v.integer = c.integer; break;
        case value_kind::real: v.real = c.real; break;
        case value_kind::text:
            // The view points into the batch and ends with the next add_text or clear.
            v.text = std::string_view(texts_).substr(c.text.offset, c.text.length);
            break;
        case value_kind::null: break;
    }
    return v;
}

std::span<const unsigned char> row_batch::geometry(size_t row) const {
    const row_head &head = rows_[row];
    return {blobs_.data() + head.blob_offset, head.blob_size};
}

}  // namespace gpkg
