#include "table_streams.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform.h"
#include "stdio_access.h"
#include "vpfread/row_plan.h"

namespace vpf::streams {

namespace {

// Rows of the dump programs are small and read in order: a buffer of this
// size turns a whole walk into a few large reads.
constexpr int32_t buffer_size = 128 * 1024;

// The buffer starts on a page of its own: the system copies a read into a
// page-aligned buffer several times faster than into one a few bytes past
// a page boundary, where the allocator's large blocks begin.
constexpr int32_t page_size = 4096;

// Gaps up to this size are read over rather than sought: within the buffer
// that is a copy, where glibc's fseek would still resynchronise the
// descriptor with a system call.
constexpr int64_t forward_skip_limit = 512;

}  // namespace

// One block per stream: the entry with the decode plan of its rows, then,
// from the next page boundary on, the stream's buffer.  A handful of tables are open at once, so
// the entries are a list, the latest first.
struct entry {
    entry *next;
    FILE *file;
    int descriptor;
    int64_t length;  // -1: may change, ask the system
    int64_t append_at;
    bool read_only;
    row_plan plan;

    unsigned char *buffer() {
        const auto after = reinterpret_cast<uintptr_t>(this + 1);
        return reinterpret_cast<unsigned char *>((after + page_size - 1) &
                                                 ~uintptr_t(page_size - 1));
    }
};

namespace {

entry *first_entry = nullptr;

int64_t system_length(FILE *file) {
    struct stat status {};
    if (::fstat(fileno(file), &status) != 0) return 0;
    return int64_t(status.st_size);
}

bool is_read_only(const char *mode) {
    return mode != nullptr && mode[0] == 'r' && std::strchr(mode, '+') == nullptr;
}

// An entry of a stream that was closed with fclose stays until a new
// stream takes its address: such an entry no longer describes the stream
// there.
bool describes(entry &e, FILE *file) { return stdio::same_stream(file, e.buffer(), e.descriptor); }

void unlink(entry *e) {
    for (entry **link = &first_entry; *link != nullptr; link = &(*link)->next) {
        if (*link == e) {
            *link = e->next;
            std::free(e);
            return;
        }
    }
}

entry *entry_at(FILE *file) {
    for (entry *e = first_entry; e != nullptr; e = e->next)
        if (e->file == file) return e;
    return nullptr;
}

// Takes charge of a stream that was just opened, before any transfer on it.
// The buffer is a comfort, not a need: without memory for it the stream
// keeps the C library's own.
void adopt(FILE *file, bool read_only) {
    // The address was freed by an fclose the registry did not see.
    if (entry *stale = entry_at(file)) unlink(stale);
    // The entry, up to a page of padding, and the buffer.
    void *block = platform::allocate(int32_t(sizeof(entry)) + page_size + buffer_size);
    if (block != nullptr) {
        auto *e = new (block)
            entry{first_entry, file, fileno(file), read_only ? system_length(file) : -1, -1,
                  read_only,   {}};
        if (std::setvbuf(file, reinterpret_cast<char *>(e->buffer()), _IOFBF,
                         size_t(buffer_size)) == 0) {
            first_entry = e;
        } else {
            std::free(block);
        }
    }
    // An explicit position lets the C library track the offset itself, so
    // that telling the position later needs no system call.
    std::fseek(file, 0, SEEK_SET);
}

// Reads gap bytes and drops them; false when the file ends first.
bool read_over(FILE *file, int64_t gap) {
    unsigned char dropped[forward_skip_limit];
    const size_t wanted = size_t(gap);
    return stdio::read_items(dropped, 1, wanted, file) == wanted;
}

}  // namespace

stream::stream(FILE *file, entry *state)
    : file_(file),
      entry_(state),
      fixed_length_(state != nullptr && state->read_only ? state->length : -1),
      plan_(state != nullptr ? &state->plan : nullptr) {}

int64_t stream::current_length() const {
    if (file_ == nullptr) return 0;
    if (entry_ != nullptr) std::fflush(file_);  // rows written so far count
    return system_length(file_);
}

int stream::move_to(int64_t offset) const {
    if (fixed_length_ >= 0 && !stdio::failed(file_)) {
        const int64_t here = stdio::tell(file_);
        if (here == offset) return 0;
        if (here >= 0 && offset > here && offset - here <= forward_skip_limit &&
            read_over(file_, offset - here))
            return 0;
    }
    return std::fseek(file_, long(offset), SEEK_SET);
}

int64_t stream::append_position() const { return entry_ != nullptr ? entry_->append_at : -1; }

void stream::set_append_position(int64_t position) const {
    if (entry_ != nullptr) entry_->append_at = position;
}

FILE *open(const char *path, const char *mode) {
    FILE *file = std::fopen(path, mode);
    if (file != nullptr) adopt(file, is_read_only(mode));
    return file;
}

stream find(FILE *file) {
    if (file == nullptr) return {};
    entry *e = entry_at(file);
    if (e == nullptr) return {file, nullptr};
    if (!describes(*e, file)) {
        unlink(e);
        return {file, nullptr};
    }
    return {file, e};
}

int close(FILE *file) {
    if (file == nullptr) return 0;
    // The buffer goes once the stream no longer writes through it; an entry
    // left by a stream closed behind the registry's back goes too.
    entry *e = entry_at(file);
    const int result = std::fclose(file);
    if (e != nullptr) unlink(e);
    return result;
}

}  // namespace vpf::streams
