// Unlocked stream transfers where the C library has them: the library is
// single-threaded by contract, and the lock costs more than a small copy.
#pragma once

#include <cstdio>

namespace vpf {

inline size_t read_items(void *buffer, size_t size, size_t count, FILE *file) {
#if defined(__GLIBC__)
    return fread_unlocked(buffer, size, count, file);
#else
    return std::fread(buffer, size, count, file);
#endif
}

inline size_t write_items(const void *buffer, size_t size, size_t count, FILE *file) {
#if defined(__GLIBC__)
    return fwrite_unlocked(buffer, size, count, file);
#else
    return std::fwrite(buffer, size, count, file);
#endif
}

inline int read_char(FILE *file) {
#if defined(__GLIBC__)
    return getc_unlocked(file);
#else
    return std::getc(file);
#endif
}

}  // namespace vpf
