// The dump programs' output: one large buffer in front of an output
// stream, handed to the stream whole when it fills.  Copying it into the
// stream piece by piece would cost a tenth of a large dump.
//
// The library writes to standard output too: the data-disc prompt while
// the table opens, before any dump output; close_table's messages, so the
// buffer is handed over before closing (sync); and the out-of-memory
// report, after which the program ends - whatever is still buffered then
// goes out at exit, behind the report (see output_sink.cpp).  On a
// terminal, where nobody waits for speed, the buffer is handed over before
// every library call (checkpoint), which keeps the dump in step with the
// library's messages on the standard error stream as well.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "numbers/numbers.h"
#include "vpftable.h"

namespace dump {

class output {
public:
    // Room one reserve may ask for: the whole buffer.
    static constexpr size_t capacity = size_t(1) << 16;

    // Writes to target, standard output unless another stream is given (a
    // file opened for writing, say, on which nothing was written yet).  The
    // stream stays the caller's: the sink neither closes nor flushes it.
    // Off a terminal the sink makes it unbuffered, so that each full
    // buffer is one system call and no copy; the library's few lines on
    // standard output then go out at once, in the same order to the dump.
    explicit output(FILE *target = stdout);
    ~output();  // hands the buffer over
    output(const output &) = delete;
    output &operator=(const output &) = delete;

    // For a formatter that writes straight into the buffer: room for bytes
    // (at most capacity) at the write position, then how many it wrote.
    char *reserve(size_t bytes) {
        if (capacity - used_ < bytes) sync();
        return buffer_.get() + used_;
    }
    void commit(size_t bytes) { used_ += bytes; }
    // The same, by the end of what was written.
    void commit_to(const char *end) { used_ = size_t(end - buffer_.get()); }

    void text(std::string_view text) {
        if (text.size() > capacity) {
            write_past_buffer(text);
            return;
        }
        commit_to(numbers::put_text(reserve(text.size()), text));
    }

    void character(char c) {
        *reserve(1) = c;
        commit(1);
    }

    // "%ld" followed by tail.
    void number(int32_t value, std::string_view tail) {
        char *at = numbers::put_integer(reserve(numbers::integer_room + tail.size()), value);
        commit_to(numbers::put_text(at, tail));
    }

    // "%f %f \n"
    void coordinate(coord_2f point) {
        char *at = numbers::put_printf_fixed(reserve(2 * numbers::printf_fixed_room + 3), point.x);
        *at++ = ' ';
        at = numbers::put_printf_fixed(at, point.y);
        at[0] = ' ';
        at[1] = '\n';
        commit_to(at + 2);
    }

    // Hands what is buffered to the stream.
    void sync();

    // Before a library call.
    void checkpoint() {
        if (interactive_) sync();
    }

    // Whether a write failed: the first failure's errno is kept, and
    // everything given to the sink after it is dropped.
    bool failed() const { return error_ != 0; }
    int error() const { return error_; }

private:
    void write_past_buffer(std::string_view text);
    void write_out(const char *bytes, size_t size);

    FILE *target_;
    bool interactive_;
    int error_ = 0;
    size_t used_ = 0;
    std::unique_ptr<char[]> buffer_;
    output *previous_;  // the sink in use before this one
};

}  // namespace dump
