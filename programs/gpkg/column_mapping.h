// A feature table's SQL columns, made from the columns of its VPF table:
//
//   I S          INTEGER
//   F R          REAL
//   T D          TEXT (a text column is one value whatever its count)
//   K            three INTEGER columns NAME_ROW, NAME_TILE, NAME_EXTERNAL
//   C Z B Y      TEXT holding the JSON of the position(s)
//   X            left out
//   any other column of more than one element, or of a variable count:
//                TEXT holding a JSON array of its elements
//
// The id column (the feature id, which is the table's fid) is left out.
// A coded column asked for gets NAME_DESCRIPTION (TEXT) right after it.
// Names are compared without regard to case, as SQLite does: a name that
// is fid, geom or one already made gets _2 (then _3, ...) appended.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vpfhandle.h"

namespace gpkg {

enum class sql_type { integer, real, text };
std::string_view sql_type_name(sql_type type);  // "INTEGER", "REAL", "TEXT"

// What of the VPF column's value an SQL column holds.
enum class value_part {
    scalar,   // the one element: an integer, a number or a text
    key_row,  // a key triplet's ids
    key_tile,
    key_external,
    json,        // positions or an array, as JSON text
    description  // the coded value's description, given by the exporter
};

struct sql_column {
    std::string name;
    sql_type type;
    int32_t source;  // the VPF column
    char vpf_type;
    int32_t vpf_count;  // -1 variable
    value_part part;
};

struct mapping_options {
    int32_t id_column = 0;         // left out; -1 keeps every column
    std::vector<int32_t> decoded;  // the coded columns that get a description
};

// The feature table's names of its fixed columns.
inline constexpr std::string_view fid_column = "fid";
inline constexpr std::string_view geometry_column = "geom";

std::vector<sql_column> map_columns(std::span<const vpfh_column_info> columns,
                                    const mapping_options &options);

}  // namespace gpkg
