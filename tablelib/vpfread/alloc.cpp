/*
 * The read module's allocator: callers need no null check, since failure ends the program.
 */
#include "internal.h"
#include "platform.h"

namespace vpf::read_module {

void *alloc_or_exit(int32_t size) {
    if (void *block = platform::allocate(size)) return block;
    report_exhaustion("out of memory in vpfread", "  %ld  %ld\n", size);
}

}  // namespace vpf::read_module
