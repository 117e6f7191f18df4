// Attribute equalities a feature's row must meet, each read once as its
// column's type.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vpffeature.h"
#include "vpfhandle.h"

namespace vpf::features {

class feature_conditions {
public:
    // False, with the reason, for a column the table lacks or a value not
    // of its type.
    bool bind(vpfh_table *table, const vpfdb_condition *conditions, int32_t count,
              std::string &reason);
    bool hold(const vpfh_row *row) const;

private:
    struct condition {
        int32_t column;
        char type;
        int64_t integer;
        double number;
        std::string text;
    };
    bool holds(const condition &c, const vpfh_row *row) const;

    std::vector<condition> conditions_;
};

}  // namespace vpf::features
