// The data-disc prompt around an open that the caller chooses.
#pragma once

#include <cstdio>

namespace vpf {

using stream_opener = FILE *(*)(const char *path, const char *mode);

// open_with_prompt, with each try made by open.
FILE *prompted_open(const char *path, const char *mode, const char *disc_name, stream_opener open);

}  // namespace vpf
