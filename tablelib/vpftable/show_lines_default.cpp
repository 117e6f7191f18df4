// The message hook for host programs that supply none: the lines on
// standard output, and no second try.  A program's own show_lines takes
// its place at link time.
#include "internal.h"

extern "C" __attribute__((weak)) int16_t show_lines(char **lines, int16_t n) {
    for (int16_t i = 0; i < n; ++i) std::puts(lines[i]);
    return 0;
}
