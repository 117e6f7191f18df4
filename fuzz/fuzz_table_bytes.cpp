// Table bytes and index bytes, split from one input: the first two bytes give
// the table file's share.  Opens the pair both ways, fetches every row and
// takes every field by position and by name.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz_scratch.h"
#include "platform.h"
#include "vpftable.h"

namespace {

constexpr int32_t max_rows_walked = 4096;
constexpr int32_t rows_taken_by_every_name = 4;

void take_fields(const table_desc &table, int32_t row_number) {
    table_row row = fetch_row(row_number, table);
    for (int32_t column = 0; column <= table.column_count; ++column) {
        unsigned char single[32] = {};
        int32_t count = 0;
        if (void *values = extract_field(column, row, table, single, &count)) std::free(values);
        if (column < table.column_count && table.columns[column].type_code == 'D' &&
            table.columns[column].element_count == 1 && row != nullptr &&
            row[column].data != nullptr) {
            char out[64];
            format_date_text(reinterpret_cast<char *>(single), out);
        }
        (void)field_offset(static_cast<int16_t>(column), row, table);
    }
    release_row(row, table);
    // Each name fetches the row again, so the first rows are taken by every
    // name, the others by their last column's only.
    const int32_t first = row_number <= rows_taken_by_every_name ? 0 : table.column_count - 1;
    for (int32_t column = first < 0 ? 0 : first; column < table.column_count; ++column) {
        int32_t count = 0;
        unsigned char single[32];
        const char *name = table.columns[column].column_name;
        if (void *values = extract_named_field(name, row_number, table, single, &count))
            std::free(values);
    }
}

void walk(const std::string &path, int16_t storage_request) {
    table_desc table = vpf_open_table(path.c_str(), storage_request, "rb", nullptr);
    const int32_t rows = table.row_count < max_rows_walked ? table.row_count : max_rows_walked;
    for (int32_t n = 1; n <= rows; ++n) take_fields(table, n);
    if (table.is_open) (void)index_length(table.row_count, table);
    close_table(&table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::silence_messages();
    if (size < 2) return 0;
    size_t table_size = (size_t(data[0]) << 8 | data[1]);
    data += 2;
    size -= 2;
    if (table_size > size) table_size = size;

    const std::string table_path = fuzz::scratch_dir() + "/tab";
    const std::string index_path = fuzz::scratch_dir() + "/tax";
    fuzz::write_file(table_path, data, table_size);
    fuzz::write_file(index_path, data + table_size, size - table_size);
    vpf::platform::testing::fail_allocation(0);
    walk(table_path, 1);
    walk(table_path, 0);
    // However damaged, the files decide how much is asked for: at most a
    // column definition per header byte, a key triplet's 13 bytes per
    // stored byte, the streams' buffers, and the mebibyte of blanks that
    // the null values of fixed texts may take in a small file.
    const int64_t bound =
        int64_t(sizeof(column_def) + 16) * int64_t(size) + int64_t(512) * 1024 + (int64_t(1) << 20);
    if (vpf::platform::testing::largest_request() > bound) std::abort();
    return 0;
}
