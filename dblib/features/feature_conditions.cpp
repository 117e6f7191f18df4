/*
 * Tests rows against a list of conditions, each asking that a column equal a value. bind comes
 * first: it finds each column and parses each value by the column's type, once, so that hold has
 * only to compare for each row. Since column numbers and types are kept, the rows given to hold
 * must be of the table that was bound, and bind must have returned true.
 */
#include "feature_conditions.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace vpf::features {

namespace {

// Both the value asked for and the stored text pass through this, so "AB" matches a column padded
// to "AB   ". Leading blanks still count.
std::string_view without_trailing_blanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The column named name without regard to case, or -1.
int32_t column_named(vpfh_table *table, std::string_view name) {
    const int32_t count = vpfh_column_count(table);
    for (int32_t col = 0; col < count; ++col) {
        vpfh_column_info info;
        if (vpfh_column(table, col, &info) != VPFH_OK) continue;
        const std::string_view column = info.name;
        if (column.size() != name.size()) continue;
        bool same = true;
        // The casts are needed because toupper is undefined for a negative char.
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(column[i])) ==
                   std::toupper(static_cast<unsigned char>(name[i]));
        if (same) return col;
    }
    return -1;
}

std::string column_names(vpfh_table *table) {
    std::string names;
    for (int32_t col = 0; col < vpfh_column_count(table); ++col) {
        vpfh_column_info info;
        if (vpfh_column(table, col, &info) != VPFH_OK) continue;
        names += (names.empty() ? "" : ", ") + std::string(info.name);
    }
    return names;
}

}  // namespace

bool feature_conditions::bind(vpfh_table *table, const vpfdb_condition *conditions, int32_t count,
                              std::string &reason) {
    // Binding again replaces the earlier conditions and does not add to them.
    conditions_.clear();
    for (int32_t i = 0; i < count; ++i) {
        const std::string name = conditions[i].name ? conditions[i].name : "";
        const std::string value = conditions[i].value ? conditions[i].value : "";
        condition c{column_named(table, name), 0, 0, 0, {}};
        if (c.column < 0) {
            reason = std::string(vpfh_table_name(table)) + " has no attribute " + name +
                     "; its attributes are " + column_names(table);
            return false;
        }
        vpfh_column_info info;
        vpfh_column(table, c.column, &info);
        c.type = info.type;
        char *end = nullptr;
        // strtoll and strtod set errno on overflow but do not clear it, so an old ERANGE would
        // spoil the test below.
        errno = 0;
        switch (c.type) {
            case 'I':
            // Base 10 is fixed: "010" is ten, and "0x10" stops at the 'x' and is refused.
            case 'S': c.integer = std::strtoll(value.c_str(), &end, 10); break;
            case 'F':
            case 'R': c.number = std::strtod(value.c_str(), &end); break;
            case 'T':
            case 'D': c.text = std::string(without_trailing_blanks(value)); break;
            default:
                reason = "attribute " + name + " is of type " + std::string(1, c.type) +
                         ", which a selection does not compare";
                return false;
        }
        // end stays null for text, which needs no parsing. An empty value needs its own test,
        // because there end already points at the closing NUL and would look fully read.
        if (end != nullptr && (value.empty() || *end != '\0' || errno == ERANGE)) {
            reason = "attribute " + name + ": \"" + value + "\" is not a value of type " +
                     std::string(1, c.type);
            return false;
        }
        conditions_.push_back(std::move(c));
    }
    return true;
}

bool feature_conditions::holds(const condition &c, const vpfh_row *row) const {
    // A null or an empty column meets no condition, not even one with an empty value.
    if (vpfh_count(row, c.column) < 1 || vpfh_is_null(row, c.column, 0)) return false;
    switch (c.type) {
        case 'I': return vpfh_ints(row, c.column)[0] == c.integer;
        case 'S': return vpfh_shorts(row, c.column)[0] == c.integer;
        // The value is narrowed to float first: a stored 0.1f widens to about 0.1000000015, which
        // would never equal the double 0.1.
        case 'F': return double(vpfh_floats(row, c.column)[0]) == double(float(c.number));
        case 'R': return vpfh_doubles(row, c.column)[0] == c.number;
        default: {
            int32_t length = 0;
            const char *text = vpfh_text(row, c.column, &length);
            if (text == nullptr) return false;
            return without_trailing_blanks(std::string_view(text, size_t(length))) == c.text;
        }
    }
}

bool feature_conditions::hold(const vpfh_row *row) const {
    // Every condition must hold, and an empty list lets each row through.
    for (const condition &c : conditions_)
        if (!holds(c, row)) return false;
    return true;
}

}  // namespace vpf::features
