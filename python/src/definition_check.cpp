#include "definition_check.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "vpftable.h"

namespace vpfpy {

// The scratch descriptor owns nothing but the columns the parse made;
// close_table releases those (and, told the rows are in a file and the
// positions computed, nothing else).
int32_t columns_in_definition(const std::string &definition) {
    char *text = static_cast<char *>(std::malloc(definition.size() + 1));
    if (text == nullptr) throw std::bad_alloc();
    std::memcpy(text, definition.c_str(), definition.size() + 1);
    table_desc probe{};
    probe.open_mode = mode_write;
    probe.definition_text = text;
    (void)parse_data_def(&probe);
    const int32_t columns = probe.column_count;
    std::free(text);
    probe.definition_text = nullptr;
    probe.open_mode = mode_read;
    probe.row_storage = storage_file;
    probe.index_storage = storage_computed;
    probe.is_open = 1;
    close_table(&probe);
    return columns;
}

}  // namespace vpfpy
