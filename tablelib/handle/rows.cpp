// Moving to a row: its stored bytes taken from the window over the table
// file, decoded by the handle's steps into the handle's own block (which
// grows to the widest row and is then reused), its key triplets decoded
// into the handle's key array.
#include <algorithm>
#include <cstring>
#include <new>

#include "column_types.h"
#include "table.h"
#include "vpfread/row_decode.h"

namespace vpf::handle {

namespace {

// Where row n lies: computed for fixed rows, from the index for others.
row_place place_of(const vpfh_table &table, int32_t n) {
    if (table.schema.record_length > 0)
        return {table.header_length + int64_t(n - 1) * table.schema.record_length,
                table.schema.record_length};
    return table.index[size_t(n - 1)];
}

uint32_t word_at(const unsigned char *bytes, bool swapping) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return swapping ? __builtin_bswap32(word) : word;
}

// Why the value of column stop.column does not decode: its count as
// stored, or the row's end before its bytes.
vpfh_status report_damage(vpfh_table &table, int32_t n, const vpf::value_stop &stop,
                          std::span<const unsigned char> bytes) {
    const column &c = table.schema.columns[size_t(stop.column)];
    const vpf::column_step &step = table.steps[size_t(stop.column)];
    const size_t left = bytes.size() - stop.offset;
    if (step.counted) {
        if (left < 4)
            return fail_row(table, VPFH_DAMAGED_ROW, n, stop.column,
                            "row %ld, column %ld (%s): the row ends before the element count",
                            long(n), long(stop.column), c.name.c_str());
        const auto count = int32_t(word_at(bytes.data() + stop.offset, table.swapping));
        if (count < 0)
            return fail_row(table, VPFH_DAMAGED_ROW, n, stop.column,
                            "row %ld, column %ld (%s): negative count %ld", long(n),
                            long(stop.column), c.name.c_str(), long(count));
        return fail_row(table, VPFH_DAMAGED_ROW, n, stop.column,
                        "row %ld, column %ld (%s): count %ld runs past the row's end", long(n),
                        long(stop.column), c.name.c_str(), long(count));
    }
    return fail_row(table, VPFH_DAMAGED_ROW, n, stop.column,
                    "row %ld, column %ld (%s): the value runs past the row's end", long(n),
                    long(stop.column), c.name.c_str());
}

// The packed triplets of every key column, decoded into the key array.
void decode_keys(vpfh_table &table) {
    size_t total = 0;
    for (const int32_t col : table.key_columns) total += size_t(table.fields[size_t(col)].count);
    if (table.keys.size() < total) table.keys.resize(total);
    size_t at = 0;
    for (const int32_t col : table.key_columns) {
        const field_value &field = table.fields[size_t(col)];
        table.key_start[size_t(col)] = at;
        const auto *packed = static_cast<const unsigned char *>(field.data);
        for (int32_t i = 0; i < field.count; ++i, ++at) {
            key_triplet key;
            std::memcpy(&key, packed + size_t(i) * sizeof key, sizeof key);
            table.keys[at] = vpfh_key{key.row_id, key.tile_id, key.external_id, key.size_codes};
        }
    }
}

// Decodes the row stored in bytes; -1 with stop set when it does not
// decode within them.
int64_t decode_within(vpfh_table &table, std::span<const unsigned char> bytes,
                      vpf::value_stop &stop) {
    table.row_data.reserve(size_t(table.fixed_room + table.room_per_stored_byte * bytes.size()));
    return vpf::decode_values({table.steps.data(), table.steps.size()}, table.swapping,
                              table.schema.msb_first, bytes, table.fields.data(),
                              table.row_data.data(), &stop);
}

// An index entry outside the table's rows: the index is the file named.
vpfh_status index_damaged(vpfh_table &table, int32_t n, const row_place &place) {
    fail_row(table, VPFH_INDEX_DAMAGED, n, -1,
             "row %ld: the index puts it at %lld, %lld bytes, outside the table's rows", long(n),
             static_cast<long long>(place.offset), static_cast<long long>(place.length));
    const size_t length = std::min(table.index_path.size(), sizeof table.error.path - 1);
    std::memcpy(table.error.path, table.index_path.data(), length);
    table.error.path[length] = '\0';
    return VPFH_INDEX_DAMAGED;
}

vpfh_status read_failure(vpfh_table &table, int error) {
    return fail(table, VPFH_READ_FAILED, table.path.c_str(), error, "%s",
                vpf::handle::reason_text(error).text);
}

// Row n, 1 to row_count.  A row whose stored length (from the index or
// the record length) is too short for its values is decoded from the
// bytes up to the file's end, as the classic reader does, and the host is
// told.
vpfh_status load_row(vpfh_table &table, int32_t n) {
    const row_place place = place_of(table, n);
    const int64_t file_length = table.window.length();
    if (place.offset < table.header_length || place.length < 0 ||
        place.offset + place.length > file_length)
        return index_damaged(table, n, place);
    std::span<const unsigned char> bytes;
    int error = 0;
    if (table.window.view(place.offset, size_t(place.length), bytes, &error) != VPFH_OK)
        return read_failure(table, error);
    vpf::value_stop stop{};
    int64_t taken = decode_within(table, bytes, stop);
    if (taken < 0 && int64_t(bytes.size()) < file_length - place.offset) {
        if (table.window.view(place.offset, size_t(file_length - place.offset), bytes, &error) !=
            VPFH_OK)
            return read_failure(table, error);
        taken = decode_within(table, bytes, stop);
        if (taken >= 0)
            tell(table, VPFH_OK, "row %ld: read although its stored length %lld is short of %lld",
                 long(n), static_cast<long long>(place.length), static_cast<long long>(taken));
    }
    if (taken < 0) return report_damage(table, n, stop, bytes);
    if (!table.key_columns.empty()) decode_keys(table);
    table.row.number = n;
    return VPFH_OK;
}

// Runs a row call: memory that runs out is a status, never an exception.
template <typename Call>
vpfh_status guarded(vpfh_table &table, Call &&call) {
    try {
        return call();
    } catch (const std::bad_alloc &) {
        return fail(table, VPFH_NO_MEMORY, table.path.c_str(), ENOMEM,
                    "out of memory reading a row");
    }
}

vpfh_status moved_to(vpfh_table &table, int32_t n, const vpfh_row **row) {
    table.row.number = 0;
    const vpfh_status status = guarded(table, [&] { return load_row(table, n); });
    if (status == VPFH_OK) *row = &table.row;
    return status;
}

}  // namespace

}  // namespace vpf::handle

