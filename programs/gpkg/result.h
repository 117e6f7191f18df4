// The outcome of a GeoPackage operation: success, or a failure with its
// reason in plain words and, where the system or SQLite gave one, the
// errno (ENOSPC for a full disc) and SQLite's result code.  Errors are
// values here; nothing in this room throws across its interface, ends the
// process or writes to a stream.
#pragma once

#include <string>
#include <utility>

namespace gpkg {

class result {
public:
    result() = default;  // success

    static result failure(std::string reason, int system_errno = 0, int sqlite_code = 0) {
        result r;
        r.failed_ = true;
        r.reason_ = std::move(reason);
        r.system_errno_ = system_errno;
        r.sqlite_code_ = sqlite_code;
        return r;
    }

    bool ok() const { return !failed_; }
    const std::string &reason() const { return reason_; }
    int system_errno() const { return system_errno_; }
    int sqlite_code() const { return sqlite_code_; }

private:
    bool failed_ = false;
    std::string reason_;
    int system_errno_ = 0;
    int sqlite_code_ = 0;
};

}  // namespace gpkg
