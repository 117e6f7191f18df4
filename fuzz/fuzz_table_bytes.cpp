// Table bytes and index bytes, split from one input: the first two bytes give
// the table file's share.  Opens the pair both ways, fetches every row and
// takes every field by position and by name, and writes every row in each
// of tabdump's formats, every value of every type, as the dump library
// formats them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dump/output_sink.h"
#include "dump/table_formats.h"
#include "dump/value_format.h"
#include "fuzz_scratch.h"
#include "platform.h"
#include "vpfhandle.h"
#include "vpftable.h"

namespace {

FILE *discarded() {
    static FILE *null_device = std::fopen("/dev/null", "wb");
    return null_device;
}

// Every format's writer for one table, and each value once more alone.
class every_format {
public:
    explicit every_format(const table_desc &table) : table_(table), out_(discarded()) {
        for (const dump::dump_format format :
             {dump::dump_format::text, dump::dump_format::csv, dump::dump_format::jsonl,
              dump::dump_format::geojson}) {
            const dump::table_layout layout = dump::lay_out(table, {}, std::nullopt, format);
            if (!layout.error.empty()) continue;
            writers_.emplace_back(out_, format, dump::byte_form::utf8, false);
            writers_.back().begin_table("tab", table, layout);
        }
    }
    ~every_format() {
        for (dump::table_writer &writer : writers_) writer.finish();
    }
    every_format(const every_format &) = delete;
    every_format &operator=(const every_format &) = delete;

    void write(int32_t n, table_row classic) {
        if (classic == nullptr) return;
        table_row row = as_formats_take(classic);
        for (dump::table_writer &writer : writers_) writer.write_row(n, row);
        for (int32_t c = 0; c < table_.column_count; ++c) {
            const column_def &column = table_.columns[c];
            if (!dump::is_dumped(column)) continue;
            dump::write_text_value(out_, column, row[c], dump::byte_form::raw);
            dump::write_csv_value(out_, column, row[c], dump::byte_form::raw);
            dump::write_json_value(out_, column, row[c]);
            dump::write_geojson_geometry(out_, column.type_code, row[c]);
        }
    }

private:
    // The row as the formats take it: key triplets as the handle gives
    // them, the rest as they are.
    table_row as_formats_take(table_row classic) {
        fields_.assign(classic, classic + table_.column_count + 1);
        keys_.clear();
        for (int32_t c = 0; c < table_.column_count; ++c) {
            if (table_.columns[c].type_code != 'K' || classic[c].data == nullptr) continue;
            for (int32_t i = 0; i < classic[c].count; ++i) {
                key_triplet key;
                std::memcpy(
                    &key,
                    static_cast<const unsigned char *>(classic[c].data) + size_t(i) * sizeof key,
                    sizeof key);
                keys_.push_back(vpfh_key{key.row_id, key.tile_id, key.external_id, key.size_codes});
            }
        }
        size_t at = 0;
        for (int32_t c = 0; c < table_.column_count; ++c) {
            if (table_.columns[c].type_code != 'K' || classic[c].data == nullptr) continue;
            fields_[size_t(c)].data = keys_.data() + at;
            at += size_t(classic[c].count);
        }
        return fields_.data();
    }

    std::vector<field_value> fields_;
    std::vector<vpfh_key> keys_;
    const table_desc &table_;
    dump::output out_;
    std::vector<dump::table_writer> writers_;
};

constexpr int32_t max_rows_walked = 4096;
constexpr int32_t rows_taken_by_every_name = 4;

void take_fields(const table_desc &table, int32_t row_number, every_format &formats) {
    table_row row = fetch_row(row_number, table);
    formats.write(row_number, row);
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
    {
        every_format formats(table);
        for (int32_t n = 1; n <= rows; ++n) take_fields(table, n, formats);
    }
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