using vpf::handle::fail;

extern "C" vpfh_status vpfh_next(vpfh_table *table, const vpfh_row **row) {
    if (table == nullptr || row == nullptr) return VPFH_BAD_ARGUMENT;
    *row = nullptr;
    if (!table->readable)
        return fail(*table, VPFH_BAD_ARGUMENT, table->path.c_str(), 0,
                    "the table is not open for reading");
    if (table->next_row > table->row_count) {
        table->row.number = 0;
        return VPFH_END;
    }
    return vpf::handle::moved_to(*table, table->next_row++, row);
}

extern "C" vpfh_status vpfh_row_at(vpfh_table *table, int32_t n, const vpfh_row **row) {
    if (table == nullptr || row == nullptr) return VPFH_BAD_ARGUMENT;
    *row = nullptr;
    if (!table->readable)
        return fail(*table, VPFH_BAD_ARGUMENT, table->path.c_str(), 0,
                    "the table is not open for reading");
    if (n < 1 || n > table->row_count)
        return fail(*table, VPFH_BAD_ARGUMENT, table->path.c_str(), 0,
                    "row %ld is outside 1 to %ld", long(n), long(table->row_count));
    table->next_row = n + 1;
    return vpf::handle::moved_to(*table, n, row);
}

extern "C" vpfh_status vpfh_rewind(vpfh_table *table) {
    if (table == nullptr) return VPFH_BAD_ARGUMENT;
    if (!table->readable)
        return fail(*table, VPFH_BAD_ARGUMENT, table->path.c_str(), 0,
                    "the table is not open for reading");
    table->next_row = 1;
    table->row.number = 0;
    return VPFH_OK;
}
