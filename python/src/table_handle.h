// A table handle as the module holds it: owned by one Python object,
// guarded by that object's own lock, its messages kept until they can be
// warned, its failures raised as Python exceptions.
//
// Nothing here is process-wide: different tables are read and written on
// different threads at the same time.  The lock of one object keeps two
// threads from the same handle (a whole-column read lets the GIL go while
// it walks the rows).  A thread that holds the GIL only tries the lock,
// and lets the GIL go before it waits, so the lock and the GIL never wait
// for each other in a cycle.
#pragma once

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vpfhandle.h"

namespace vpfpy {

class handle_lock {
public:
    // Held while a call uses the handle.  The same thread asking again
    // (from a finalizer run while the call makes Python objects) is an
    // error, not a wait that never ends.
    class held {
    public:
        explicit held(handle_lock &lock);
        ~held();
        held(const held &) = delete;
        held &operator=(const held &) = delete;

    private:
        handle_lock &lock_;
    };

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
};

// What the handle's message callback was given, warned once the GIL is
// held (warn_messages).
struct message_box {
    std::vector<std::string> lines;
    void install(vpfh_table *table);
    // Warns each line as a TableWarning and forgets them.
    void warn();
    void warn_quietly() noexcept;
};

// The handle's message for row n without the "row N, " it begins with.
std::string row_reason(const vpfh_table *table, int32_t n);

// The errno of a failure to open or read: the system's, else the one the
// status stands for.
int errno_of(const vpfh_table *table, vpfh_status status);

// Raises the exception for a failure that is not damage: MemoryError for
// no memory, OSError with the path for the system's failures, ValueError
// for a bad argument.
[[noreturn]] void raise_failure(const vpfh_table *table, vpfh_status status);

}  // namespace vpfpy
