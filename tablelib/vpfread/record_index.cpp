// Where row n lies in the table file and how long it is: from the index
// held in memory, from the index file, or computed for fixed-length rows.
//
// The index file is an 8-byte header (row count, header length) followed by
// one {offset, length} pair per row, so row n's entry starts at byte 8 n.
#include "record_index.h"

#include "internal.h"
#include "rows.h"
#include "stdio_access.h"
#include "table_streams.h"

namespace {

// Positions the index file at row n's entry; the 64-bit product keeps huge
// row counts from wrapping to a position before the entries.
void seek_entry(const vpf::streams::stream &index, int32_t n) {
    index.seek_to(int64_t(n) * int64_t(sizeof(index_entry)));
}

// One word of the index file; false, with the message, when it is not there.
bool read_index_word(FILE *index_file, int32_t &word) {
    if (index_file != nullptr && VpfRead(&word, elem_long, 1, index_file) != 0) return true;
    std::fputs("\nindex_length: error reading index.", vpf::messages());
    return false;
}

int32_t offset_from_file(int32_t n, const vpf::streams::stream &index) {
    if (index.file() != nullptr) seek_entry(index, n);
    int32_t offset = 0;
    return read_index_word(index.file(), offset) ? offset : 0;
}

// Row n's entry, read whole: the offset as offset_from_file reads it, the
// length when it is there too (else 0, without a message).
index_entry entry_from_file(int32_t n, const vpf::streams::stream &index) {
    FILE *file = index.file();
    if (file == nullptr) {
        std::fputs("\nindex_length: error reading index.", vpf::messages());
        return {0, 0};
    }
    seek_entry(index, n);
    uint32_t words[2] = {0, 0};
    const size_t got = vpf::stdio::read_items(words, sizeof(uint32_t), 2, file);
    if (got == 0) {
        std::fputs("\nindex_length: error reading index.", vpf::messages());
        return {0, 0};
    }
    if (byte_swap_active != 0) {
        words[0] = __builtin_bswap32(words[0]);
        words[1] = __builtin_bswap32(words[1]);
    }
    return {int32_t(words[0]), got == 2 ? int32_t(words[1]) : 0};
}

int32_t length_from_file(int32_t n, const vpf::streams::stream &index) {
    if (index.file() != nullptr) seek_entry(index, n);
    int32_t offset = 0;
    int32_t length = 0;
    (void)read_index_word(index.file(), offset);
    return read_index_word(index.file(), length) ? length : 0;
}

// Fixed-length rows follow each other from the end of the header.  Wraps
// like 32-bit arithmetic, without its undefined behaviour.
int32_t computed_offset(int32_t n, const table_desc &table) {
    return int32_t(
        uint32_t(int64_t(table.header_length) + int64_t(n - 1) * int64_t(table.record_length)));
}

void report_unknown_storage(int32_t n, const table_desc &table) {
    if (table.open_mode == mode_write && n != table.row_count)
        std::fprintf(vpf::row_messages(), "\nindex_length: error trying to access row %d", int(n));
}

}  // namespace

// A table without rows has no entry to look at: its rows would begin where
// the header ends, and take no room.
int32_t vpf::row_offset(int32_t n, const table_desc &table) {
    byte_swap_active = swap_flag_for(table.msb_first);
    n = clamp_row(n, table.row_count);
    switch (table.index_storage) {
        case storage_resident:
            return n < 1 ? table.header_length : table.index_entries[n - 1].offset;
        case storage_file:
            return n < 1 ? table.header_length
                         : offset_from_file(n, streams::find(table.index_file));
        case storage_computed: return n < 1 ? table.header_length : computed_offset(n, table);
        default: report_unknown_storage(n, table); return 0;
    }
}

index_entry vpf::row_extent(int32_t n, const table_desc &table) {
    byte_swap_active = swap_flag_for(table.msb_first);
    n = clamp_row(n, table.row_count);
    const index_entry before_rows{table.header_length, 0};
    switch (table.index_storage) {
        case storage_resident: return n < 1 ? before_rows : table.index_entries[n - 1];
        case storage_file:
            return n < 1 ? before_rows : entry_from_file(n, streams::find(table.index_file));
        case storage_computed:
            return n < 1 ? before_rows
                         : index_entry{computed_offset(n, table), table.record_length};
        default: report_unknown_storage(n, table); return {0, 0};
    }
}

extern "C" int32_t row_file_offset(int32_t n, table_desc table) {
    return vpf::row_offset(n, table);
}

extern "C" int32_t index_length(int32_t n, table_desc table) {
    byte_swap_active = vpf::swap_flag_for(table.msb_first);
    n = vpf::clamp_row(n, table.row_count);
    switch (table.index_storage) {
        case storage_resident: return n < 1 ? 0 : table.index_entries[n - 1].length;
        case storage_file:
            return n < 1 ? 0 : length_from_file(n, vpf::streams::find(table.index_file));
        case storage_computed: return n < 1 ? 0 : table.record_length;
        default: report_unknown_storage(n, table); return 0;
    }
}
