// The library's message hook, for a host that is a Python process.
//
// A failed open of a table file would ask for the data disc and wait for
// the user to act; inside Python nobody is at a console, and the open's
// failure comes back as an OSError with the reason.  So the prompt is not
// shown and the open is not tried again.
#include "vpftable.h"

extern "C" int16_t show_lines(char **lines, int16_t n) {
    (void)lines;
    (void)n;
    return 0;
}
