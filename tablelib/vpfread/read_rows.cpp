// Reading stored rows into memory, and handing rows out by number.
//
// A stored row is each column's value in column order, back to back: a
// variable-count column starts with its count (one 32-bit word), then come
// the elements.  A damaged file must not make the reader allocate or read
// beyond what the file holds, so every value is measured against the bytes
// left in the file before anything is allocated for it.
#include "read_rows.h"

#include <bit>
#include <cstring>
#include <limits>

#include "column_types.h"
#include "internal.h"
#include "platform.h"
#include "record_index.h"
#include "row_decode.h"
#include "rows.h"
#include "stdio_access.h"
#include "table_streams.h"

namespace {

using vpf::read_module::alloc_or_exit;

// What stopped a value from being read.
enum class trouble { none, bad_count, past_end, too_large, unreadable, no_such_type };

// The bytes the table file still holds from the reader's position on.
class byte_budget {
public:
    explicit byte_budget(int64_t left) : left_(left) {}
    bool fits(int64_t bytes) const { return bytes >= 0 && bytes <= left_; }
    bool take(int64_t bytes) {
        if (!fits(bytes)) return false;
        left_ -= bytes;
        return true;
    }

private:
    int64_t left_;
};

// position: where the stream stands, when the caller knows; else -1.
int64_t bytes_left_in(const vpf::streams::stream &rows, int64_t position) {
    int64_t here = position >= 0 ? position : vpf::stdio::tell(rows.file());
    if (here < 0) here = 0;
    return rows.length() - here;
}

// Block sizes the allocator can be asked for; a larger value is as good
// as damaged, since no table of 32-bit offsets can hold it.
bool fits_block(int64_t bytes) { return bytes <= std::numeric_limits<int32_t>::max(); }

// The ids of one stored key triplet, read in one transfer after its size
// byte.  An id whose bytes did not all arrive is 0.
key_triplet read_triplet_ids(unsigned char size_codes, FILE *file, bool msb_first) {
    constexpr size_t most_id_bytes = 12;
    unsigned char stored[most_id_bytes] = {};
    const size_t wanted = size_t(vpf::key_triplet_size(size_codes) - 1);
    const size_t got = vpf::stdio::read_items(stored, 1, wanted, file);
    return vpf::triplet_from_stored(size_codes, stored, got, msb_first);
}

// The size byte of a key triplet, 0 when there is none.
unsigned char read_size_codes(FILE *file) {
    const int c = vpf::stdio::read_char(file);
    return c != EOF ? static_cast<unsigned char>(c) : 0;
}

key_triplet read_triplet(FILE *file, bool msb_first) {
    return read_triplet_ids(read_size_codes(file), file, msb_first);
}

// Reads one row's values from the table file.
class row_reader {
public:
    // The stream stands at position (-1: unknown) in a table of this byte
    // order.
    row_reader(const vpf::streams::stream &rows, int64_t position, bool msb_first)
        : file_(rows.file()), msb_first_(msb_first), budget_(bytes_left_in(rows, position)) {}

    trouble read(const column_def &column, field_value &value) {
        int32_t count = column.element_count;
        if (count < 0) {
            if (!budget_.take(4)) return trouble::past_end;
            VpfRead(&count, elem_long, 1, file_);
            if (vpf::stdio::failed(file_)) return trouble::unreadable;
        }
        value.count = count;
        if (count < 0) return trouble::bad_count;
        const trouble outcome = read_elements(column.type_code, count, value);
        if (outcome == trouble::none && vpf::stdio::failed(file_)) return trouble::unreadable;
        return outcome;
    }

private:
    trouble read_elements(char type_code, int32_t count, field_value &value) {
        const vpf::column_type *type = vpf::column_type_of(type_code);
        if (type == nullptr) return trouble::no_such_type;
        switch (type->form) {
            case vpf::value_form::text: return read_text(count, value);
            case vpf::value_form::elements: return read_fixed_size(*type, count, value);
            case vpf::value_form::key_triplets: return read_key_triplets(count, value);
            case vpf::value_form::nothing: return trouble::none;
        }
        return trouble::no_such_type;
    }

    // One character stands alone.  Any other count is a string in a block
    // of count + 2 bytes, cut at its first NUL; the count stays as stored.
    trouble read_text(int32_t count, field_value &value) {
        if (!budget_.take(count)) return trouble::past_end;
        if (count == 1) {
            value.data = alloc_or_exit(1);
            VpfRead(value.data, elem_char, 1, file_);
            return trouble::none;
        }
        if (!fits_block(int64_t(count) + 2)) return trouble::too_large;
        auto *text = static_cast<char *>(alloc_or_exit(count + 2));
        value.data = text;
        VpfRead(text, elem_char, count, file_);
        text[count] = '\0';
        const size_t length = std::strlen(text);
        std::memset(text + length, 0, size_t(count) - length + 2);
        return trouble::none;
    }

