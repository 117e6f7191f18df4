/*
 * Opens files relative to a directory descriptor, reads them through a movable window and writes
 * them through a buffer. open_file confines a path with the openat2 system call or, where the
 * kernel lacks it, by walking the components, and hands the result to a descriptor that closes
 * itself. The window and the writer only borrow the number given to attach, so that descriptor
 * must outlive their use. Bytes put last may still sit in the writer's buffer, so flush must be
 * called before the file is closed. Interrupted reads and writes are repeated; other failures come
 * back as error numbers.
 */
#include "files.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

namespace vpf::handle {

namespace {

// A walk that goes on from the window asks the system for this much at a
// time; a jump elsewhere (a row by number) for less, so that looking up
// single rows does not read a walk's worth each.
constexpr size_t window_size = 256 * 1024;
// A least amount, not a limit: view reads more when a single request is larger.
constexpr size_t jump_size = 4 * 1024;
constexpr size_t write_buffer_size = 256 * 1024;

// "..", as a whole component, anywhere in the path.
bool has_parent_component(std::string_view path) {
    size_t at = 0;
    // The test includes the end of the path, so that the piece after a last slash is looked at
    // too. "a/../b" gives true, while "a..b" is one component and gives false.
    while (at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        if (path.substr(at, end - at) == "..") return true;
        at = end + 1;
    }
    return false;
}

// The system's own refusal to leave the directory, where it has one.
int open_beneath_by_system(int directory, const char *path, int flags, mode_t mode) {
    open_how how{};
    how.flags = uint64_t(flags);
    // openat2 rejects a mode other than 0 when nothing can be created, so it is passed only with
    // O_CREAT.
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    return int(::syscall(SYS_openat2, directory, path, &how, sizeof how));
}

// Without openat2, each component is opened in turn below the last, none
// of them through a symbolic link.
int open_beneath_by_walk(int directory, const char *path, int flags, mode_t mode) {
    std::string_view rest(path);
    descriptor current;
    int base = directory;
    for (;;) {
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos) break;
        // An empty component, as in "a//b", is skipped. For "a/b/c" the loop opens a and then b,
        // and leaves c for the final open.
        if (slash > 0) {
            heap_string component(rest.substr(0, slash));
            const int next =
                ::openat(base, component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (next < 0) return -1;
            // The assignment closes the previous directory, which is no longer needed once the
            // next one is open. The caller's directory is never held in current, so it stays open.
            current = descriptor(next);
            base = current.get();
        }
        rest.remove_prefix(slash + 1);
    }
    // A path ending in a slash leaves nothing over, so the directory reached is itself opened as
    // "." and then refused as a directory.
    heap_string last(rest.empty() ? std::string_view(".") : rest);
    return ::openat(base, last.c_str(), flags | O_NOFOLLOW, mode);
}

}  // namespace

const char *system_reason(int error, char *text, size_t room) {
    // The GNU strerror_r: a text of its own or one written into text.
    return ::strerror_r(error, text, room);
}

vpfh_status status_of_errno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG: return VPFH_NOT_FOUND;
        case EISDIR: return VPFH_IS_DIRECTORY;
        case EACCES:
        case EPERM:
        case EROFS: return VPFH_PERMISSION;
        case EXDEV:
        case ELOOP: return VPFH_OUTSIDE_TREE;
        case ENOMEM: return VPFH_NO_MEMORY;
        default: return VPFH_READ_FAILED;
    }
}

descriptor &descriptor::operator=(descriptor &&other) noexcept {
    // Without this test a move onto itself would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int descriptor::close() {
    if (fd_ < 0) return 0;
    // The number is given up before the result is known, so a failed close is not tried again:
    // Linux may already have handed the same number to another open.
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
}

open_result open_file(int directory, const char *path, bool beneath, bool writing,
                      descriptor &file) {
    // O_TRUNC empties an existing file at the moment it is opened, before anything is put.
    const int flags = (writing ? O_RDWR | O_CREAT | O_TRUNC : O_RDONLY) | O_CLOEXEC;
    constexpr mode_t mode = 0666;
    if (path[0] == '\0') return {VPFH_NOT_FOUND, ENOENT};
    int fd = -1;
    if (beneath) {
        // Tested before either way of opening, so both give the same answer. Even "a/../b", which
        // stays inside, is refused.
        if (path[0] == '/' || has_parent_component(path)) return {VPFH_OUTSIDE_TREE, 0};
        fd = open_beneath_by_system(directory, path, flags, mode);
        // Only a kernel without the call leads to the walk; any other refusal is final.
        if (fd < 0 && errno == ENOSYS) fd = open_beneath_by_walk(directory, path, flags, mode);
        if (fd < 0) {
            const int error = errno;
            const vpfh_status status =
                error == EXDEV || error == ELOOP ? VPFH_OUTSIDE_TREE : status_of_errno(error);
            return {status, error};
        }
    } else {
        fd = ::openat(directory, path, flags, mode);
        if (fd < 0) {
            const int error = errno;
            // ELOOP here is a loop of links, not a way out of a tree.
            return {error == ELOOP ? VPFH_NOT_FOUND : status_of_errno(error), error};
        }
    }
    // Ownership passes before the checks below, so on their failures file still holds the open
    // descriptor and closes it later.
    file = descriptor(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0) return {VPFH_READ_FAILED, errno};
    if (S_ISDIR(status.st_mode)) return {VPFH_IS_DIRECTORY, EISDIR};
    return {VPFH_OK, 0};
}

