#include "table_streams.h"

#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform.h"
#include "stdio_fast.h"

namespace vpf::streams {

namespace {

// Rows of the dump programs are small and read in order: a buffer of this
// size turns a whole walk into a few large reads.
constexpr int32_t buffer_size = 128 * 1024;

// Gaps up to this size are read over rather than sought: within the buffer
// that is a copy, where glibc's fseek would still resynchronise the
// descriptor with a system call.
constexpr int64_t forward_skip_limit = 512;

struct stream_entry {
    FILE *file = nullptr;
    void *buffer = nullptr;
    int64_t length = -1;  // -1: may change, ask the system
    bool read_only = false;
};

// A handful of tables are open at once; a stream not found here (the table
// is full) keeps the C library's own buffer and has its length asked for.
std::array<stream_entry, 32> entries;

stream_entry *slot_of(FILE *file) {
    for (stream_entry &entry : entries)
        if (entry.file == file) return &entry;
    return nullptr;
}

stream_entry *find(FILE *file) { return file != nullptr ? slot_of(file) : nullptr; }

int64_t system_length(FILE *file) {
    struct stat status {};
    if (::fstat(fileno(file), &status) != 0) return 0;
    return int64_t(status.st_size);
}

bool stream_failed(FILE *file) {
#if defined(__GLIBC__)
    return feof_unlocked(file) != 0 || ferror_unlocked(file) != 0;
#else
    return std::feof(file) != 0 || std::ferror(file) != 0;
#endif
}

// Reads gap bytes and drops them; false when the file ends first.
bool read_over(FILE *file, int64_t gap) {
    unsigned char dropped[forward_skip_limit];
    const size_t wanted = size_t(gap);
    return streams::read_items(dropped, 1, wanted, file) == wanted;
}

}  // namespace

int64_t adopt(FILE *file, bool read_only) {
    const int64_t length = system_length(file);
    stream_entry *entry = slot_of(nullptr);
    if (entry == nullptr) return length;

    entry->file = file;
    entry->length = read_only ? length : -1;
    entry->read_only = read_only;
    // The buffer is a comfort, not a need: without it the stream keeps the
    // C library's own.
    entry->buffer = platform::allocate(buffer_size);
    if (entry->buffer != nullptr &&
        std::setvbuf(file, static_cast<char *>(entry->buffer), _IOFBF, size_t(buffer_size)) != 0) {
        std::free(entry->buffer);
        entry->buffer = nullptr;
    }
    // An explicit position lets the C library track the offset itself, so
    // that telling the position later needs no system call.
    std::fseek(file, 0, SEEK_SET);
    return length;
}

bool is_read_only(const char *mode) {
    return mode != nullptr && mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
}

int64_t length_of(FILE *file) {
    const stream_entry *entry = find(file);
    if (entry != nullptr && entry->length >= 0) return entry->length;
    if (entry != nullptr) std::fflush(file);  // rows written so far count
    return system_length(file);
}

void close(FILE *file) {
    if (file == nullptr) return;
    stream_entry *entry = find(file);
    std::fclose(file);
    if (entry == nullptr) return;
    std::free(entry->buffer);
    *entry = stream_entry{};
}

int seek_to(FILE *file, int64_t offset) {
    const stream_entry *entry = find(file);
    if (entry != nullptr && entry->read_only && !stream_failed(file)) {
        const int64_t here = std::ftell(file);
        if (here == offset) return 0;
        if (here >= 0 && offset > here && offset - here <= forward_skip_limit &&
            read_over(file, offset - here))
            return 0;
    }
    return std::fseek(file, long(offset), SEEK_SET);
}

}  // namespace vpf::streams
