// The message hook for host programs that supply none: the lines on
// standard output, and no second try.
//
// A host's own show_lines takes the place of this one.  Where the compiler
// has weak symbols this definition is weak, so that the host's wins in any
// link.  Without them it still loses: this file holds nothing else, so a
// static library's linker never takes it in when the host defines
// show_lines, and a shared library's call goes to the host's definition,
// which comes first in the symbol lookup.
#include "internal.h"

#if defined(__has_attribute)
#if __has_attribute(weak)
#define VPF_DEFAULT_HOOK __attribute__((weak))
#endif
#endif
#ifndef VPF_DEFAULT_HOOK
#define VPF_DEFAULT_HOOK
#endif

extern "C" VPF_DEFAULT_HOOK int16_t show_lines(char **lines, int16_t n) {
    for (int16_t i = 0; i < n; ++i) {
        std::fputs(lines[i], vpf::console());
        std::fputc('\n', vpf::console());
    }
    return 0;
}
