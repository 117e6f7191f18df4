// Rows under construction: an empty row shaped by the table's columns, and
// the values put into it or taken out again before it is written.
#include <cstring>

#include "internal.h"
#include "platform.h"

namespace {

using vpf::write_module::alloc_or_exit;

bool in_range(int32_t field, const table_desc &table) {
    return field >= 0 && field < table.column_count;
}

// A value whose block (with a text's terminator) would not fit a 32-bit
// size; no stored row could hold it either.
bool too_large(int32_t count, char type_code) {
    return int64_t(count) * vpf::memory_size(type_code) + 1 > INT32_MAX;
}

// Types whose elements must come with the value.  A text may be none (the
// empty text) and coordinates may be none (no data).
constexpr bool needs_elements(char type_code) {
    switch (type_code) {
        case 'I':
        case 'S':
        case 'F':
        case 'R':
        case 'D':
        case 'K': return true;
        default: return false;
    }
}

// A text of n characters: the caller's text cut to n, then blanks, so no
// byte up to the terminator is ever left unset.
char *text_value(const char *text, int32_t n) {
    auto *block = static_cast<char *>(alloc_or_exit(n + 1));
    const size_t length = text != nullptr ? strnlen(text, size_t(n)) : 0;
    if (length > 0) std::memcpy(block, text, length);
    std::memset(block + length, ' ', size_t(n) - length);
    block[n] = '\0';
    return block;
}

// Dates lie 20 bytes apart in a block of 21 per date, as rows read from a
// table hold them, so that a date read can be stored and written again.
// The spare bytes at the end are cleared; for a single date the first of
// them is its terminator.
void *date_value(const void *dates, int32_t count) {
    const size_t stored = size_t(count) * size_t(vpf::stored_size('D'));
    auto *block = static_cast<unsigned char *>(alloc_or_exit(count * vpf::memory_size('D')));
    std::memcpy(block, dates, stored);
    std::memset(block + stored, 0, size_t(count));
    return block;
}

void *copied_value(const void *value, int32_t bytes) {
    void *block = alloc_or_exit(bytes);
    std::memcpy(block, value, size_t(bytes));
    return block;
}

// Coordinates may be too many for the memory left: the value then simply
// has no data, and the row writer stores zeros for 'C'.
void *coordinate_value(const void *value, int32_t bytes) {
    if (value == nullptr) return nullptr;
    void *block = vpf::platform::allocate(bytes);
    if (block != nullptr) std::memcpy(block, value, size_t(bytes));
    return block;
}

void report_count(int32_t count, int32_t element_count) {
    std::printf("Invalid element count! (%ld, %ld)\n", long(count), long(element_count));
}

// What the value's data is made of, once the count has been accepted;
// false for a letter store_field does not handle.
bool make_data(field_value &field, char type_code, int32_t element_count, const void *value,
               int32_t count) {
    if (!vpf::is_type_letter(type_code) || type_code == 'X') return false;
    if (count == 0) return true;  // no elements, so no block at all
    switch (type_code) {
        case 'T':
            field.data = text_value(static_cast<const char *>(value),
                                    element_count > count ? element_count : count);
            break;
        case 'D': field.data = date_value(value, count); break;
        case 'C':
        case 'Z':
        case 'B':
        case 'Y': field.data = coordinate_value(value, count * vpf::memory_size(type_code)); break;
        default: field.data = copied_value(value, count * vpf::memory_size(type_code)); break;
    }
    return true;
}

}  // namespace

extern "C" {

table_row new_row(table_desc table) {
    // One spare entry, as rows read from a table have, so that a table
    // without columns still gets a block of its own.
    const int64_t bytes = int64_t(table.column_count + 1) * int64_t(sizeof(field_value));
    auto *row = static_cast<table_row>(alloc_or_exit(bytes < INT32_MAX ? int32_t(bytes) : -1));
    for (int32_t i = 0; i < table.column_count; ++i) {
        row[i].count = table.columns[i].element_count;
        row[i].data = nullptr;
    }
    return row;
}

int32_t store_field(int32_t field, table_row row, table_desc table, const void *value,
                    int32_t count) {
    if (row == nullptr || !in_range(field, table)) return -1;
    const column_def &column = table.columns[field];
    const char type_code = column.type_code;
    const int32_t element_count = column.element_count;

    if (element_count > 0 && count != element_count) {
        report_count(count, element_count);
        return -1;
    }
    const int32_t longest = element_count > count ? element_count : count;
    if (count < 0 || too_large(longest, type_code)) {
        report_count(count, element_count);
        return -1;
    }
    if (value == nullptr && count > 0 && needs_elements(type_code)) return -1;

    field_value &target = row[field];
    target.count = count;
    std::free(target.data);
    target.data = nullptr;
    if (!make_data(target, type_code, element_count, value, count)) {
        std::fprintf(vpf::messages(), "\ntabfill: No such data type < %c > in vpf\n", type_code);
        return -1;
    }
    return 0;
}

void clear_field(int32_t field, table_row row, table_desc table) {
    if (row == nullptr || !in_range(field, table) || row[field].data == nullptr) return;
    std::free(row[field].data);
    row[field].data = nullptr;
    row[field].count = table.columns[field].element_count;
}

}  // extern "C"
