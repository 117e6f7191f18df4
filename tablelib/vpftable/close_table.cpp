// Closing a table: the index header of a written table completed, then
// everything the descriptor owns released, once.
#include <cstdlib>

#include "internal.h"
#include "release_columns.h"
#include "table_streams.h"

namespace {

// The header is written in the table's own byte order whatever table was
// used last, and the setting in force is left as it was found.
void complete_index_header(const table_desc &table) {
    const int16_t saved = byte_swap_active;
    byte_swap_active = vpf::swap_flag_for(table.msb_first);
    std::rewind(table.index_file);
    VpfWrite(&table.row_count, elem_long, 1, table.index_file);
    VpfWrite(&table.header_length, elem_long, 1, table.index_file);
    byte_swap_active = saved;
}

void release_rows(table_desc &table) {
    switch (table.row_storage) {
        case storage_resident:
            for (int32_t i = 0; i < table.row_count; ++i) release_row(table.row_cache[i], table);
            std::free(table.row_cache);
            table.row_cache = nullptr;
            break;
        case storage_file:
            vpf::streams::close(table.table_file);
            table.table_file = nullptr;
            break;
        default:
            std::fprintf(vpf::console(), "%s%s: unknown storage flag: %d\n", table.directory,
                         table.table_name, int(table.row_storage));
            break;
    }
}

void release_index(table_desc &table) {
    switch (table.index_storage) {
        case storage_resident:
            std::free(table.index_entries);
            table.index_entries = nullptr;
            break;
        case storage_file:
            vpf::streams::close(table.index_file);
            table.index_file = nullptr;
            break;
        case storage_computed: break;
        default:
            std::fprintf(vpf::console(), "%s%s: unknown index storage flag: %d\n", table.directory,
                         table.table_name, int(table.index_storage));
            break;
    }
}

}  // namespace

extern "C" void close_table(table_desc *table) {
    if (table == nullptr || table->is_open != 1) return;
    if (table->open_mode == mode_write && table->index_file != nullptr)
        complete_index_header(*table);
    vpf::release_columns(*table);
    release_rows(*table);
    release_index(*table);
    table->column_count = 0;
    std::free(table->directory);
    table->directory = nullptr;
    table->is_open = 0;
}
