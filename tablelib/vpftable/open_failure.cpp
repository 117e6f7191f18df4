// The reason of the last failed open, process-wide like the library's
// other settings.  The path is a copy of its own, since the open gives
// back every block it made before it returns.
#include "open_failure.h"

#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "platform.h"

namespace {

int32_t last_error = 0;
char *last_path = nullptr;

}  // namespace

void vpf::clear_open_failure() {
    std::free(last_path);
    last_path = nullptr;
    last_error = 0;
}

// A copy that finds no memory leaves the path empty: the reason is what
// matters, and running out of memory here must not end the program.
void vpf::record_open_failure(int error, const char *path) {
    std::free(last_path);
    const size_t length = std::strlen(path);
    last_path = static_cast<char *>(vpf::platform::allocate(int32_t(length + 1)));
    if (last_path != nullptr) std::memcpy(last_path, path, length + 1);
    last_error = error;
}

extern "C" int32_t vpf_open_error(void) { return last_error; }

extern "C" const char *vpf_open_error_path(void) { return last_path != nullptr ? last_path : ""; }
