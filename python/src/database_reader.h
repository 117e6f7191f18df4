// An open database of the Python module: the database layer's tree
// (vpfdb.h), handed to the package once as plain Python objects, which
// wraps them in its classes.  The tree lives until close.
#pragma once

#include <pybind11/pybind11.h>

#include <string>
#include <utility>
#include <vector>

#include "vpfdb.h"

namespace vpfpy {

class database_reader {
public:
    // (the database or None, the status of a failed open, its message)
    static pybind11::tuple open(const std::string &path);

    database_reader() = default;
    ~database_reader() { close(); }
    database_reader(const database_reader &) = delete;
    database_reader &operator=(const database_reader &) = delete;

    void close();
    bool is_open() const { return db_ != nullptr; }

    // The whole tree as dicts and lists (see database_reader.cpp).
    pybind11::dict tree() const;

    // A cursor over feature class c of coverage v of library l, of the
    // features in bbox (xmin, ymin, xmax, ymax; None for all) whose
    // columns equal the texts where gives; decode: coded values as their
    // descriptions.  The cursor opens the database again for itself (see
    // feature_cursor.h), so that it outlives this one's close.
    pybind11::object features(int32_t l, int32_t v, int32_t c, const pybind11::object &bbox,
                              const std::vector<std::pair<std::string, std::string>> &where,
                              bool decode) const;

private:
    vpfdb *db_ = nullptr;
};

}  // namespace vpfpy
