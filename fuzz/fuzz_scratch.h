// A private directory for the files a fuzz input becomes, made once per run.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "vpftable.h"

namespace fuzz {

inline const std::string &scratch_dir() {
    static const std::string dir = [] {
        std::string pattern = "/tmp/vpftable-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return dir;
}

inline void write_file(const std::string &path, const unsigned char *data, size_t size) {
    FILE *file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
}

// The library's messages are not the point of a fuzz run.
inline void silence_messages() {
    static FILE *sink = std::fopen("/dev/null", "w");
    error_stream = sink;
}

}  // namespace fuzz