void file_window::attach(int fd, int64_t length) {
    fd_ = fd;
    length_ = length;
    start_ = 0;
    held_ = 0;
}

vpfh_status file_window::view(int64_t offset, size_t size, std::span<const unsigned char> &bytes,
                              int *error) {
    // A request at or past the end is no error: it succeeds with an empty view.
    if (offset < 0 || offset >= length_) {
        bytes = {};
        return VPFH_OK;
    }
    size = size_t(std::min<int64_t>(int64_t(size), length_ - offset));
    if (offset >= start_ && offset + int64_t(size) <= start_ + int64_t(held_)) {
        bytes = {buffer_.data() + (offset - start_), size};
        return VPFH_OK;
    }
    // A request inside the window or exactly at its end counts as a walk. With 4096 bytes held
    // from 0, offset 4096 reads up to 256 KiB, while 4097 reads 4 KiB unless more is asked for. A
    // fresh window holds nothing, so its first read is a jump.
    const bool goes_on = held_ > 0 && offset >= start_ && offset <= start_ + int64_t(held_);
    const size_t want = size_t(std::min<int64_t>(
        int64_t(std::max(size, goes_on ? window_size : jump_size)), length_ - offset));
    buffer_.reserve(want);
    held_ = 0;
    start_ = offset;
    while (held_ < want) {
        const ssize_t got =
            ::pread(fd_, buffer_.data() + held_, want - held_, off_t(offset + int64_t(held_)));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = errno;
            // The buffer may be partly overwritten by now; holding 0 bytes keeps a later call from
            // taking it for valid data.
            held_ = 0;
            return VPFH_READ_FAILED;
        }
        if (got == 0) break;  // the file became shorter
        held_ += size_t(got);
    }
    // May be shorter than the size asked for if the file shrank, so callers must go by the size of
    // the view.
    bytes = {buffer_.data(), std::min(size, held_)};
    return VPFH_OK;
}

int file_writer::write_all(const unsigned char *bytes, size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd_, bytes, size);
        if (put < 0 && errno == EINTR) continue;
        // A write that puts 0 bytes sets no error number, so EIO stands in; going round again
        // could loop forever.
        if (put <= 0) return put < 0 ? errno : EIO;
        bytes += put;
        size -= size_t(put);
    }
    return 0;
}

void file_writer::put(const void *bytes, size_t size) {
    if (error_ != 0) return;
    buffer_.reserve(write_buffer_size);
    position_ += int64_t(size);
    const auto *from = static_cast<const unsigned char *>(bytes);
    // What is held goes out first to keep the bytes in order. With a capacity of 262144 and 262000
    // used, 200 more bytes cause a write of the 262000, and the 200 then start the buffer afresh.
    if (used_ + size > buffer_.capacity()) {
        if ((error_ = write_all(buffer_.data(), used_)) != 0) return;
        used_ = 0;
    }
    // A piece as large as the buffer goes straight to the file. The buffer is empty here, since
    // anything held would have exceeded the capacity above.
    if (size >= buffer_.capacity()) {
        error_ = write_all(from, size);
        return;
    }
    std::memcpy(buffer_.data() + used_, from, size);
    used_ += size;
}

int file_writer::flush() {
    if (error_ == 0 && used_ > 0) error_ = write_all(buffer_.data(), used_);
    // Emptied on failure too, since part of the bytes may already be in the file and a second try
    // could repeat them.
    used_ = 0;
    return error_;
}

int file_writer::write_at(int64_t offset, const void *bytes, size_t size) {
    // Held bytes belong at the file's own position and would later overwrite a patch made in their
    // range, so they go first. pwrite does not move that position, so the next put carries on at
    // the end.
    if (flush() != 0) return error_;
    const auto *from = static_cast<const unsigned char *>(bytes);
    while (size > 0) {
        const ssize_t put = ::pwrite(fd_, from, size, off_t(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return error_ = put < 0 ? errno : EIO;
        from += put;
        size -= size_t(put);
        offset += put;
    }
    return 0;
}

}  // namespace vpf::handle