    // A type whose elements may find no memory costs its row those
    // elements, not the program: they are read over, and the value keeps
    // its count.
    trouble read_fixed_size(const vpf::column_type &type, int32_t count, field_value &value) {
        const int64_t stored = int64_t(count) * type.stored_bytes;
        if (!budget_.take(stored)) return trouble::past_end;
        if (count == 0) return trouble::none;
        const int64_t bytes = int64_t(count) * type.memory_bytes;
        if (type.no_memory == vpf::on_no_memory::no_data) {
            if (fits_block(bytes)) value.data = vpf::platform::allocate(int32_t(bytes));
            if (value.data == nullptr) {
                read_over(type, count);
                return trouble::none;
            }
        } else {
            if (!fits_block(bytes)) return trouble::too_large;
            value.data = alloc_or_exit(int32_t(bytes));
        }
        auto *block = static_cast<unsigned char *>(value.data);
        VpfRead(block, type.element_kind, count, file_);
        // Elements held wider than stored lie stored_bytes apart; the
        // block's tail would otherwise be left as the allocator found it.
        if (bytes > stored) std::memset(block + stored, 0, size_t(bytes - stored));
        return trouble::none;
    }

    void read_over(const vpf::column_type &type, int32_t count) {
        unsigned char scratch[512];
        const int32_t room = int32_t(sizeof scratch) / type.stored_bytes;
        for (int32_t left = count; left > 0; left -= room)
            VpfRead(scratch, type.element_kind, left < room ? left : room, file_);
    }

    // Each stored triplet takes at least its size byte, which bounds the
    // count before the block is allocated; each id is then measured too.
    trouble read_key_triplets(int32_t count, field_value &value) {
        if (count == 0) return trouble::none;
        if (!budget_.fits(count)) return trouble::past_end;
        const int64_t bytes = int64_t(count) * int64_t(sizeof(key_triplet));
        if (!fits_block(bytes)) return trouble::too_large;
        auto *keys = static_cast<unsigned char *>(alloc_or_exit(int32_t(bytes)));
        value.data = keys;
        for (int32_t i = 0; i < count; ++i) {
            if (!budget_.take(1)) return trouble::past_end;
            const unsigned char size_codes = read_size_codes(file_);
            if (!budget_.take(vpf::key_triplet_size(size_codes) - 1)) return trouble::past_end;
            const key_triplet key = read_triplet_ids(size_codes, file_, msb_first_);
            std::memcpy(keys + size_t(i) * sizeof key, &key, sizeof key);
        }
        return trouble::none;
    }

