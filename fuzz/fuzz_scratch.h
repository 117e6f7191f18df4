// A private directory for the files a fuzz input becomes, made once per run.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "vpftable.h"

namespace fuzz {

// Removed, with the files in it, when the run ends normally.
inline const std::string &scratch_dir() {
    static const std::string dir = [] {
        std::string pattern = "/tmp/vpftable-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    static const bool cleaned_at_exit = std::atexit([] {
                                            std::error_code ignored;
                                            std::filesystem::remove_all(dir, ignored);
                                        }) == 0;
    (void)cleaned_at_exit;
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
