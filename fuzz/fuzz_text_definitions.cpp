// A text definition file: the definition string, then every logical line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_scratch.h"
#include "vpftable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::silence_messages();
    FILE *file = size > 0 ? fmemopen(const_cast<uint8_t *>(data), size, "rb") : std::tmpfile();
    if (file == nullptr) return 0;
    std::free(read_text_defstr(file, nullptr));
    std::rewind(file);
    while (char *line = get_line(file)) std::free(line);
    std::fclose(file);
    return 0;
}
