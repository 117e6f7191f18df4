// The files of a table handle: opened relative to a directory (and when
// asked, never leading out of it), read through a window that keeps the
// bytes of the rows ahead, written through a buffer of its own.  Each
// failure is a status with the system's error number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "heap.h"
#include "vpfhandle.h"

namespace vpf::handle {

// The system's text for an error number, as strerror gives it but safe on
// any thread; text is room for it that may be used.
const char *system_reason(int error, char *text, size_t room);

// system_reason with its room, for a message being formatted.
struct reason_text {
    explicit reason_text(int error) : text(system_reason(error, room, sizeof room)) {}
    char room[128];
    const char *text;
};

// The status for a system error number met opening or reading a file.
vpfh_status status_of_errno(int error);

// An open descriptor, closed with the object.
class descriptor {
public:
    descriptor() = default;
    explicit descriptor(int fd) : fd_(fd) {}
    ~descriptor() { close(); }
    descriptor(const descriptor &) = delete;
    descriptor &operator=(const descriptor &) = delete;
    descriptor &operator=(descriptor &&other) noexcept;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Closes the descriptor; the system's error number when that failed,
    // else 0.
    int close();

private:
    int fd_ = -1;
};

struct open_result {
    vpfh_status status;
    int error;  // the system's error number, 0 when none
};

// Opens path for reading (flags O_RDONLY) or for writing (created and
// truncated) relative to directory (AT_FDCWD for the current one).  With
// beneath, a path that is absolute, holds a ".." component or leads out
// through a symbolic link is refused with VPFH_OUTSIDE_TREE.  A directory
// is refused with VPFH_IS_DIRECTORY.
open_result open_file(int directory, const char *path, bool beneath, bool writing,
                      descriptor &file);

// The bytes of a file open for reading, through a window that is refilled
// from the file where a request leaves it.
class file_window {
public:
    // Takes the file and its length; the window starts empty.
    void attach(int fd, int64_t length);
    int64_t length() const { return length_; }

    // The bytes from offset, size of them or as many as the file has; a
    // view into the window, valid until the next call.  VPFH_READ_FAILED
    // with *error set when the system fails a read; throws std::bad_alloc.
    vpfh_status view(int64_t offset, size_t size, std::span<const unsigned char> &bytes,
                     int *error);

private:
    int fd_ = -1;
    int64_t length_ = 0;
    byte_block buffer_;
    int64_t start_ = 0;  // the file offset of the window's first byte
    size_t held_ = 0;    // the bytes the window holds
};

// Bytes on their way to a file, handed to the system a buffer at a time.
// The first failure is kept: later writes do nothing, and it is reported
// by every call after.
class file_writer {
public:
    void attach(int fd) { fd_ = fd; }
    // Throws std::bad_alloc for the buffer, on the first write only.
    void put(const void *bytes, size_t size);
    // Hands over what the buffer holds; the first failure's error number.
    int flush();
    // Writes at offset, past the buffer (the buffer is flushed first).
    int write_at(int64_t offset, const void *bytes, size_t size);
    int error() const { return error_; }
    int64_t position() const { return position_; }

private:
    int write_all(const unsigned char *bytes, size_t size);

    int fd_ = -1;
    byte_block buffer_;
    size_t used_ = 0;
    int64_t position_ = 0;  // the file offset after everything put
    int error_ = 0;
};

}  // namespace vpf::handle
