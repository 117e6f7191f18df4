#include "header_probe.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vpftable.h"

namespace vpfpy {

namespace {

// The scratch descriptor owns nothing but the columns the parse made;
// close_table releases those (and, told the rows are in a file and the
// positions computed, nothing else).
int32_t parse_and_release(table_desc &probe) {
    (void)parse_data_def(&probe);
    const int32_t columns = probe.column_count;
    probe.open_mode = mode_read;
    probe.row_storage = storage_file;
    probe.index_storage = storage_computed;
    probe.table_file = nullptr;
    probe.definition_text = nullptr;
    probe.is_open = 1;
    close_table(&probe);
    return columns;
}

}  // namespace

int32_t columns_in_file_header(const std::string &path) {
    FILE *file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return 0;
    table_desc probe{};
    probe.open_mode = mode_read;
    probe.table_file = file;
    const int32_t columns = parse_and_release(probe);
    std::fclose(file);
    return columns;
}

int32_t columns_in_definition(const std::string &definition) {
    char *text = static_cast<char *>(std::malloc(definition.size() + 1));
    if (text == nullptr) throw std::bad_alloc();
    std::memcpy(text, definition.c_str(), definition.size() + 1);
    table_desc probe{};
    probe.open_mode = mode_write;
    probe.definition_text = text;
    const int32_t columns = parse_and_release(probe);
    std::free(text);
    return columns;
}

}  // namespace vpfpy
