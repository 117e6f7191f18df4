// Rows under construction: an empty row shaped by the table's columns, and
// the values put into it or taken out again before it is written.
#include <cstring>

#include "column_types.h"
#include "internal.h"
#include "platform.h"
#include "rows.h"

namespace {

using vpf::write_module::alloc_or_exit;

bool in_range(int32_t field, const table_desc &table) {
    return field >= 0 && field < table.column_count;
}

// A value whose block (with a text's terminator) would not fit a 32-bit
// size; no stored row could hold it either.
bool too_large(int32_t count, const vpf::column_type *type) {
    const int32_t element_bytes = type != nullptr ? type->memory_bytes : 0;
    return int64_t(count) * element_bytes + 1 > INT32_MAX;
}

// Where a value's data goes: the room the row has for it, or a new block
// of bytes from allocate.
unsigned char *destination(unsigned char *room, int32_t bytes, void *(*allocate)(int32_t size)) {
    return room != nullptr ? room : static_cast<unsigned char *>(allocate(bytes));
}

// A text of n characters: the caller's text cut to n, then blanks, so no
// byte up to the terminator is ever left unset.
char *text_value(unsigned char *room, const char *text, int32_t n) {
    auto *block = reinterpret_cast<char *>(destination(room, n + 1, alloc_or_exit));
    const size_t length = text != nullptr ? strnlen(text, size_t(n)) : 0;
    if (length > 0) std::memcpy(block, text, length);
    std::memset(block + length, ' ', size_t(n) - length);
    block[n] = '\0';
    return block;
}

// Elements held wider than stored (dates, 21 bytes each in memory) lie as
// far apart as in the file, as rows read from a table hold them, so that a
// value read can be stored and written again.  The spare bytes at the end
// are cleared; for a single date the first of them is its terminator.
void *spaced_value(unsigned char *room, const void *elements, int32_t count,
                   const vpf::column_type &type) {
    const size_t stored = size_t(count) * size_t(type.stored_bytes);
    const size_t bytes = size_t(count) * size_t(type.memory_bytes);
    unsigned char *block = destination(room, int32_t(bytes), alloc_or_exit);
    std::memcpy(block, elements, stored);
    std::memset(block + stored, 0, bytes - stored);
    return block;
}

void *copied_value(unsigned char *room, const void *value, int32_t bytes) {
    unsigned char *block = destination(room, bytes, alloc_or_exit);
    std::memcpy(block, value, size_t(bytes));
    return block;
}

// Elements that may find no memory (coordinates) may also be given as
// none: the value then simply has no data, and the row writer stores zeros
// for the types that allow it.
void *optional_value(unsigned char *room, const void *value, int32_t bytes) {
    if (value == nullptr) return nullptr;
    unsigned char *block = destination(room, bytes, vpf::platform::allocate);
    if (block != nullptr) std::memcpy(block, value, size_t(bytes));
    return block;
}

// The bytes store_field makes of a value of a column of a fixed count, which
// a new row keeps room for; 0 for a column with a variable count, none or
// no data.
int64_t room_for(const column_def &column) {
    const vpf::column_type *type = vpf::column_type_of(column.type_code);
    if (type == nullptr || type->form == vpf::value_form::nothing || column.element_count <= 0)
        return 0;
    if (type->form == vpf::value_form::text) return int64_t(column.element_count) + 1;
    return int64_t(column.element_count) * type->memory_bytes;
}

// Room starts at multiples of the widest component, a double.
constexpr int64_t room_alignment = alignof(double);

constexpr int64_t aligned(int64_t bytes) { return (bytes + room_alignment - 1) & -room_alignment; }

// A row of one block: the field values, the entry past the last, the room
// offsets and the room (see rows.h).  None when the room would not fit a
// block; the row then holds no room, and each value gets a block of its own.
table_row built_row(const table_desc &table) {
    const int32_t columns = table.column_count;
    if (columns < 0) return nullptr;
    const int64_t values = (int64_t(columns) + 1) * int64_t(sizeof(field_value));
    int64_t total = aligned(values + int64_t(columns) * int64_t(sizeof(uint32_t)));
    for (int32_t i = 0; i < columns && total <= INT32_MAX; ++i)
        total += aligned(room_for(table.columns[i]));
    if (total > INT32_MAX) return nullptr;

    auto *block = static_cast<unsigned char *>(alloc_or_exit(int32_t(total)));
    std::memset(block, 0, size_t(values));
    auto *row = reinterpret_cast<table_row>(block);
    auto *offsets = reinterpret_cast<uint32_t *>(block + values);
    int64_t room = aligned(values + int64_t(columns) * int64_t(sizeof(uint32_t)));
    for (int32_t i = 0; i < columns; ++i) {
        row[i].count = table.columns[i].element_count;
        const int64_t bytes = room_for(table.columns[i]);
        offsets[i] = bytes > 0 ? uint32_t(room) : 0;
        room += aligned(bytes);
    }
    row[columns] = field_value{vpf::built_row_mark, block + total};
    return row;
}

void report_count(int32_t count, int32_t element_count) {
    std::fprintf(vpf::console(), "Invalid element count! (%ld, %ld)\n", long(count),
                 long(element_count));
}

// What the value's data is made of, once the count has been accepted;
// false for a letter store_field does not handle.
// room: where the row keeps the value's data, or none.
bool make_data(field_value &field, unsigned char *room, const vpf::column_type *type,
               int32_t element_count, const void *value, int32_t count) {
    if (type == nullptr || type->form == vpf::value_form::nothing) return false;
    if (count == 0) return true;  // no elements, so no block at all
    const int32_t bytes = count * type->memory_bytes;
    if (type->form == vpf::value_form::text) {
        field.data = text_value(room, static_cast<const char *>(value),
                                element_count > count ? element_count : count);
    } else if (type->form == vpf::value_form::elements && type->memory_bytes > type->stored_bytes) {
        field.data = spaced_value(room, value, count, *type);
    } else if (type->no_memory != vpf::on_no_memory::end_program) {
        field.data = optional_value(room, value, bytes);
    } else {
        field.data = copied_value(room, value, bytes);
    }
    return true;
}

}  // namespace

