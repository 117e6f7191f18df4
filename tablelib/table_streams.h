// The registry of the table and index streams the library opens: each gets
// a large buffer and, when it is open for reading only (so that its length
// cannot change through the library), its length taken once; positioning
// then costs no system call when a walk of the rows goes forward in small
// steps.
//
// The registry sees a stream's whole life: it opens it and closes it.  It
// has no limit; a stream it could not take in (no memory for the entry and
// its buffer) keeps the C library's own buffer and has its length asked for
// each time.  A public call looks a stream up once and hands the result
// down to its steps.
#pragma once

#include <cstdint>
#include <cstdio>

#include "stdio_access.h"

namespace vpf {
class row_plan;
}

namespace vpf::streams {

struct entry;

// A stream together with its registry entry, or without one.
class stream {
public:
    stream() = default;

    FILE *file() const { return file_; }
    // Whether the registry holds the stream, with its buffer.
    bool held() const { return entry_ != nullptr; }
    // The file's length in bytes: the figure taken at the open, or, for a
    // stream whose length may change, what the system says now (after
    // flushing what was written); 0 when the system cannot say.
    int64_t length() const { return fixed_length_ >= 0 ? fixed_length_ : current_length(); }

    // Moves to offset bytes from the start of the file and clears the
    // end-of-file indicator, as fseek does.  A stream open for reading only
    // that is already there, or a short way before it, gets there without
    // a seek.  Where a walk of the rows stands already, that is a compare.
    int seek_to(int64_t offset) const {
        if (fixed_length_ >= 0 && !stdio::failed(file_) && stdio::tell(file_) == offset) return 0;
        return move_to(offset);
    }

    // Where the next append to a stream being written goes: the end of the
    // file as the library left it, or -1 while unknown.  The row writer
    // keeps it, so that a row needs no seek to the file's end.
    int64_t append_position() const;
    void set_append_position(int64_t position) const;

    // Where the decode plan of the rows the stream reads is kept, for as
    // long as the stream; none for a stream the registry does not hold.
    row_plan *plan() const { return plan_; }

private:
    friend stream find(FILE *file);
    stream(FILE *file, entry *state);

    int64_t current_length() const;
    int move_to(int64_t offset) const;

    FILE *file_ = nullptr;
    entry *entry_ = nullptr;
    // The length taken at the open, for a stream open for reading only
    // that the registry holds; else -1.
    int64_t fixed_length_ = -1;
    row_plan *plan_ = nullptr;  // in the entry
};

// Opens a stream as fopen does and takes charge of it.  None when fopen
// fails.
FILE *open(const char *path, const char *mode);

// The stream with its entry, for the length of one public call.  A stream
// the registry never opened, or one closed behind its back with fclose and
// whose address a new stream now has, has none.
stream find(FILE *file);

// Closes the stream, as fclose does, and gives back its entry and buffer.
// Returns what fclose returns; 0 for none.
int close(FILE *file);

}  // namespace vpf::streams