    FILE *file_;
    bool msb_first_;
    byte_budget budget_;
};

const char *describe(trouble what) {
    switch (what) {
        case trouble::bad_count: return "bad element count";
        case trouble::past_end: return "runs past the end of the file";
        case trouble::too_large: return "too large to hold";
        default: return "cannot be read whole";
    }
}

void report(const table_desc &table, const column_def &column, const field_value &value,
            trouble what) {
    if (what == trouble::no_such_type) {
        std::fprintf(vpf::row_messages(), "\n%s%s >>> read_next_row: no such type < %c >",
                     table.directory, table.table_name, column.type_code);
        return;
    }
    std::fprintf(vpf::row_messages(), "\n%s%s >>> read_next_row: column %s, count < %ld >: %s",
                 table.directory, table.table_name, column.column_name, long(value.count),
                 describe(what));
}

bool offset_in_rows(int32_t offset, const table_desc &table, const vpf::streams::stream &rows) {
    return offset >= table.header_length && offset <= rows.length();
}

// The row at the start of bytes, by the plan; a plan the table's columns
// have outgrown is made again first (none when it cannot be).
table_row decoded_from(vpf::row_plan &plan, const table_desc &table,
                       std::span<const unsigned char> bytes, size_t *consumed) {
    bool stale = false;
    table_row row = vpf::decode_row(plan, table.columns, bytes, consumed, &stale);
    if (!stale) return row;
    if (!plan.make(table)) return nullptr;
    return vpf::decode_row(plan, table.columns, bytes, consumed, &stale);
}

// Rows read from a buffer on the stack, when they do not lie whole in the
// stream's read buffer and are this short.
constexpr int64_t short_row = 2048;

// The row at the stream's position, in one transfer and decoded from
// memory: from the stream's read buffer where it lies whole there, else
// read into a scratch block.  expected is the row's length as the index or
// the record length gives it (0: unknown; only what is buffered is tried
// then).  The decoder stays within those bytes and the file's end; a row
// that does not decode within them is left to the value-by-value reader,
// with the stream where it was.
VPF_INLINE table_row decoded_row(const table_desc &table, const vpf::streams::stream &rows,
                                 int64_t position, int64_t expected) {
    FILE *file = rows.file();
    if (vpf::stdio::failed(file)) return nullptr;
    vpf::row_plan unkept;
    vpf::row_plan *plan = vpf::plan_for(table, rows, unkept);
    if (plan == nullptr) return nullptr;
    const int64_t here = position >= 0 ? position : vpf::stdio::tell(file);
    if (here < 0) return nullptr;
    const int64_t left = rows.length() - here;
    std::span<const unsigned char> ahead = vpf::stdio::read_ahead(file);
    if (int64_t(ahead.size()) > left) ahead = ahead.first(size_t(left > 0 ? left : 0));
    const int64_t wanted =
        expected > 0 ? (expected < left ? expected : left) : int64_t(ahead.size());
    if (wanted <= 0) return nullptr;

    size_t consumed = 0;
    if (int64_t(ahead.size()) >= wanted) {
        table_row row = decoded_from(*plan, table, ahead.first(size_t(wanted)), &consumed);
        if (row != nullptr) vpf::stdio::consume(file, consumed);
        return row;
    }
    if (expected <= 0 || !fits_block(wanted)) return nullptr;
    unsigned char on_stack[short_row];
    vpf::scratch_block<unsigned char> on_heap(
        wanted > short_row ? static_cast<unsigned char *>(std::malloc(size_t(wanted))) : nullptr);
    unsigned char *bytes = wanted > short_row ? on_heap.get() : on_stack;
    if (bytes == nullptr) return nullptr;
    const size_t got = vpf::stdio::read_items(bytes, 1, size_t(wanted), file);
    table_row row = got == size_t(wanted)
                        ? decoded_from(*plan, table, std::span(bytes, got), &consumed)
                        : nullptr;
    // A row shorter than its index entry says ends before what was read;
    // one that did not decode is read again from its start.
    if (row == nullptr) consumed = 0;
    if (consumed != got) rows.seek_to(here + int64_t(consumed));
    return row;
}

// The descriptor is some 200 bytes; the public calls take it by value, the
// steps of one row read share one copy.
VPF_INLINE table_row next_row(const table_desc &table, const vpf::streams::stream &rows,
                              int64_t position, int64_t expected) {
    if (rows.file() == nullptr || vpf::stdio::at_end(rows.file())) return nullptr;
    byte_swap_active = vpf::swap_flag_for(table.msb_first);
    if (table_row row = decoded_row(table, rows, position, expected)) return row;
    table_row row = vpf::new_row_block(table.column_count, alloc_or_exit);
    row_reader reader(rows, position, table.msb_first != 0);
    for (int32_t i = 0; i < table.column_count; ++i) {
        const trouble what = reader.read(table.columns[i], row[i]);
        if (what != trouble::none) {
            report(table, table.columns[i], row[i], what);
            release_row(row, table);
            return nullptr;
        }
    }
    return row;
}

VPF_INLINE table_row row_from_index(int32_t n, const table_desc &table,
                                    const vpf::streams::stream &rows) {
    if (rows.file() == nullptr || table.row_count < 1) return nullptr;
    const index_entry extent = vpf::row_extent(n, table);
    const int32_t offset = extent.offset;
    if (!offset_in_rows(offset, table, rows)) {
        std::fprintf(vpf::row_messages(),
                     "\n%s%s >>> read_row_at: row %ld: offset < %ld > lies outside the file",
                     table.directory, table.table_name, long(vpf::clamp_row(n, table.row_count)),
                     long(offset));
        return nullptr;
    }
    // A failed seek leaves the position unknown.
    const bool placed = rows.seek_to(offset) == 0;
    return next_row(table, rows, placed ? offset : -1, extent.length);
}

}  // namespace

namespace vpf {

table_row read_row(int32_t n, const table_desc &table, const streams::stream &rows) {
    return row_from_index(n, table, rows);
}

}  // namespace vpf

extern "C" {

table_row read_next_row(table_desc table) {
    const int64_t expected = table.record_length > 0 ? table.record_length : 0;
    return next_row(table, vpf::streams::find(table.table_file), -1, expected);
}

key_triplet read_key_triplet(table_desc table) {
    byte_swap_active = vpf::swap_flag_for(table.msb_first);
    if (table.table_file == nullptr) return key_triplet{0, 0, 0, 0};
    return read_triplet(table.table_file, table.msb_first != 0);
}

table_row read_row_at(int32_t n, table_desc table) {
    return vpf::read_row(n, table, vpf::streams::find(table.table_file));
}

table_row fetch_row(int32_t n, table_desc table) {
    if (table.row_count < 1) return nullptr;
    const int32_t row_number = vpf::clamp_row(n, table.row_count);
    if (table.row_storage == storage_resident) {
        if (table.row_cache == nullptr) return nullptr;
        const table_row cached = table.row_cache[row_number - 1];
        return cached != nullptr ? row_cpy(cached, table) : nullptr;
    }
    return row_from_index(row_number, table, vpf::streams::find(table.table_file));
}

}  // extern "C"
