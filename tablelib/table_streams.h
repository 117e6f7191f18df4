// The table and index streams of open tables: a large buffer each, the
// table file's length taken once at open, and positioning that costs no
// system call when a walk of the rows goes forward in small steps.
#pragma once

#include <cstdint>
#include <cstdio>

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

}  // namespace vpf::streams
