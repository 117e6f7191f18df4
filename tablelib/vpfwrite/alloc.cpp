/*
 * Callers get no null to check: a failed allocation goes to report_exhaustion instead.
 */
#include "internal.h"
#include "platform.h"

namespace vpf::write_module {

void *alloc_or_exit(int32_t size) {
    if (void *block = platform::allocate(size)) return block;
    report_exhaustion("out of memory in vpfwrite", "  %ld  %ld\n", size);
}

}  // namespace vpf::write_module
