// The machine services the table library was written against - the
// critical-error vector, DOS string output, the console key wait, the
// display mode, the heap's free-memory figure and the program-end calls -
// mapped onto a POSIX system.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vpf::platform {

// ---- critical-error vector -------------------------------------------------
// A handler gets the error code, the device word (top bit clear: a disk) and
// the device header, and answers the action code (0: ignore the error).
using critical_handler = int (*)(int error_code, int device_info, void *device_header);

critical_handler get_critical_handler();
void set_critical_handler(critical_handler handler);

// Raises a critical error through the handler in force, as the system would
// when a device fails during a call.  Returns the handler's action code, or
// 0 when no handler is installed.
int raise_critical_error(int error_code, int device_info);

// The way back from a critical error straight to the program: the call that
// met the error fails with code.  Returns code, for the handler to pass on.
int critical_error_return(int code);

// ---- console ---------------------------------------------------------------
// Writes text up to its '$' straight to the standard output's descriptor,
// past any buffered stream.
void dos_print(const char *text);

// Whether standard input is a terminal, where somebody can answer a wait.
bool input_is_terminal();

// Waits for one key, without echo, when standard input is a terminal; does
// not wait otherwise (pipes, batch runs).
void wait_for_key();

// The display is never in a graphics mode here: the current mode is -1.
int graphics_mode();
void leave_graphics_mode();

// ---- memory ------------------------------------------------------------
// Bytes the system still has available, at most INT32_MAX.
int32_t free_memory();

// A block of size bytes from malloc, or none for a request of 0 bytes or
// below, or when the heap (or a test) refuses.
void *allocate(int32_t size);
void *reallocate(void *block, int32_t size);

// ---- program end -------------------------------------------------------
[[noreturn]] void exit_program(int status);  // flushes streams first
[[noreturn]] void abnormal_termination();    // "Abnormal program termination", 3

// ---- test seams ----------------------------------------------------------
// Only the test library (memory.cpp built with VPF_TEST_SEAMS) defines
// these; the installed library neither has them nor counts its requests.
namespace testing {
// Makes the n-th allocation from now (1 = the next) fail, and every one after
// it when sticky; 0 turns the seam off.
void fail_allocation(long n, bool sticky = false);
// Makes the first-th and the second-th allocation from now fail (second
// after first), and no other.
void fail_two_allocations(long first, long second);
// Number of allocations made since the last fail_allocation call.
long allocations_made();
// The largest single request, in bytes, since the last fail_allocation
// call (refused requests count too).
int32_t largest_request();
// Replaces the free-memory figure; a negative value restores the real one.
void set_free_memory(int64_t bytes);
}  // namespace testing

}  // namespace vpf::platform