extern "C" {

table_row new_row(table_desc table) {
    if (table_row row = built_row(table)) return row;
    table_row row = vpf::new_row_block(table.column_count, alloc_or_exit);
    for (int32_t i = 0; i < table.column_count; ++i) row[i].count = table.columns[i].element_count;
    return row;
}

int32_t store_field(int32_t field, table_row row, table_desc table, const void *value,
                    int32_t count) {
    if (row == nullptr || !in_range(field, table)) return -1;
    const column_def &column = table.columns[field];
    const char type_code = column.type_code;
    const vpf::column_type *type = vpf::column_type_of(type_code);
    const int32_t element_count = column.element_count;

    if (element_count > 0 && count != element_count) {
        report_count(count, element_count);
        return -1;
    }
    const int32_t longest = element_count > count ? element_count : count;
    if (count < 0 || too_large(longest, type)) {
        report_count(count, element_count);
        return -1;
    }
    if (value == nullptr && count > 0 && type != nullptr && type->needs_data) return -1;

    field_value &target = row[field];
    target.count = count;
    vpf::free_value_data(row, table.column_count, target);
    if (!make_data(target, vpf::room_in(row, table.column_count, field), type, element_count, value,
                   count)) {
        std::fprintf(vpf::messages(), "\ntabfill: No such data type < %c > in vpf\n", type_code);
        return -1;
    }
    vpf::note_value_data(row, table.column_count, target);
    return 0;
}

void clear_field(int32_t field, table_row row, table_desc table) {
    if (row == nullptr || !in_range(field, table) || row[field].data == nullptr) return;
    vpf::free_value_data(row, table.column_count, row[field]);
    row[field].count = table.columns[field].element_count;
}

}  // extern "C"
