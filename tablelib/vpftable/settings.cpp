// The process-wide settings of the library.
#include <bit>

#include "internal.h"

extern "C" {
int16_t byte_swap_active = 0;
FILE *error_stream = nullptr;
char data_drive = '\0';
int16_t last_device_error = 0;
const double null_double = std::bit_cast<double>(UINT64_C(0x7FFFFFFFFFFFFFFF));
}
