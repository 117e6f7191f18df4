// Closing a table: the index header of a written table completed, then
// everything the descriptor owns released, once.  For a written table the
// close is where the rows still buffered reach the files, so it tells
// whether every transfer since the open succeeded.
#include <cstdlib>

#include "internal.h"
#include "release_columns.h"
#include "spare_row_block.h"
#include "table_streams.h"

namespace {

// The header is written in the table's own byte order whatever table was
// used last, and the setting in force is left as it was found.  The move
// to the start flushes the entries still buffered; unlike rewind, it keeps
// the error indicator of a transfer that failed before.
bool complete_index_header(const table_desc &table) {
    const int16_t saved = byte_swap_active;
    byte_swap_active = vpf::swap_flag_for(table.msb_first);
    bool ok = std::fseek(table.index_file, 0, SEEK_SET) == 0;
    ok = VpfWrite(&table.row_count, elem_long, 1, table.index_file) > 0 && ok;
    ok = VpfWrite(&table.header_length, elem_long, 1, table.index_file) > 0 && ok;
    byte_swap_active = saved;
    return ok && std::ferror(table.index_file) == 0;
}

// Whether everything given to a stream of a written table reached its file:
// no transfer failed, and the final flush and close succeed.
bool closed_whole(FILE *file) {
    const bool healthy = std::ferror(file) == 0;
    return vpf::streams::close(file) == 0 && healthy;
}

// Closes the stream; false when it was written and something did not
// reach its file.
bool close_stream(FILE *file, const table_desc &table) {
    if (table.open_mode != mode_write) {
        vpf::streams::close(file);
        return true;
    }
    return closed_whole(file);
}

bool release_rows(table_desc &table) {
    bool ok = true;
    switch (table.row_storage) {
        case storage_resident:
            for (int32_t i = 0; i < table.row_count; ++i) release_row(table.row_cache[i], table);
            std::free(table.row_cache);
            table.row_cache = nullptr;
            break;
        case storage_file:
            ok = close_stream(table.table_file, table);
            table.table_file = nullptr;
            break;
        default:
            std::fprintf(vpf::console(), "%s%s: unknown storage flag: %d\n", table.directory,
                         table.table_name, int(table.row_storage));
            break;
    }
    return ok;
}

bool release_index(table_desc &table) {
    bool ok = true;
    switch (table.index_storage) {
        case storage_resident:
            std::free(table.index_entries);
            table.index_entries = nullptr;
            break;
        case storage_file:
            ok = close_stream(table.index_file, table);
            table.index_file = nullptr;
            break;
        case storage_computed: break;
        default:
            std::fprintf(vpf::console(), "%s%s: unknown index storage flag: %d\n", table.directory,
                         table.table_name, int(table.index_storage));
            break;
    }
    return ok;
}

}  // namespace

extern "C" int32_t close_table_checked(table_desc *table) {
    if (table == nullptr || table->is_open != 1) return -1;
    bool ok = true;
    if (table->open_mode == mode_write && table->index_file != nullptr)
        ok = complete_index_header(*table);
    vpf::release_columns(*table);
    ok = release_rows(*table) && ok;
    ok = release_index(*table) && ok;
    // The block kept for the next row read goes with the table.
    vpf::drop_kept_row_block();
    table->column_count = 0;
    std::free(table->directory);
    table->directory = nullptr;
    table->is_open = 0;
    return ok ? 0 : -1;
}

extern "C" void close_table(table_desc *table) { (void)close_table_checked(table); }
