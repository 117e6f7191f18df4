/*
 * Brackets each use of the library. The constructor takes the lock, diverts the message streams to
 * one memory stream and notes its position; take_messages returns the text past that position and
 * rewinds to it; the destructor rewinds and restores the globals. Only the outermost of nested
 * calls on a thread saves and restores them, while a nested call has a start of its own, so text
 * the outer call has not yet taken stays in place.
 */
#include "library_access.h"

#include <pybind11/pybind11.h>

#include <mutex>

#include "vpftable.h"

namespace py = pybind11;

namespace {

std::recursive_mutex library_lock;
int call_depth = 0;  // guarded by library_lock

// The scratch stream lives for the whole process: its text is taken after
// each call and the stream rewound for the next one.
char *scratch_text = nullptr;
size_t scratch_size = 0;

FILE *scratch_stream() {
    static FILE *stream = open_memstream(&scratch_text, &scratch_size);
    return stream;
}

// The caller must hold the GIL. A nested call returns at once, because try_lock succeeds for the
// thread that already owns the recursive mutex.
void take_lock() {
    if (library_lock.try_lock()) return;
    const py::gil_scoped_release let_go;
    library_lock.lock();
}

}  // namespace

namespace vpfpy {

library_call::library_call() {
    take_lock();
    outermost_ = call_depth++ == 0;
    if (outermost_) {
        saved_wait_for_keys_ = wait_for_keys;
        wait_for_keys = 0;
    }
    FILE *scratch = scratch_stream();
    if (scratch == nullptr) return;
    if (outermost_) {
        saved_[0] = error_stream;
        saved_[1] = row_error_stream;
        saved_[2] = console_stream;
        error_stream = row_error_stream = console_stream = scratch;
    }
    start_ = std::ftell(scratch);
    if (start_ < 0) start_ = 0;
}

library_call::~library_call() {
    FILE *scratch = scratch_stream();
    if (scratch != nullptr) {
        // What nobody took is dropped with the call.
        std::fflush(scratch);
        std::fseek(scratch, start_, SEEK_SET);
        if (outermost_) {
            error_stream = saved_[0];
            row_error_stream = saved_[1];
            console_stream = saved_[2];
        }
    }
    if (outermost_) wait_for_keys = saved_wait_for_keys_;
    --call_depth;
    library_lock.unlock();
}

std::string library_call::take_messages() {
    FILE *scratch = scratch_stream();
    if (scratch == nullptr) return {};
    // scratch_text and scratch_size are current only after a flush.
    std::fflush(scratch);
    const long end = std::ftell(scratch);
    if (end <= start_ || scratch_text == nullptr) return {};
    // With start_ at 40 and the position at 65, this copies 25 bytes, and the next write lands at
    // 40 again.
    std::string text(scratch_text + start_, size_t(end - start_));
    std::fseek(scratch, start_, SEEK_SET);
    return text;
}

}  // namespace vpfpy
