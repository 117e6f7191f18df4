// An open database of the Python module: the database layer's tree
// (vpfdb.h), handed to the package once as plain Python objects, which
// wraps them in its classes.  The tree lives until close.
#pragma once

#include <pybind11/pybind11.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "vpfdb.h"

namespace vpfpy {

// The lock of one database: its vpfdb object is used by one thread at a
// time.  Taken as the library's lock is (library_access.h): a thread that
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

class database_reader {
public:
    // (the database or None, the status of a failed open, its message)
    static pybind11::tuple open(const std::string &path);

    database_reader() = default;
    ~database_reader() { close_now(); }
    database_reader(const database_reader &) = delete;
    database_reader &operator=(const database_reader &) = delete;

    // Closes the database, or, while feature cursors are open on it,
    // once the last of them is closed.
    void close();
    bool is_open() const { return db_ != nullptr && !closing_; }

    // The whole tree as dicts and lists (see database_reader.cpp).
    pybind11::dict tree() const;

    // A cursor over feature class c of coverage v of library l, of the
    // features in bbox (xmin, ymin, xmax, ymax; None for all) whose
    // columns equal the texts where gives; decode: coded values as their
    // descriptions.
    pybind11::object features(const pybind11::object &self, int32_t l, int32_t v, int32_t c,
                              const pybind11::object &bbox,
                              const std::vector<std::pair<std::string, std::string>> &where,
                              bool decode);

    // For the cursors: the database they use, its lock, and their ends.
    vpfdb *db() const { return db_; }
    std::mutex &lock() { return lock_; }
    void cursor_opened() { ++cursors_; }
    void cursor_closed();

private:
    void close_now();

    vpfdb *db_ = nullptr;
    std::mutex lock_;
    int cursors_ = 0;
    bool closing_ = false;
};

}  // namespace vpfpy
