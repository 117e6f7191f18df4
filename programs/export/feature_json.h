// A feature as one GeoJSON Feature object (RFC 7946): its id, its
// geometry and its properties, the feature table's columns other than ID
// with their values mapped as tabdump's JSON maps them, each coded column
// followed by NAME_DESCRIPTION when asked for.  A class's writer is made
// once from its feature table's columns and used for each of its rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dump/output_sink.h"
#include "vpffeature.h"

namespace vpfexport {

class feature_json {
public:
    // class_label: the foreign member "class" of each feature, or empty for
    // none.  decode: the coded columns get their description from the
    // coverage's value description tables.
    feature_json(vpfh_table *table, const vpfdb_feature_class &item, std::string class_label,
                 bool decode);

    // {"type":"Feature","id":..,"geometry":..,"properties":{..}} alone.
    // merged_ids: the ids merged into it, a property merged_ids when any.
    void write(dump::output &out, const vpfdb_feature &feature,
               const std::vector<int32_t> &merged_ids = {}) const;

private:
    struct property {
        int32_t column;
        std::string label;  // "NAME":
        char type;
        int32_t count;
        bool decoded;
        std::string name;
    };
    void write_value(dump::output &out, const property &p, const vpfh_row *row) const;
    void write_description(dump::output &out, const property &p, const vpfh_row *row) const;

    const vpfdb_feature_class &class_;
    std::string head_;  // {"type":"Feature"[,"class":"..."],"id":
    std::vector<property> properties_;
};

}  // namespace vpfexport
