// The table handle and the classic interface on the same bytes: table and
// index split from one input as fuzz_table_bytes splits them, opened both
// ways, every row read both ways.  Where both open the table they must
// agree on its schema and row count, and on every row: the same values,
// or both refuse it.  The handle may refuse more, and only where it says
// why: an index that holds more or fewer entries than its count (the
// classic reader cuts the count to the entries), or an entry that points
// outside the table's rows.  Aborts at the first disagreement.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "column_types.h"
#include "fuzz_scratch.h"
#include "platform.h"
#include "vpfhandle.h"
#include "vpftable.h"

namespace {

constexpr int32_t max_rows_compared = 4096;

[[noreturn]] void disagree(const char *what, int32_t row = 0, int32_t column = -1) {
    std::fprintf(stderr, "the interfaces disagree: %s (row %ld, column %ld)\n", what, long(row),
                 long(column));
    std::abort();
}

void agree(bool same, const char *what, int32_t row = 0, int32_t column = -1) {
    if (!same) disagree(what, row, column);
}

// A classic text as the handle gives it: cut at its first NUL.
std::string_view classic_text(const column_def &column, const field_value &field) {
    if (field.data == nullptr || field.count <= 0) return {};
    const auto *text = static_cast<const char *>(field.data);
    if (field.count == 1 && column.type_code == 'T') return {text, text[0] != '\0' ? 1u : 0u};
    return {text, strnlen(text, size_t(field.count))};
}

void compare_value(const column_def &column, const field_value &field, const vpfh_row *row,
                   int32_t n, int32_t c) {
    const char type = column.type_code;
    if (type == 'X') return;
    agree(vpfh_count(row, c) == field.count, "element count", n, c);
    if (type == 'T') {
        int32_t length = 0;
        const char *text = vpfh_text(row, c, &length);
        agree(std::string_view(text, size_t(length)) == classic_text(column, field), "text", n, c);
        return;
    }
    if (field.count <= 0) return;
    agree(field.data != nullptr, "the classic value has its data", n, c);
    if (type == 'K') {
        const vpfh_key *keys = vpfh_keys(row, c);
        for (int32_t i = 0; i < field.count; ++i) {
            key_triplet key;
            std::memcpy(&key,
                        static_cast<const unsigned char *>(field.data) + size_t(i) * sizeof key,
                        sizeof key);
            agree(keys[i].width_codes == key.size_codes && keys[i].row_id == key.row_id &&
                      keys[i].tile_id == key.tile_id && keys[i].external_id == key.external_id,
                  "key triplet", n, c);
        }
        return;
    }
    // Dates lie 20 bytes apart in both; other elements as wide as stored.
    const size_t bytes = size_t(field.count) * size_t(vpf::stored_size(type));
    agree(std::memcmp(vpfh_elements(row, c), field.data, bytes) == 0, "elements", n, c);
}

void compare_schema(const table_desc &classic, const vpfh_table *handle) {
    agree(vpfh_column_count(handle) == classic.column_count, "column count");
    agree(vpfh_byte_order(handle) == (classic.msb_first != 0 ? 'M' : 'L'), "byte order");
    const int32_t length = classic.record_length > 0 ? classic.record_length : -1;
    agree(vpfh_record_length(handle) == length, "record length");
    agree(vpfh_row_count(handle) == classic.row_count, "row count");
    agree(std::string_view(vpfh_description(handle)).starts_with(classic.table_description),
          "description");
    for (int32_t c = 0; c < classic.column_count; ++c) {
        const column_def &column = classic.columns[c];
        vpfh_column_info info{};
        agree(vpfh_column(handle, c, &info) == VPFH_OK, "column info", 0, c);
        agree(std::strcmp(info.name, column.column_name) == 0, "column name", 0, c);
        agree(info.type == column.type_code, "column type", 0, c);
        agree(info.count == (column.element_count < 0 ? -1 : column.element_count), "column count",
              0, c);
        agree(info.key_kind == column.key_kind, "key kind", 0, c);
        agree(std::string_view(info.description).starts_with(column.column_description),
              "column description", 0, c);
    }
}

void compare_rows(const table_desc &classic, vpfh_table *handle) {
    const int32_t rows =
        classic.row_count < max_rows_compared ? classic.row_count : max_rows_compared;
    for (int32_t n = 1; n <= rows; ++n) {
        table_row row = read_row_at(n, classic);
        const vpfh_row *view = nullptr;
        const vpfh_status status = vpfh_row_at(handle, n, &view);
        if (status == VPFH_INDEX_DAMAGED) {
            release_row(row, classic);
            continue;
        }
        agree(status == VPFH_OK || status == VPFH_DAMAGED_ROW, "a row's status", n);
        agree((row != nullptr) == (status == VPFH_OK), "whether the row decodes", n);
        if (row != nullptr)
            for (int32_t c = 0; c < classic.column_count; ++c)
                compare_value(classic.columns[c], row[c], view, n, c);
        release_row(row, classic);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::silence_messages();
    row_error_stream = error_stream;
    wait_for_keys = 0;
    if (size < 2) return 0;
    size_t table_size = (size_t(data[0]) << 8 | data[1]);
    data += 2;
    size -= 2;
    if (table_size > size) table_size = size;
    const std::string table_path = fuzz::scratch_dir() + "/tab";
    fuzz::write_file(table_path, data, table_size);
    fuzz::write_file(fuzz::scratch_dir() + "/tax", data + table_size, size - table_size);
    vpf::platform::testing::fail_allocation(0);

    table_desc classic = vpf_open_table(table_path.c_str(), storage_file, "rb", nullptr);
    vpfh_table *handle = nullptr;
    const vpfh_status status = vpfh_open(table_path.c_str(), &handle);
    // The header is read alike: refused by both or by neither.
    const bool classic_refused = !classic.is_open && vpf_open_error() == VPF_ERROR_NOT_A_TABLE;
    agree(classic_refused == (status == VPFH_NOT_A_TABLE), "whether the header is a table's");
    if (status == VPFH_OK) {
        agree(classic.is_open != 0, "whether the table opens");
        compare_schema(classic, handle);
        compare_rows(classic, handle);
    } else if (classic.is_open) {
        agree(status == VPFH_INDEX_DAMAGED, "whether the table opens");
    }
    vpfh_close(handle);
    close_table(&classic);
    return 0;
}
