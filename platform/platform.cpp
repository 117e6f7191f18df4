#include "platform.h"

#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vpf::platform {

namespace {
critical_handler installed_handler = nullptr;
long allocation_countdown = 0;  // 0: seam off
bool allocation_failure_sticky = false;
long allocation_counter = 0;
int32_t largest_request_made = 0;
int64_t free_memory_override = -1;

bool allocation_refused(int32_t size) {
    ++allocation_counter;
    if (size > largest_request_made) largest_request_made = size;
    if (allocation_countdown == 0) return false;
    if (--allocation_countdown > 0) return false;
    if (allocation_failure_sticky) allocation_countdown = 1;
    return true;
}
}  // namespace

critical_handler get_critical_handler() { return installed_handler; }
void set_critical_handler(critical_handler handler) { installed_handler = handler; }

int raise_critical_error(int error_code, int device_info) {
    if (installed_handler == nullptr) return 0;
    return installed_handler(error_code, device_info, nullptr);
}

int critical_error_return(int code) { return code; }

void dos_print(const char *text) {
    const char *end = std::strchr(text, '$');
    size_t length = end ? size_t(end - text) : std::strlen(text);
    while (length > 0) {
        ssize_t written = ::write(STDOUT_FILENO, text, length);
        if (written <= 0) return;
        text += written;
        length -= size_t(written);
    }
}

void wait_for_key() {
    if (!::isatty(STDIN_FILENO)) return;
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
        char key;
        (void)!::read(STDIN_FILENO, &key, 1);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
}

int graphics_mode() { return -1; }
void leave_graphics_mode() {}

int32_t free_memory() {
    int64_t bytes = free_memory_override;
    if (bytes < 0) {
        long pages = ::sysconf(_SC_AVPHYS_PAGES);
        long page_size = ::sysconf(_SC_PAGESIZE);
        bytes = (pages > 0 && page_size > 0) ? int64_t(pages) * page_size : 0;
    }
    return bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
}

void *allocate(int32_t size) {
    if (size <= 0) return nullptr;
    if (allocation_refused(size)) return nullptr;
    return std::malloc(size_t(size));
}

void *reallocate(void *block, int32_t size) {
    if (size <= 0) return nullptr;
    if (allocation_refused(size)) return nullptr;
    return std::realloc(block, size_t(size));
}

void exit_program(int status) {
    std::fflush(nullptr);
    std::exit(status);
}

void abnormal_termination() {
    std::fflush(nullptr);
    std::fputs("Abnormal program termination\n", stderr);
    std::fflush(stderr);
    std::_Exit(3);
}

namespace testing {
void fail_allocation(long n, bool sticky) {
    allocation_countdown = n > 0 ? n : 0;
    allocation_failure_sticky = sticky;
    allocation_counter = 0;
    largest_request_made = 0;
}
long allocations_made() { return allocation_counter; }
int32_t largest_request() { return largest_request_made; }
void set_free_memory(int64_t bytes) { free_memory_override = bytes; }
}  // namespace testing

}  // namespace vpf::platform
