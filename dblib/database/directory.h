// Directories of a database opened without leaving the tree: each one by
// a descriptor, opened beneath its parent one component at a time, never
// through a symbolic link, and listed to find a name in any of its forms.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vpfdb_detail {

// An open directory descriptor, closed with the object.
class directory {
public:
    directory() = default;
    explicit directory(int fd) : fd_(fd) {}
    ~directory();
    directory(directory &&other) noexcept : fd_(other.fd_), error_(other.error_) { other.fd_ = -1; }
    directory &operator=(directory &&other) noexcept;
    directory(const directory &) = delete;
    directory &operator=(const directory &) = delete;

    bool is_open() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The errno of the open that failed; 0 when open.
    int error() const { return error_; }

    // The directory the user named: symbolic links followed, as the
    // user's own path is the user's choice.
    static directory open_path(const std::string &path);
    // A second descriptor of the same directory.
    directory duplicate() const;
    // A subdirectory entry of this one: ELOOP or ENOTDIR for a link.
    directory open_entry(std::string_view entry) const;

private:
    static directory failed(int error);
    int fd_ = -1;
    int error_ = 0;
};

// One entry of a listing: its name on disc, its name's key and what it is
// (a symbolic link is neither a directory nor a file here).
enum class entry_kind { directory, link, other };

struct entry {
    std::string name;
    std::string key;
    entry_kind kind = entry_kind::other;
};

// The entries of a directory but "." and "..", in no order.
std::vector<entry> list_entries(const directory &dir);

// The entry whose name is wanted's in one of its forms; when several
// match, the one spelt exactly so, else the first in byte order, so that
// the choice does not depend on the order on disc.  nullptr when none.
const entry *find_entry(const std::vector<entry> &entries, std::string_view wanted);
const entry *find_entry_by_key(const std::vector<entry> &entries, const std::string &key);

// The reason an open of a directory or table failed, in words.
std::string open_fault(int error);

}  // namespace vpfdb_detail
