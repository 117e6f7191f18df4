// The heap and the free-memory figure.  Built with VPF_TEST_SEAMS for the
// test library only: every request is then counted and measured, a test
// can have the n-th one refused, and the free-memory figure replaced.  The
// installed library has none of that.
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform.h"

namespace vpf::platform {

namespace {

int64_t system_free_memory() {
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long page_size = ::sysconf(_SC_PAGESIZE);
    return (pages > 0 && page_size > 0) ? int64_t(pages) * page_size : 0;
}

#if VPF_TEST_SEAMS
long allocation_countdown = 0;  // 0: seam off
bool allocation_failure_sticky = false;
long next_countdown = 0;  // the countdown that follows a refusal
long allocation_counter = 0;
int32_t largest_request_made = 0;
int64_t free_memory_override = -1;

bool refused(int32_t size) {
    ++allocation_counter;
    if (size > largest_request_made) largest_request_made = size;
    if (allocation_countdown == 0) return false;
    if (--allocation_countdown > 0) return false;
    if (allocation_failure_sticky) allocation_countdown = 1;
    allocation_countdown += next_countdown;
    next_countdown = 0;
    return true;
}

int64_t free_bytes() {
    return free_memory_override >= 0 ? free_memory_override : system_free_memory();
}
#else
constexpr bool refused(int32_t /*size*/) { return false; }
int64_t free_bytes() { return system_free_memory(); }
#endif

}  // namespace

int32_t free_memory() {
    const int64_t bytes = free_bytes();
    return bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
}

void *allocate(int32_t size) {
    if (size <= 0) return nullptr;
    if (refused(size)) return nullptr;
    return std::malloc(size_t(size));
}

void *reallocate(void *block, int32_t size) {
    if (size <= 0) return nullptr;
    if (refused(size)) return nullptr;
    return std::realloc(block, size_t(size));
}

#if VPF_TEST_SEAMS
namespace testing {
void fail_allocation(long n, bool sticky) {
    allocation_countdown = n > 0 ? n : 0;
    allocation_failure_sticky = sticky;
    next_countdown = 0;
    allocation_counter = 0;
    largest_request_made = 0;
}
void fail_two_allocations(long first, long second) {
    fail_allocation(first);
    next_countdown = second > first ? second - first : 0;
}
long allocations_made() { return allocation_counter; }
int32_t largest_request() { return largest_request_made; }
void set_free_memory(int64_t bytes) { free_memory_override = bytes; }
}  // namespace testing
#endif

}  // namespace vpf::platform
