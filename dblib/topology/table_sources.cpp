/*
 * Turns rows of a tile's open tables into primitive records. Each bind() takes the row count and
 * resolves column names to an index and type, and has to succeed before a record is read. A read
 * then fetches one row by id and converts its columns: references through key(), positions through
 * coordinates(). Positions land in one buffer per table_rows, so the next record read through it
 * overwrites those of the last; faces and rings have a table_rows each and do not disturb one
 * another.
 */
#include "table_sources.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vpf::topology {

namespace {

constexpr const char *reference_types = "IK";
// C and Z are floats, B and Y doubles; Z and Y have three axes, C and B two. coordinates() relies
// on this split.
constexpr const char *coordinate_types = "CZBY";
constexpr int32_t null_int = -2147483647;

}  // namespace

std::string table_rows::table_name() const { return vpfh_table_name(table_); }

status table_rows::bind_table(vpfh_table *table) {
    table_ = table;
    rows_ = vpfh_row_count(table);
    return {};
}

status table_rows::read_row(int32_t id, const vpfh_row *&row) {
    if (vpfh_row_at(table_, id, &row) != VPFH_OK)
        return status::damaged(table_name() + ": " + vpfh_error_message(table_));
    return {};
}

status table_rows::find_column(const char *name, const char *types, bool required,
                               table_column &column) const {
    // Written before the check, so an optional column that is missing keeps index -1, which key()
    // reads as no reference.
    column = {vpfh_column_index(table_, name), 0};
    if (column.index < 0) {
        if (!required) return {};
        return status::damaged(table_name() + " has no column " + name);
    }
    vpfh_column_info info;
    // strchr also matches the terminating zero of types, so a type of '\0' would pass as allowed;
    // it is refused first.
    if (vpfh_column(table_, column.index, &info) != VPFH_OK || info.type == '\0' ||
        std::strchr(types, info.type) == nullptr)
        return status::damaged(table_name() + "'s column " + name + " is not of type " +
                               (std::strlen(types) == 1 ? "" : "one of ") + types);
    column.type = info.type;
    return {};
}

primitive_key table_rows::key(const vpfh_row *row, table_column column) const {
    // A missing column and a row without an element both read as {0, 0, 0}, which stands for none.
    // Further elements of the row are not looked at.
    if (column.index < 0 || vpfh_count(row, column.index) < 1) return {};
    if (column.type == 'I') {
        const int32_t value = vpfh_ints(row, column.index)[0];
        return {value == null_int ? 0 : value, 0, 0};
    }
    const vpfh_key &key = vpfh_keys(row, column.index)[0];
    return {key.row_id, key.tile_id, key.external_id};
}

// Floats widened to doubles in values_, doubles copied.
coordinate_list table_rows::coordinates(const vpfh_row *row, table_column column) {
    // A negative count would turn into a huge size once cast to size_t, so it is held at 0.
    const int32_t count = std::max(vpfh_count(row, column.index), 0);
    const bool floats = column.type == 'C' || column.type == 'Z';
    const int32_t dims = column.type == 'Z' || column.type == 'Y' ? 3 : 2;
    // Three elements of type Z give 9 values, three of type C give 6.
    values_.resize(size_t(count) * size_t(dims));
    const void *elements = vpfh_elements(row, column.index);
    // With no elements to read the buffer is emptied, so neither copy below touches the null
    // pointer.
    if (elements == nullptr) values_.clear();
    const size_t values = values_.size();
    if (floats) {
        const float *from = static_cast<const float *>(elements);
        for (size_t i = 0; i < values; ++i) values_[i] = double(from[i]);
    } else if (values > 0) {
        std::memcpy(values_.data(), elements, values * sizeof(double));
    }
    return {values_, dims, floats};
}

// Each lookup runs only while s is good, so the first damage found is the one returned. A table
// without face or link columns still binds, and those fields read as 0.
status table_edges::bind(vpfh_table *edg) {
    status s = rows_.bind_table(edg);
    if (s) s = rows_.find_column("START_NODE", "I", false, start_node_);
    if (s) s = rows_.find_column("END_NODE", "I", false, end_node_);
    if (s) s = rows_.find_column("RIGHT_FACE", reference_types, false, right_face_);
    if (s) s = rows_.find_column("LEFT_FACE", reference_types, false, left_face_);
    if (s) s = rows_.find_column("RIGHT_EDGE", reference_types, false, right_edge_);
    if (s) s = rows_.find_column("LEFT_EDGE", reference_types, false, left_edge_);
    if (s) s = rows_.find_column("COORDINATES", coordinate_types, true, coordinates_);
    return s;
}

status table_edges::edge(int32_t id, edge_record &out) {
    const vpfh_row *row = nullptr;
    if (status s = rows_.read_row(id, row); !s) return s;
    out.id = id;
    out.start_node = rows_.id_of(row, start_node_);
    out.end_node = rows_.id_of(row, end_node_);
    out.right_face = rows_.key(row, right_face_);
    out.left_face = rows_.key(row, left_face_);
    out.right_edge = rows_.key(row, right_edge_);
    out.left_edge = rows_.key(row, left_edge_);
    out.coordinates = rows_.coordinates(row, coordinates_);
    return {};
}

status table_faces::bind(vpfh_table *fac, vpfh_table *rng) {
    status s = faces_.bind_table(fac);
    if (s) s = faces_.find_column("RING_PTR", reference_types, true, ring_ptr_);
    if (s) s = rings_.bind_table(rng);
    if (s) s = rings_.find_column("FACE_ID", reference_types, true, face_id_);
    if (s) s = rings_.find_column("START_EDGE", reference_types, true, start_edge_);
    return s;
}

status table_faces::face(int32_t id, face_record &out) {
    const vpfh_row *row = nullptr;
    if (status s = faces_.read_row(id, row); !s) return s;
    out = {id, faces_.id_of(row, ring_ptr_)};
    return {};
}

status table_faces::ring(int32_t id, ring_record &out) {
    const vpfh_row *row = nullptr;
    if (status s = rings_.read_row(id, row); !s) return s;
    out = {id, rings_.id_of(row, face_id_), rings_.key(row, start_edge_)};
    return {};
}

status table_nodes::bind(vpfh_table *nodes) {
    status s = rows_.bind_table(nodes);
    if (s) s = rows_.find_column("COORDINATE", coordinate_types, true, coordinate_);
    return s;
}

status table_nodes::node(int32_t id, node_record &out) {
    const vpfh_row *row = nullptr;
    if (status s = rows_.read_row(id, row); !s) return s;
    out.id = id;
    out.coordinate = rows_.coordinates(row, coordinate_);
    return {};
}

status table_texts::bind(vpfh_table *txt) {
    status s = rows_.bind_table(txt);
    if (s) s = rows_.find_column("STRING", "T", true, string_);
    if (s) s = rows_.find_column("SHAPE_LINE", coordinate_types, true, shape_line_);
    return s;
}

status table_texts::text(int32_t id, text_record &out) {
    const vpfh_row *row = nullptr;
    if (status s = rows_.read_row(id, row); !s) return s;
    out.id = id;
    int32_t length = 0;
    const char *text = vpfh_text(row, string_.index, &length);
    // Views the characters vpfh_text returned rather than copying them; a null text gives an empty
    // view, whatever length says.
    out.string = text != nullptr ? std::string_view(text, size_t(length)) : std::string_view();
    out.shape_line = rows_.coordinates(row, shape_line_);
    return {};
}

}  // namespace vpf::topology
