// A walk over a feature class's features (vpffeature.h) for the package:
// a batch of features at a time, each assembled with the GIL released and
// handed over as (id, tile id, properties, geometry, text), the
// properties in tabdump's JSON mapping, the geometry a GeoJSON-like dict.
//
// A vpfdb object is used by one thread at a time, so each cursor opens
// the database again for itself (a millisecond for the sample database):
// walks of different classes, or of one class twice, run in different
// threads at the same time, and a walk outlives the close of the
// Database it came from.
#pragma once

#include <pybind11/pybind11.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "json_values.h"
#include "vpffeature.h"

namespace vpfpy {

// The lock of one database: its vpfdb object is used by one thread at a
// time.  Taken as a table's lock is (table_handle.h): a thread that
// holds the GIL only tries it, and lets the GIL go before it waits.
class database_lock {
public:
    explicit database_lock(std::mutex &mutex);
    ~database_lock() { mutex_.unlock(); }
    database_lock(const database_lock &) = delete;
    database_lock &operator=(const database_lock &) = delete;

private:
    std::mutex &mutex_;
};

struct feature_options {
    bool has_bbox = false;
    vpfdb_extent bbox{};
    std::vector<std::pair<std::string, std::string>> where;
    bool decode = false;
};

class feature_cursor {
public:
    // Opens the database at path and the cursor over feature class c of
    // coverage v of library l, which must be named class_name;
    // ValueError with the layer's message for a class it refuses or a
    // condition it cannot take, RuntimeError when its tables cannot be
    // opened.
    feature_cursor(const std::string &path, int32_t l, int32_t v, int32_t c,
                   const std::string &class_name, const feature_options &options);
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

    void open(const std::string &path, int32_t l, int32_t v, int32_t c,
              const std::string &class_name, const feature_options &options);

    std::mutex lock_;
    vpfdb *db_ = nullptr;
    const vpfdb_feature_class *class_ = nullptr;
    vpfdb_features *cursor_ = nullptr;
    bool decode_;
    std::vector<attribute> attributes_;
    int32_t damage_seen_ = 0;
    json_names names_;
};

}  // namespace vpfpy
