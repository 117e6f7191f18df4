/*
 * Holds one critical-error handler for the whole process and does console output, key waits and
 * program end through POSIX and C library calls. The handler last given to set_critical_handler is
 * the one raise_critical_error calls, and a null one takes it out again.
 */
#include "platform.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vpf::platform {

namespace {
critical_handler installed_handler = nullptr;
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
        // write may take only part of the text, so the loop goes on from what is left; an error
        // ends it without a report.
        ssize_t written = ::write(STDOUT_FILENO, text, length);
        if (written <= 0) return;
        text += written;
        length -= size_t(written);
    }
}

bool input_is_terminal() { return ::isatty(STDIN_FILENO) != 0; }

void wait_for_key() {
    if (!input_is_terminal()) return;
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
    termios raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    // The read blocks until one byte arrives, with no timeout.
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

void exit_program(int status) {
    std::fflush(nullptr);
    std::exit(status);
}

void abnormal_termination() {
    std::fflush(nullptr);
    std::fputs("Abnormal program termination\n", stderr);
    std::fflush(stderr);
    // _Exit runs no atexit handlers or static destructors and may leave streams unflushed, hence
    // the flushes before it.
    std::_Exit(3);
}

}  // namespace vpf::platform
