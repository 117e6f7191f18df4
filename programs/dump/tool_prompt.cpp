// The table tools' data-disc prompt: the lines go to standard error, so
// that standard output carries data only, and the open is not tried again.
// Built as an object of its own that every tool links whole, so that it
// takes the place of the library's default, which writes to standard
// output; the dump library proper leaves show_lines to its user.
#include <cstdio>

#include "vpftable.h"

extern "C" int16_t show_lines(char **lines, int16_t n) {
    for (int16_t i = 0; i < n; ++i) std::fprintf(stderr, "%s\n", lines[i]);
    return 0;
}
