// The process-wide settings of the library.
#include <bit>

#include "column_types.h"
#include "internal.h"

extern "C" {
int16_t byte_swap_active = 0;
FILE *error_stream = nullptr;
FILE *row_error_stream = nullptr;
FILE *console_stream = nullptr;
// Compared without regard to case with a path's first character; a match makes a failed open
// final, without prompting.
char data_drive = '\0';
int16_t last_device_error = 0;
int16_t wait_for_keys = 1;
const double null_double = std::bit_cast<double>(vpf::null_double_bits);
}
