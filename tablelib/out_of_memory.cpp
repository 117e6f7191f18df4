/*
 * Prints the out-of-memory message and its two numbers to the console stream, then ends the
 * program with status 1.
 */
#include "internal.h"
#include "platform.h"

namespace vpf {

void report_exhaustion(const char *message, const char *numbers_format, int32_t size) {
    std::fputs(message, console());
    std::fprintf(console(), numbers_format, long(size), long(platform::free_memory()));
    // Flushed first so the report shows while the program waits for a key.
    std::fflush(console());
    if (wait_for_keys != 0) platform::wait_for_key();
    if (platform::graphics_mode() >= 0) platform::leave_graphics_mode();
    platform::exit_program(1);
}

}  // namespace vpf
