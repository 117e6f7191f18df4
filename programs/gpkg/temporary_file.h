// The file a writer builds before it is complete: created beside its
// destination under a name of its own, renamed over the destination once
// written and synchronised, and removed (with any file SQLite made beside
// it) when abandoned.
#pragma once

#include <string>

#include "gpkg/result.h"

namespace gpkg {

class temporary_file {
public:
    temporary_file() = default;
    ~temporary_file();  // removes a file not yet renamed
    temporary_file(const temporary_file &) = delete;
    temporary_file &operator=(const temporary_file &) = delete;

    // Creates an empty file ".NAME.XXXXXX.tmp" in destination's directory,
    // with the permissions a new file gets there.
    result create(const std::string &destination);
    // Synchronises the file, renames it over the destination and
    // synchronises the directory.
    result commit();
    void remove();

    const std::string &path() const { return path_; }

private:
    std::string destination_;
    std::string path_;
};

}  // namespace gpkg
