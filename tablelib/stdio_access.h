// The C library's stream calls as the library's readers and writers make
// them, in one place: unlocked where the C library has them (the library is
// single-threaded by contract, and a lock costs more than a small copy),
// and, on glibc, a look into a stream's read buffer.
//
// glibc:: relies on glibc's FILE layout, which is not part of its
// interface; portable:: uses standard C only.  Both are compiled wherever
// they can be and tested side by side; the names directly in vpf::stdio are
// the ones in use.  They are inline because they are the readers' inner
// loop: a row of an edge table makes a dozen of these calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

namespace vpf::stdio {

namespace portable {

inline size_t read_items(void *buffer, size_t size, size_t count, FILE *file) {
    return std::fread(buffer, size, count, file);
}
inline size_t write_items(const void *buffer, size_t size, size_t count, FILE *file) {
    return std::fwrite(buffer, size, count, file);
}
inline int read_char(FILE *file) { return std::getc(file); }
inline bool at_end(FILE *file) { return std::feof(file) != 0; }
inline bool failed(FILE *file) { return std::feof(file) != 0 || std::ferror(file) != 0; }
// Whether file is still the stream that was given buffer with setvbuf and
// had this descriptor.  Standard C cannot tell which buffer a stream uses:
// the descriptor alone is compared.
inline bool same_stream(FILE *file, const void * /*buffer*/, int descriptor) {
    return fileno(file) == descriptor;
}
inline int64_t tell(FILE *file) { return int64_t(std::ftell(file)); }
// The bytes the stream holds read ahead: none that standard C can show.
inline std::span<const unsigned char> read_ahead(FILE * /*file*/) { return {}; }
// Moves past bytes of what read_ahead showed.
inline void consume(FILE * /*file*/, size_t /*bytes*/) {}

}  // namespace portable

#if defined(__GLIBC__)
namespace glibc {

// As fread: what arrives is stored, whole items are counted, the
// indicators are set alike.  A transfer that the read buffer holds whole
// (getc_unlocked reads it inline too) is one copy: the counts, ids and
// index words of a row are a few bytes each, and fread's general path
// costs several times the copy.
inline size_t read_items(void *buffer, size_t size, size_t count, FILE *file) {
    const uint64_t wanted = uint64_t(size) * uint64_t(count);
    const std::ptrdiff_t buffered = file->_IO_read_end - file->_IO_read_ptr;
    if (wanted != 0 && buffered >= 0 && wanted <= uint64_t(buffered)) {
        std::memcpy(buffer, file->_IO_read_ptr, size_t(wanted));
        file->_IO_read_ptr += wanted;
        return count;
    }
    return fread_unlocked(buffer, size, count, file);
}
inline size_t write_items(const void *buffer, size_t size, size_t count, FILE *file) {
    return fwrite_unlocked(buffer, size, count, file);
}
inline int read_char(FILE *file) { return getc_unlocked(file); }
inline bool at_end(FILE *file) { return feof_unlocked(file) != 0; }
inline bool failed(FILE *file) { return feof_unlocked(file) != 0 || ferror_unlocked(file) != 0; }
// A stream reads and writes through the buffer it was given until it is
// closed, and no other stream uses that buffer while it lives.
inline bool same_stream(FILE *file, const void *buffer, int /*descriptor*/) {
    return file->_IO_buf_base == buffer;
}
// The position, as ftell gives it, for a stream that is reading: the
// system's file position, which the stream keeps, less what it has read
// ahead.  Without the call, the lock and the seek function behind ftell,
// which cost more than a row's small transfers.  Any other state (bytes
// waiting to be written, an ungetc backup, a position not known) is left
// to ftell.
inline int64_t tell(FILE *file) {
    constexpr int in_backup = 0x100;  // glibc's _IO_IN_BACKUP
    if (file->_IO_buf_base == nullptr || file->_IO_write_ptr > file->_IO_write_base ||
        file->_offset < 0 || (file->_flags & in_backup) != 0)
        return int64_t(std::ftell(file));
    return int64_t(file->_offset) - int64_t(file->_IO_read_end - file->_IO_read_ptr);
}
// What the read buffer holds from the stream's position on, so that a row
// lying whole in it is decoded where it lies.
inline std::span<const unsigned char> read_ahead(FILE *file) {
    const std::ptrdiff_t buffered = file->_IO_read_end - file->_IO_read_ptr;
    if (file->_IO_read_ptr == nullptr || buffered <= 0) return {};
    return {reinterpret_cast<const unsigned char *>(file->_IO_read_ptr), size_t(buffered)};
}
inline void consume(FILE *file, size_t bytes) { file->_IO_read_ptr += bytes; }

}  // namespace glibc
namespace in_use = glibc;
#else
namespace in_use = portable;
#endif

using in_use::at_end;
using in_use::consume;
using in_use::failed;
using in_use::read_ahead;
using in_use::read_char;
using in_use::read_items;
using in_use::same_stream;
using in_use::tell;
using in_use::write_items;

}  // namespace vpf::stdio
