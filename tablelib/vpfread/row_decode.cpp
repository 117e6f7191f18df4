// Decoding a stored row that lies whole in memory, by the table's plan.
//
// One pass over the stored bytes measures every value against the bytes
// there are and fills it into the row's block.  The block kept from the
// last row released serves when it has room for any row of those bytes;
// else a first pass adds up the block the row needs, so that nothing is
// allocated for a row that does not decode.
#include "row_decode.h"

#include <bit>
#include <cstring>
#include <limits>

#include "column_types.h"
#include "internal.h"
#include "platform.h"
#include "rows.h"
#include "spare_row_block.h"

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

// The stored bytes not yet decoded.
class stored_bytes {
public:
    stored_bytes(std::span<const unsigned char> bytes, bool swapping)
        : at_(bytes.data()), end_(bytes.data() + bytes.size()), swapping_(swapping) {}

    size_t left() const { return size_t(end_ - at_); }
    const unsigned char *at() const { return at_; }
    const unsigned char *end() const { return end_; }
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
VPF_INLINE bool measure(const column_step &step, stored_bytes &cursor, value_extent &extent) {
    if (step.fixed_size) {
        if (size_t(step.fixed_stored) > cursor.left()) return false;
        cursor.skip(size_t(step.fixed_stored));
        extent = {step.element_count, size_t(step.fixed_stored), size_t(step.fixed_memory)};
        return true;
    }
    int32_t count = step.element_count;
    if (step.counted && !cursor.take_count(count)) return false;
    if (count < 0) return false;
    int64_t stored = 0;
    int64_t memory = 0;
    switch (step.form) {
        case value_form::text:
            stored = count;
            memory = count == 1 ? 1 : int64_t(count) + 2;
            break;
        case value_form::elements:
            stored = int64_t(count) * step.stored_bytes;
            memory = int64_t(count) * step.memory_bytes;
            break;
        case value_form::key_triplets:
            stored = count == 1 && cursor.left() > 0
                         ? key_triplet_size(*cursor.at())
                         : stored_triplets(cursor.at(), cursor.left(), count);
            memory = int64_t(count) * step.memory_bytes;
            break;
        case value_form::nothing: break;
    }
    if (stored < 0 || uint64_t(stored) > cursor.left() || memory > largest_block) return false;
    cursor.skip(size_t(stored));
    extent = {count, size_t(stored), size_t(memory)};
    return true;
}

// Zeroes the tail of a value's data: a text's terminator and the byte
// after it, a date's terminator.  Those are a byte or two, for which a call
// to memset costs more than the stores.
void clear(unsigned char *bytes, size_t count) {
    switch (count) {
        case 0: break;
        case 1: bytes[0] = 0; break;
        case 2: bytes[0] = bytes[1] = 0; break;
        default: std::memset(bytes, 0, count); break;
    }
}

// A text of one element is a lone character.  Any other is a string in a
// block of count + 2 bytes, cut at its first NUL and zero after it.
void fill_text(const unsigned char *stored, const value_extent &extent, unsigned char *data) {
    if (extent.count == 1) {
        data[0] = stored[0];
        return;
    }
    // A row of no bytes may come as no pointer at all: nothing to search.
    size_t length = 0;
    if (extent.stored > 0) {
        const auto *nul = static_cast<const unsigned char *>(std::memchr(stored, 0, extent.stored));
        length = nul != nullptr ? size_t(nul - stored) : extent.stored;
        std::memcpy(data, stored, length);
    }
    clear(data + length, extent.memory - length);
}

// Elements held wider than stored (dates) lie stored_bytes apart, and the
// block's tail is zero.
// Single ids and values and dates are the common sizes: copied as fixed
// sizes, which is a move rather than a call.
VPF_INLINE void copy_stored(const unsigned char *stored, size_t bytes, unsigned char *data) {
    switch (bytes) {
        case 4: std::memcpy(data, stored, 4); break;
        case 8: std::memcpy(data, stored, 8); break;
        case 20: std::memcpy(data, stored, 20); break;
        default: std::memcpy(data, stored, bytes); break;
    }
}

// A single word of the other byte order, swapped as it is moved.
VPF_INLINE void copy_swapped_word(const unsigned char *stored, unsigned char *data) {
    uint32_t word;
    std::memcpy(&word, stored, 4);
    word = __builtin_bswap32(word);
    std::memcpy(data, &word, 4);
}

void fill_elements(const unsigned char *stored, const value_extent &extent, const column_step &step,
                   unsigned char *data) {
    if (!step.reversed)
        copy_stored(stored, extent.stored, data);
    else if (extent.stored == 4 && step.layout.component == 4)
        copy_swapped_word(stored, data);
    else
        copy_reversed(stored, data, size_t(extent.count), step.layout);
    if (extent.memory > extent.stored) clear(data + extent.stored, extent.memory - extent.stored);
}

// Room to load any id of a stored triplet as a whole word: its 13 bytes
// at most, and three more behind the last id.
constexpr size_t triplet_load_room = 16;

// The triplet stored at stored, in memory form at data (13 bytes), and the
// end of its stored bytes.  Its ids are loaded straight from the row where
// triplet_load_room bytes lie before end, else through a copy.
VPF_INLINE const unsigned char *put_triplet(const unsigned char *stored, const unsigned char *end,
                                            bool msb_first, unsigned char *data) {
    const triplet_layout &layout = triplet_layouts[stored[0]];
    if (size_t(end - stored) < triplet_load_room) {
        const key_triplet key =
            triplet_from_stored(stored[0], stored + 1, size_t(end - stored) - 1, msb_first);
        std::memcpy(data, &key, sizeof key);
        return stored + layout.size;
    }
    data[0] = stored[0];
    for (int k = 0; k < 3; ++k) {
        uint32_t word;
        std::memcpy(&word, stored + layout.offset[k], sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
        // word holds the four bytes least significant first.
        const uint32_t id = msb_first
                                ? uint32_t(uint64_t(__builtin_bswap32(word)) >> layout.msb_shift[k])
                                : word & layout.lsb_mask[k];
        std::memcpy(data + 1 + sizeof id * size_t(k), &id, sizeof id);
    }
    return stored + layout.size;
}

void fill_triplets(const unsigned char *stored, const unsigned char *end,
                   const value_extent &extent, bool msb_first, unsigned char *data) {
    for (int32_t i = 0; i < extent.count; ++i)
        stored = put_triplet(stored, end, msb_first, data + size_t(i) * sizeof(key_triplet));
}

VPF_INLINE void fill(const column_step &step, const unsigned char *stored, const unsigned char *end,
                     const value_extent &extent, bool msb_first, unsigned char *data) {
    switch (step.form) {
        case value_form::text: fill_text(stored, extent, data); break;
        case value_form::elements: fill_elements(stored, extent, step, data); break;
        // Edge tables hold four single triplets a row.
        case value_form::key_triplets:
            if (extent.count == 1)
                put_triplet(stored, end, msb_first, data);
            else
                fill_triplets(stored, end, extent, msb_first, data);
            break;
        case value_form::nothing: break;
    }
}

// Measures the value at the cursor, moves past it and fills its data in at
// data, which then moves past the data; false when the value is not whole
// and sound.  The common shapes are taken as they are; they give what the
// general measure and fill give.
VPF_INLINE bool fill_value(const column_step &step, stored_bytes &cursor, bool msb_first,
                           field_value &field, unsigned char *&data) {
    const unsigned char *at = cursor.at();
    const unsigned char *end = cursor.end();
    value_extent extent{};
    size_t room = 0;  // the data's bytes in the block, aligned
    switch (step.kind) {
        case step_kind::fixed_copy:
            extent = {step.element_count, size_t(step.fixed_stored), size_t(step.fixed_memory)};
            if (extent.stored > cursor.left()) return false;
            copy_stored(at, extent.stored, data);
            if (extent.memory > extent.stored)
                clear(data + extent.stored, extent.memory - extent.stored);
            room = size_t(step.fixed_room);
            break;
        case step_kind::fixed_swap4: {
            extent = {step.element_count, 4, 4};
            if (cursor.left() < 4) return false;
            copy_swapped_word(at, data);
            room = aligned(4);
            break;
        }
        case step_kind::character:
            extent = {1, 1, 1};
            if (cursor.left() < 1) return false;
            data[0] = at[0];
            room = aligned(1);
            break;
        case step_kind::fixed_text:
            extent = {step.element_count, size_t(step.fixed_stored), size_t(step.fixed_memory)};
            if (extent.stored > cursor.left()) return false;
            fill_text(at, extent, data);
            room = size_t(step.fixed_room);
            break;
        case step_kind::counted_text: {
            int32_t count;
            if (!cursor.take_count(count) || count < 0 || size_t(count) > cursor.left())
                return false;
            at = cursor.at();
            const size_t memory = count == 1 ? 1 : size_t(count) + 2;
            if (memory > size_t(largest_block)) return false;
            extent = {count, size_t(count), memory};
            fill_text(at, extent, data);
            room = aligned(memory);
            break;
        }
        case step_kind::one_triplet:
            if (cursor.left() < 1) return false;
            extent = {1, size_t(key_triplet_size(at[0])), sizeof(key_triplet)};
            if (extent.stored > cursor.left()) return false;
            put_triplet(at, end, msb_first, data);
            room = aligned(sizeof(key_triplet));
            break;
        case step_kind::general:
            if (!measure(step, cursor, extent)) return false;
            field.count = extent.count;
            field.data = nullptr;
            if (extent.memory == 0) return true;
            fill(step, cursor.at() - extent.stored, end, extent, msb_first, data);
            field.data = data;
            data += aligned(extent.memory);
            return true;
    }
    cursor.skip(extent.stored);
    field.count = extent.count;
    field.data = data;
    data += room;
    return true;
}

// What measure_row gives for a plan whose steps no longer match the
// columns.
constexpr int64_t stale_plan = -2;

// The block's size: the field values with the entry past the last, then
// the data; -1 when the row does not decode within bytes, stale_plan when
// a column no longer matches its step.
int64_t measure_row(const row_plan &plan, const column_def *columns,
                    std::span<const unsigned char> bytes) {
    stored_bytes cursor(bytes, plan.swapping());
    const std::span<const column_step> steps = plan.steps();
    int64_t total = (int64_t(steps.size()) + 1) * int64_t(sizeof(field_value));
    for (size_t i = 0; i < steps.size(); ++i) {
        if (!steps[i].matches(columns[i])) return stale_plan;
        value_extent extent;
        if (!measure(steps[i], cursor, extent)) return -1;
        total += int64_t(aligned(extent.memory));
    }
    return total <= largest_block ? total : -1;
}

// Decodes the row into block, which has room for it: each value measured,
// then its data filled in.  -1 when the row does not decode within bytes,
// stale_plan when a column no longer matches its step; else the stored
// bytes the row takes.
int64_t fill_row(const row_plan &plan, const column_def *columns,
                 std::span<const unsigned char> bytes, const row_block &block) {
    stored_bytes cursor(bytes, plan.swapping());
    const std::span<const column_step> steps = plan.steps();
    auto *field = reinterpret_cast<table_row>(block.bytes);
    unsigned char *data = block.bytes + (steps.size() + 1) * sizeof(field_value);
    // Read once: the stores into the block could otherwise be taken to
    // change the plan.
    const bool msb_first = plan.msb_first();
    const column_def *column = columns;
    for (const column_step &step : steps) {
        if (!step.matches(*column++)) return stale_plan;
        if (!fill_value(step, cursor, msb_first, *field++, data)) return -1;
    }
    // The end is the block's, which may be larger than the row: a block
    // kept from a row released keeps its room.
    *field = field_value{packed_row_mark, block.bytes + block.capacity};
    return int64_t(bytes.size() - cursor.left());
}

}  // namespace

key_triplet triplet_from_stored(unsigned char size_codes, const unsigned char *ids, size_t got,
                                bool msb_first) {
    const triplet_layout &layout = triplet_layouts[size_codes];
    int32_t values[3];
    for (int k = 0; k < 3; ++k) {
        // The id's bytes after the size byte, as many as its width.
        const size_t at = size_t(layout.offset[k]) - 1;
        const auto width = size_t(id_width(unsigned(size_codes) >> (6 - 2 * k)));
        uint32_t id = 0;
        for (size_t i = 0; i < width; ++i) {
            const uint32_t byte = at + i < got ? ids[at + i] : 0;
            id |= msb_first ? byte << (8 * (width - 1 - i)) : byte << (8 * i);
        }
        values[k] = at + width <= got ? int32_t(id) : 0;
    }
    return key_triplet{size_codes, values[0], values[1], values[2]};
}

int64_t decode_values(std::span<const column_step> steps, bool swapping, bool msb_first,
                      std::span<const unsigned char> bytes, field_value *fields,
                      unsigned char *data, value_stop *stop) {
    stored_bytes cursor(bytes, swapping);
    for (size_t i = 0; i < steps.size(); ++i) {
        const size_t offset = bytes.size() - cursor.left();
        if (!fill_value(steps[i], cursor, msb_first, fields[i], data)) {
            *stop = value_stop{int32_t(i), offset};
            return -1;
        }
    }
    return int64_t(bytes.size() - cursor.left());
}

// The block kept from a released row serves when it has room for any row
// of the stored bytes; else the row is measured first, for a block of its
// size.
table_row decode_row(const row_plan &plan, const column_def *columns,
                     std::span<const unsigned char> bytes, size_t *consumed, bool *stale) {
    *stale = false;
    row_block block = kept_row_block(plan.room_bound(bytes.size()));
    if (block.bytes == nullptr) {
        const int64_t total = measure_row(plan, columns, bytes);
        *stale = total == stale_plan;
        if (total < 0) return nullptr;
        block = take_row_block(size_t(total));
        if (block.bytes == nullptr) return nullptr;
    }
    const int64_t taken = fill_row(plan, columns, bytes, block);
    if (taken < 0) {
        *stale = taken == stale_plan;
        give_back_row_block(block.bytes, block.capacity);
        return nullptr;
    }
    *consumed = size_t(taken);
    return reinterpret_cast<table_row>(block.bytes);
}

}  // namespace vpf
