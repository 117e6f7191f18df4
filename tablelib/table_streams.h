// The table and index streams of open tables: a large buffer each, the
// table file's length taken once at open, and positioning that costs no
// system call when a walk of the rows goes forward in small steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "stdio_fast.h"

namespace vpf::streams {

// Takes charge of a stream that was just opened, before any transfer on it:
// gives it a large buffer and, when it is open for reading only (so that
// its length cannot change through the library), remembers its length.
// Returns the file's length in bytes now (0 when the system cannot say).
int64_t adopt(FILE *file, bool read_only);

// Whether a stream mode string opens for reading only.
bool is_read_only(const char *mode);

// The file's length in bytes: the figure remembered at adoption, or, for
// a stream whose length may grow, what the system says now.
int64_t length_of(FILE *file);

// Closes the stream and releases its buffer.
void close(FILE *file);

// Moves the stream to offset bytes from the start of the file and clears
// its end-of-file indicator, as fseek does.  A readable stream already
// there, or a short way before it, gets there without a seek.
int seek_to(FILE *file, int64_t offset);

// Reads count items of size bytes as fread does (what arrives is stored,
// whole items are counted, the indicators are set alike).  glibc's FILE
// shows its read buffer (getc_unlocked reads it inline), so a transfer
// that the buffer holds whole is one copy: the counts, ids and index words
// of a row are a few bytes each, and fread's general path costs several
// times the copy.
inline size_t read_items(void *bytes, size_t size, size_t count, FILE *file) {
#if defined(__GLIBC__)
    const uint64_t wanted = uint64_t(size) * uint64_t(count);
    const std::ptrdiff_t buffered = file->_IO_read_end - file->_IO_read_ptr;
    if (wanted != 0 && buffered >= 0 && wanted <= uint64_t(buffered)) {
        std::memcpy(bytes, file->_IO_read_ptr, size_t(wanted));
        file->_IO_read_ptr += wanted;
        return count;
    }
#endif
    return vpf::read_items(bytes, size, count, file);
}

}  // namespace vpf::streams
