// The primitive sources of one tile read from its open tables through the
// table handle, one row on demand (vpfh_row_at): EDG, FAC with RNG,
// END or CND, TXT.  The tables stay the caller's, and each source reuses
// one buffer for the coordinates of the row it read last.
//
// bind() finds the columns a source needs and refuses a table without
// them.  Face and edge references are read from columns of type I or K
// (key triplets keep their tile and external ids); the columns a level of
// topology lacks (faces at levels 0 to 2, links at level 0) read as 0.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "primitives.h"
#include "vpfhandle.h"

namespace vpf::topology {

// A column the sources read: its index (-1 when the table has none) and
// type.
struct table_column {
    int32_t index = -1;
    char type = 0;
};

// A row's coordinates and keys as the assembly takes them.
class table_rows {
public:
    status bind_table(vpfh_table *table);
    status read_row(int32_t id, const vpfh_row *&row);
    // Damage when a required column is missing, or one is of another
    // type than those allowed.
    status find_column(const char *name, const char *types, bool required,
                       table_column &column) const;
    primitive_key key(const vpfh_row *row, table_column column) const;
    int32_t id_of(const vpfh_row *row, table_column column) const { return key(row, column).row; }
    // The positions, valid until the next row is read.
    coordinate_list coordinates(const vpfh_row *row, table_column column);
    int32_t row_count() const { return rows_; }

private:
    std::string table_name() const;

    vpfh_table *table_ = nullptr;
    int32_t rows_ = 0;
    std::vector<double> values_;
};

class table_edges final : public edge_source {
public:
    status bind(vpfh_table *edg);
    int32_t edge_count() const override { return rows_.row_count(); }
    status edge(int32_t id, edge_record &out) override;

private:
    table_rows rows_;
    table_column start_node_, end_node_, right_face_, left_face_;
    table_column right_edge_, left_edge_, coordinates_;
};

class table_faces final : public face_source {
public:
    status bind(vpfh_table *fac, vpfh_table *rng);
    int32_t face_count() const override { return faces_.row_count(); }
    status face(int32_t id, face_record &out) override;
    int32_t ring_count() const override { return rings_.row_count(); }
    status ring(int32_t id, ring_record &out) override;

private:
    table_rows faces_, rings_;
    table_column ring_ptr_, face_id_, start_edge_;
};

class table_nodes final : public node_source {
public:
    status bind(vpfh_table *nodes);  // END or CND
    int32_t node_count() const override { return rows_.row_count(); }
    status node(int32_t id, node_record &out) override;

private:
    table_rows rows_;
    table_column coordinate_;
};

class table_texts final : public text_source {
public:
    status bind(vpfh_table *txt);
    int32_t text_count() const override { return rows_.row_count(); }
    status text(int32_t id, text_record &out) override;

private:
    table_rows rows_;
    table_column string_, shape_line_;
};

}  // namespace vpf::topology
