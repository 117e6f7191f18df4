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
    int64_t length() const;

    // Moves to offset bytes from the start of the file and clears the
    // end-of-file indicator, as fseek does.  A stream open for reading only
    // that is already there, or a short way before it, gets there without
    // a seek.
    int seek_to(int64_t offset) const;

    // Where the next append to a stream being written goes: the end of the
    // file as the library left it, or -1 while unknown.  The row writer
    // keeps it, so that a row needs no seek to the file's end.
    int64_t append_position() const;
    void set_append_position(int64_t position) const;

private:
    friend stream find(FILE *file);
    stream(FILE *file, entry *state) : file_(file), entry_(state) {}

    FILE *file_ = nullptr;
    entry *entry_ = nullptr;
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
