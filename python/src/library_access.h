// Every call into the table library goes through a library_call.
//
// The library keeps process-wide settings: the byte order flag that each
// row read sets from its table, the three message streams, the reason of
// the last failed open.  One lock guards them all, so that tables can be
// used from several Python threads.  While a library_call lives, the lock
// is held, the library's three message channels write into a scratch
// stream, whose text take_messages hands out, and the library's key waits
// are off: nothing reaches the console, and nothing inside Python ever
// blocks on standard input.
//
// The lock and the GIL never wait for each other in a cycle: a thread
// that holds the GIL only ever tries the lock, and when that fails it lets
// the GIL go before it waits.  So a thread that holds the lock may always
// take the GIL (to build Python objects) or let it go (for a long walk of
// the rows).  The lock is recursive, because building Python objects may
// run the garbage collector, whose finalizers may close another table on
// the same thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vpfpy {

class library_call {
public:
    library_call();
    ~library_call();
    library_call(const library_call &) = delete;
    library_call &operator=(const library_call &) = delete;

    // What the library wrote since the call began or since the last take.
    std::string take_messages();

private:
    long start_ = 0;
    bool outermost_ = false;
    FILE *saved_[3] = {};
    int16_t saved_wait_for_keys_ = 1;
};

}  // namespace vpfpy
