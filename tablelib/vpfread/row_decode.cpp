// Decoding a stored row that lies whole in memory.
//
// Two passes over the stored bytes: the first measures every value against
// the bytes there are and adds up the block the row needs, the second
// fills the block.  Nothing is allocated for a row that does not decode.
#include "row_decode.h"

#include <bit>
#include <cstring>
#include <limits>

#include "column_types.h"
#include "internal.h"
#include "platform.h"
#include "rows.h"

namespace vpf {

namespace {

// Data in the block starts at multiples of the widest component, a double.
constexpr size_t data_alignment = alignof(double);

constexpr size_t aligned(size_t bytes) {
    return (bytes + data_alignment - 1) & ~(data_alignment - 1);
}

constexpr int64_t largest_block = std::numeric_limits<int32_t>::max();

// One value as stored and as held: its element count, the stored bytes it
// takes after its count, and the bytes of its data in the block.
struct value_extent {
    int32_t count;
    size_t stored;
    size_t memory;
};

// What the first pass keeps of a value for the second: its type, its
// extent and where its elements start.
struct measured_value {
    const column_type *type;
    value_extent extent;
    const unsigned char *elements;
};

#if defined(__GNUC__)
#define VPF_INLINE [[gnu::always_inline]] inline
#else
#define VPF_INLINE inline
#endif

// The stored bytes not yet decoded.
class stored_bytes {
public:
    stored_bytes(std::span<const unsigned char> bytes, bool swapping)
        : at_(bytes.data()), end_(bytes.data() + bytes.size()), swapping_(swapping) {}

    size_t left() const { return size_t(end_ - at_); }
    const unsigned char *at() const { return at_; }
    void skip(size_t bytes) { at_ += bytes; }

    bool take_count(int32_t &count) {
        if (left() < sizeof count) return false;
        uint32_t word;
        std::memcpy(&word, at_, sizeof word);
        if (swapping_) word = __builtin_bswap32(word);
        count = int32_t(word);
        at_ += sizeof word;
        return true;
    }

private:
    const unsigned char *at_;
    const unsigned char *end_;
    bool swapping_;
};

// The stored bytes of count key triplets from at, or -1 when they run past
// left bytes.
int64_t stored_triplets(const unsigned char *at, size_t left, int32_t count) {
    size_t taken = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (taken >= left) return -1;
        taken += size_t(key_triplet_size(at[taken]));
        if (taken > left) return -1;
    }
    return int64_t(taken);
}

// Measures the value at the cursor and moves past it; false when it is not
// whole and sound.
VPF_INLINE bool measure(const column_def &column, const column_type &type, stored_bytes &cursor,
                        value_extent &extent) {
    int32_t count = column.element_count;
    if (count < 0 && !cursor.take_count(count)) return false;
    if (count < 0) return false;
    int64_t stored = 0;
    int64_t memory = 0;
    switch (type.form) {
        case value_form::text:
            stored = count;
            memory = count == 1 ? 1 : int64_t(count) + 2;
            break;
        case value_form::elements:
            stored = int64_t(count) * type.stored_bytes;
            memory = int64_t(count) * type.memory_bytes;
            break;
        case value_form::key_triplets:
            stored = stored_triplets(cursor.at(), cursor.left(), count);
            memory = int64_t(count) * type.memory_bytes;
            break;
        case value_form::nothing: break;
    }
    if (stored < 0 || uint64_t(stored) > cursor.left() || memory > largest_block) return false;
    cursor.skip(size_t(stored));
    extent = {count, size_t(stored), size_t(memory)};
    return true;
}

// A text of one element is a lone character.  Any other is a string in a
// block of count + 2 bytes, cut at its first NUL and zero after it.
void fill_text(const unsigned char *stored, const value_extent &extent, unsigned char *data) {
    if (extent.count == 1) {
        data[0] = stored[0];
        return;
    }
    const auto *nul = static_cast<const unsigned char *>(std::memchr(stored, 0, extent.stored));
    const size_t length = nul != nullptr ? size_t(nul - stored) : extent.stored;
    std::memcpy(data, stored, length);
    std::memset(data + length, 0, extent.memory - length);
}

// Elements held wider than stored (dates) lie stored_bytes apart, and the
// block's tail is zero.
void fill_elements(const unsigned char *stored, const value_extent &extent, const column_type &type,
                   bool swapping, unsigned char *data) {
    // Single ids and values are the common case: copied as fixed sizes,
    // which is a move rather than a call.
    switch (extent.stored) {
        case 4: std::memcpy(data, stored, 4); break;
        case 8: std::memcpy(data, stored, 8); break;
        default: std::memcpy(data, stored, extent.stored); break;
    }
    const element_layout layout = layout_of(type.element_kind);
    if (swapping && layout.component > 1) reverse_components(data, size_t(extent.count), layout);
    if (extent.memory > extent.stored)
        std::memset(data + extent.stored, 0, extent.memory - extent.stored);
}

// An id of 0, 1, 2 or 4 bytes, all of which lie in memory.
int32_t stored_id(const unsigned char *at, int32_t width, bool msb_first) {
    switch (width) {
        case 1: return at[0];
        case 2:
            return msb_first ? int32_t(uint32_t(at[0]) << 8 | at[1])
                             : int32_t(uint32_t(at[1]) << 8 | at[0]);
        case 4: {
            uint32_t word;
            std::memcpy(&word, at, sizeof word);
            const bool reversed = msb_first == (std::endian::native == std::endian::little);
            return int32_t(reversed ? __builtin_bswap32(word) : word);
        }
        default: return 0;
    }
}

void fill_triplets(const unsigned char *stored, const value_extent &extent, bool msb_first,
                   unsigned char *data) {
    for (int32_t i = 0; i < extent.count; ++i) {
        const unsigned char size_codes = *stored++;
        int32_t ids[3];
        for (int k = 0; k < 3; ++k) {
            const int32_t width = id_width(unsigned(size_codes) >> (6 - 2 * k));
            ids[k] = stored_id(stored, width, msb_first);
            stored += width;
        }
        const key_triplet key{size_codes, ids[0], ids[1], ids[2]};
        std::memcpy(data + size_t(i) * sizeof key, &key, sizeof key);
    }
}

VPF_INLINE void fill(const column_type &type, const unsigned char *stored,
                     const value_extent &extent, bool swapping, bool msb_first,
                     unsigned char *data) {
    switch (type.form) {
        case value_form::text: fill_text(stored, extent, data); break;
        case value_form::elements: fill_elements(stored, extent, type, swapping, data); break;
        case value_form::key_triplets: fill_triplets(stored, extent, msb_first, data); break;
        case value_form::nothing: break;
    }
}

// Rows of up to this many columns are decoded here; wider ones are left to
// the value-by-value reader.
constexpr int32_t most_columns = 64;

// The block's size: the field values with the entry past the last, then
// the data; -1 when the row does not decode within bytes.  Each value's
// type, extent and elements go to values.
int64_t measure_row(const table_desc &table, std::span<const unsigned char> bytes, bool swapping,
                    measured_value *values, size_t *consumed) {
    stored_bytes cursor(bytes, swapping);
    int64_t total = (int64_t(table.column_count) + 1) * int64_t(sizeof(field_value));
    for (int32_t i = 0; i < table.column_count; ++i) {
        const column_def &column = table.columns[i];
        const column_type *type = column_type_of(column.type_code);
        measured_value &value = values[i];
        if (type == nullptr || !measure(column, *type, cursor, value.extent)) return -1;
        value.type = type;
        value.elements = cursor.at() - value.extent.stored;
        total += int64_t(aligned(value.extent.memory));
    }
    if (total > largest_block) return -1;
    *consumed = bytes.size() - cursor.left();
    return total;
}

}  // namespace

