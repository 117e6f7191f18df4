// The library's version, as the build configured it.
#include "internal.h"
#include "vpftable_version.h"

extern "C" const char *vpftable_version(void) { return VPFTABLE_VERSION_STRING; }
