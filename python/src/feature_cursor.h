// A walk over a feature class's features (vpffeature.h) for the package:
// a batch of features at a time, each assembled with the GIL released and
// handed over as (id, tile id, properties, geometry, text), the
// properties in tabdump's JSON mapping, the geometry a GeoJSON-like dict.
#pragma once

#include <pybind11/pybind11.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "database_reader.h"
#include "json_values.h"
#include "vpffeature.h"

namespace vpfpy {

struct feature_options {
    bool has_bbox = false;
    vpfdb_extent bbox{};
    std::vector<std::pair<std::string, std::string>> where;
    bool decode = false;
};

class feature_cursor {
public:
    // Opens the cursor; ValueError with the layer's message for a class
    // it refuses or a condition it cannot take, OSError when its tables
    // cannot be opened.  owner keeps the database alive.
    feature_cursor(pybind11::object owner, database_reader &database,
                   const vpfdb_feature_class *feature_class, const feature_options &options);
    ~feature_cursor() { close(); }
    feature_cursor(const feature_cursor &) = delete;
    feature_cursor &operator=(const feature_cursor &) = delete;

    // Up to limit features: ([(id, tile id, properties, geometry, text)],
    // [(n, id, reason)] of the damage met since the last call, n the
    // number of this batch's features that came before it, whether the
    // features are over).
    pybind11::tuple next(int32_t limit);
    void close();

private:
    struct attribute {
        int32_t column;
        column_shape shape;
        pybind11::str name;
        std::string column_name;
        bool coded;
    };

    pybind11::object feature_object(const vpfdb_feature &feature);
    pybind11::object property(const vpfh_row *row, const attribute &a) const;
    pybind11::object decoded(const vpfh_row *row, const attribute &a) const;
    void take_damage(pybind11::list &damage, size_t before);

    pybind11::object owner_;
    database_reader &database_;
    const vpfdb_feature_class *class_;
    vpfdb_features *cursor_ = nullptr;
    bool decode_;
    std::vector<attribute> attributes_;
    int32_t damage_seen_ = 0;
    json_names names_;
};

}  // namespace vpfpy