key_triplet triplet_from_stored(unsigned char size_codes, const unsigned char *ids, size_t got,
                                bool msb_first) {
    // Each id is loaded as a whole word from a copy with room behind it.
    constexpr size_t most_id_bytes = 12;
    unsigned char stored[most_id_bytes + sizeof(uint32_t)] = {};
    std::memcpy(stored, ids, got < most_id_bytes ? got : most_id_bytes);
    int32_t values[3];
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const int32_t width = id_width(unsigned(size_codes) >> (6 - 2 * i));
        uint32_t word;
        std::memcpy(&word, stored + at, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
        // word now holds the four bytes least significant first; the id is
        // cut to its width by shift and mask, so that the mix of widths in
        // a row costs no branch.
        const uint32_t id = msb_first
                                ? uint32_t(uint64_t(__builtin_bswap32(word)) >> (32 - 8 * width))
                                : uint32_t(word & ((uint64_t(1) << (8 * width)) - 1));
        at += size_t(width);
        values[i] = at <= got ? int32_t(id) : 0;
    }
    return key_triplet{size_codes, values[0], values[1], values[2]};
}

table_row decode_row(const table_desc &table, std::span<const unsigned char> bytes,
                     size_t *consumed) {
    if (table.column_count > most_columns) return nullptr;
    const bool swapping = swap_flag_for(table.msb_first) != 0;
    measured_value values[most_columns];
    const int64_t total = measure_row(table, bytes, swapping, values, consumed);
    if (total < 0) return nullptr;
    auto *block = static_cast<unsigned char *>(platform::allocate(int32_t(total)));
    if (block == nullptr) return nullptr;

    auto *row = reinterpret_cast<table_row>(block);
    const size_t values_bytes = (size_t(table.column_count) + 1) * sizeof(field_value);
    unsigned char *data = block + values_bytes;
    const bool msb_first = table.msb_first != 0;
    for (int32_t i = 0; i < table.column_count; ++i) {
        const measured_value &value = values[i];
        row[i].count = value.extent.count;
        row[i].data = nullptr;
        if (value.extent.memory == 0) continue;
        fill(*value.type, value.elements, value.extent, swapping, msb_first, data);
        row[i].data = data;
        data += aligned(value.extent.memory);
    }
    row[table.column_count] = field_value{packed_row_mark, block + total};
    return row;
}

}  // namespace vpf
