/*
 * Turns the columns of a VPF table into the SQL columns of a feature table. map_columns walks the
 * source columns in order, add_value_columns picks none, one or three SQL columns by type and
 * count, and column_list gives each a name not yet taken. The source index travels with each SQL
 * column, because columns left out or split make the two numberings differ.
 */
#include "gpkg/column_mapping.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace gpkg {

namespace {

// The key for comparing names; the column itself keeps its spelling. The unsigned char matters, as
// tolower is undefined for negative values.
std::string folded(std::string_view name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

class column_list {
public:
    column_list() {
        taken_.insert(std::string(fid_column));
        taken_.insert(std::string(geometry_column));
    }

    void add(const vpfh_column_info &info, int32_t source, std::string_view suffix, sql_type type,
             value_part part) {
        const std::string base = std::string(info.name) + std::string(suffix);
        std::string name = base;
        // The number is appended to the base, not to the last try: after NAME, a column called
        // name becomes name_2, and another name_3. Suffixed names such as LINK_ROW go through the
        // same test.
        for (int n = 2; !taken_.insert(folded(name)).second; ++n)
            name = base + "_" + std::to_string(n);
        columns_.push_back({std::move(name), type, source, info.type, info.count, part});
    }

    // Moves the columns out, so it is called once, at the end.
    std::vector<sql_column> take() { return std::move(columns_); }

private:
    std::set<std::string> taken_;
    std::vector<sql_column> columns_;
};

bool is_coordinate(char type) { return type == 'C' || type == 'Z' || type == 'B' || type == 'Y'; }

void add_value_columns(column_list &list, const vpfh_column_info &info, int32_t source) {
    const char type = info.type;
    if (std::string_view("TDISFRKCZBY").find(type) == std::string_view::npos) return;  // 'X'
    if (type == 'T' || (type == 'D' && info.count == 1))
        return list.add(info, source, "", sql_type::text, value_part::scalar);
    // Positions become JSON even when there is just one. Past this line the count is 1, so a K
    // column of count 3 is one JSON column and not three integers.
    if (info.count != 1 || is_coordinate(type))
        return list.add(info, source, "", sql_type::text, value_part::json);
    switch (type) {
        case 'I':
        case 'S': return list.add(info, source, "", sql_type::integer, value_part::scalar);
        case 'F':
        case 'R': return list.add(info, source, "", sql_type::real, value_part::scalar);
        case 'K':
            list.add(info, source, "_ROW", sql_type::integer, value_part::key_row);
            list.add(info, source, "_TILE", sql_type::integer, value_part::key_tile);
            list.add(info, source, "_EXTERNAL", sql_type::integer, value_part::key_external);
            return;
        default: return;
    }
}

}  // namespace

std::string_view sql_type_name(sql_type type) {
    switch (type) {
        case sql_type::integer: return "INTEGER";
        case sql_type::real: return "REAL";
        case sql_type::text: break;
    }
    return "TEXT";
}

std::vector<sql_column> map_columns(std::span<const vpfh_column_info> columns,
                                    const mapping_options &options) {
    column_list list;
    for (size_t n = 0; n < columns.size(); ++n) {
        const auto source = static_cast<int32_t>(n);
        // With id_column at -1 no index matches and nothing is skipped.
        if (source == options.id_column) continue;
        add_value_columns(list, columns[n], source);
        const bool decoded = std::find(options.decoded.begin(), options.decoded.end(), source) !=
                             options.decoded.end();
        if (decoded && columns[n].type != 'X')
            list.add(columns[n], source, "_DESCRIPTION", sql_type::text, value_part::description);
    }
    return list.take();
}

}  // namespace gpkg
