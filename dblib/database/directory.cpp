/*
 * Wraps directory descriptors so that a tree is walked from parent to child, and lists directories
 * to match names. open_path gives the starting point, duplicate a second descriptor of it, and
 * open_entry goes one level down; the result is either open or carries the errno. list_entries
 * reads the names with their keys, and the find functions pick from that list the exact name to
 * open.
 */
#include "database/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "database/names.h"

namespace vpfdb_detail {

directory::~directory() {
    if (fd_ >= 0) ::close(fd_);
}

// In dir = dir.open_entry(name) the child is open before this runs, so the parent can be closed
// here. other gives up its descriptor, or both destructors would close it.
directory &directory::operator=(directory &&other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        error_ = other.error_;
        other.fd_ = -1;
    }
    return *this;
}

directory directory::failed(int error) {
    directory dir;
    dir.error_ = error;
    return dir;
}

directory directory::open_path(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return fd >= 0 ? directory(fd) : failed(errno);
}

directory directory::duplicate() const {
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    return fd >= 0 ? directory(fd) : failed(errno);
}

directory directory::open_entry(std::string_view entry) const {
    if (!component_fault(entry).empty()) return failed(EACCES);
    const std::string name(entry);
    // O_NOFOLLOW guards only the last part of a path, so it does its work only when the name is a
    // single component.
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return directory(fd);
    const int error = errno;
    if (error != ELOOP && error != ENOTDIR) return failed(error);
    // Tell a link, which is refused, from a file, which is no directory.
    struct stat facts {};
    const bool link =
        ::fstatat(fd_, name.c_str(), &facts, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(facts.st_mode);
    return failed(link ? ELOOP : ENOTDIR);
}

namespace {

entry_kind kind_of(int dir_fd, const dirent &item) {
    unsigned char type = item.d_type;
    // Some file systems do not fill in d_type; the entry itself is then asked, without following a
    // link.
    if (type == DT_UNKNOWN) {
        struct stat facts {};
        if (::fstatat(dir_fd, item.d_name, &facts, AT_SYMLINK_NOFOLLOW) != 0)
            return entry_kind::other;
        type = S_ISDIR(facts.st_mode) ? DT_DIR : S_ISLNK(facts.st_mode) ? DT_LNK : DT_REG;
    }
    return type == DT_DIR   ? entry_kind::directory
           : type == DT_LNK ? entry_kind::link
                            : entry_kind::other;
}

}  // namespace

std::vector<entry> list_entries(const directory &dir) {
    std::vector<entry> entries;
    if (!dir.is_open()) return entries;
    // fdopendir takes the descriptor over: give it a copy of its own.
    const int copy = ::openat(dir.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return entries;
    DIR *stream = ::fdopendir(copy);
    if (stream == nullptr) {
        ::close(copy);
        return entries;
    }
    while (const dirent *item = ::readdir(stream)) {
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") continue;
        // kind_of needs copy still open; closedir closes it together with the stream.
        entries.push_back({std::string(name), name_key(name), kind_of(copy, *item)});
    }
    ::closedir(stream);
    return entries;
}

const entry *find_entry_by_key(const std::vector<entry> &entries, const std::string &key) {
    const entry *found = nullptr;
    for (const entry &item : entries) {
        if (item.key != key) continue;
        if (found == nullptr || item.name < found->name) found = &item;
    }
    return found;
}

const entry *find_entry(const std::vector<entry> &entries, std::string_view wanted) {
    for (const entry &item : entries)
        if (item.name == wanted) return &item;
    return find_entry_by_key(entries, name_key(wanted));
}

std::string open_fault(int error) {
    switch (error) {
        case ENOENT: return "not found";
        case ELOOP: return "a symbolic link, refused: nothing is opened through a link";
        case ENOTDIR: return "not a directory";
        case EACCES:
        case EPERM: return "permission denied";
        default: return std::strerror(error);
    }
}

}  // namespace vpfdb_detail
