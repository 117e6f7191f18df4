// Appending rows to a table opened for writing, with their index entries.
//
// A row is checked whole before its first byte is written: a row that
// stops halfway would leave every later row where no index entry says it
// is.  Each row is gathered whole and handed to the table file's stream in
// one transfer; the stream registry keeps where each file ends, so that a
// row costs neither a seek nor a flush, and the system sees one write per
// full buffer.
//
// A transfer that fails leaves its stream's error indicator set, and that
// indicator is the writer's memory of it: the row whose transfer failed
// and every row after it are refused, and close_table_checked says that
// not everything reached the files.
#include <algorithm>
#include <cstring>
#include <optional>

#include "column_types.h"
#include "internal.h"
#include "stdio_access.h"
#include "table_streams.h"

namespace {

// How one value goes to the file.
struct planned_value {
    bool stores_count;  // a variable count precedes the elements
    int32_t count;      // stored count, or the elements of a fixed column
    bool null_element;  // one null element stands for an empty value
    int64_t bytes;      // what the value adds to the row's length
};

enum class fault { none, no_such_type, bad_count, no_data, key_too_wide };

int32_t stored_triplets_size(const unsigned char *triplets, int32_t count) {
    int32_t bytes = 0;
    for (int32_t i = 0; i < count; ++i) {
        bytes += vpf::key_triplet_size(triplets[size_t(i) * sizeof(key_triplet)]);
    }
    return bytes;
}

// Whether an id fits the width its 2-bit code gives: ids of one and two
// bytes are stored without a sign, an absent id is 0.
constexpr bool id_fits(int32_t id, unsigned code) {
    switch (vpf::id_width(code)) {
        case 0: return id == 0;
        case 1: return uint32_t(id) <= 0xFFu;
        case 2: return uint32_t(id) <= 0xFFFFu;
        default: return true;
    }
}

// The first id of the triplets that its size code cannot hold, if any.
std::optional<int32_t> too_wide_id(const unsigned char *triplets, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        key_triplet value;
        std::memcpy(&value, triplets + size_t(i) * sizeof value, sizeof value);
        const int32_t ids[3] = {value.row_id, value.tile_id, value.external_id};
        for (int k = 0; k < 3; ++k)
            if (!id_fits(ids[k], unsigned(value.size_codes) >> (6 - 2 * k))) return ids[k];
    }
    return std::nullopt;
}

fault check_value(const column_def &column, const field_value &field) {
    const vpf::column_type *type = vpf::column_type_of(column.type_code);
    if (type == nullptr) return fault::no_such_type;
    // Nothing of a value without data is stored but a count.
    if (type->form == vpf::value_form::nothing) return fault::none;
    const bool variable = column.element_count < 0;
    if (variable ? field.count < 0
                 : column.element_count > 0 && field.count != column.element_count) {
        return fault::bad_count;
    }
    const int32_t elements = variable ? field.count : column.element_count;
    if (elements > 0 && field.data == nullptr && type->no_memory != vpf::on_no_memory::no_data)
        return fault::no_data;
    // A triplet would be stored with its id cut to the width, or without it.
    if (type->form == vpf::value_form::key_triplets && elements > 0 &&
        too_wide_id(static_cast<const unsigned char *>(field.data), elements))
        return fault::key_too_wide;
    return fault::none;
}

// Whether an empty variable value of the type is stored with a count of 0:
// coordinates, which read back as no data (a null element of zeros would
// read back as a point at 0 0), and texts, which read back as the empty
// text (a blank would read back as " ").
constexpr bool stores_empty_as_none(char letter) {
    return letter == 'T' || letter == 'C' || letter == 'Z' || letter == 'B' || letter == 'Y';
}

// A variable value of no elements of the other types is stored as one
// null element, which every reader takes for null.  Fixed columns store
// exactly what the header says, whatever the row holds.
planned_value plan_value(const column_def &column, const field_value &field) {
    const vpf::column_type &type = *vpf::column_type_of(column.type_code);
    planned_value plan{};
    plan.stores_count = column.element_count < 0;
    if (plan.stores_count) {
        const bool empty = field.count <= 0;
        plan.null_element = empty && !stores_empty_as_none(type.letter);
        plan.count = plan.null_element ? 1 : empty ? 0 : field.count;
        plan.bytes = 4;
    } else {
        plan.count = column.element_count;
    }
    if (type.form == vpf::value_form::key_triplets) {
        const void *triplets = plan.null_element ? type.null_element : field.data;
        plan.bytes +=
            stored_triplets_size(static_cast<const unsigned char *>(triplets), plan.count);
    } else {
        plan.bytes += int64_t(plan.count) * type.stored_bytes;
    }
    return plan;
}

void report_fault(fault problem, const column_def &column, const field_value &field) {
    FILE *out = vpf::messages();
    switch (problem) {
        case fault::no_such_type:
            std::fprintf(out, "\nwrite_next_row: no such type < %c >", column.type_code);
            break;
        case fault::bad_count:
            std::fprintf(out, "\nwrite_next_row: bad element count < %ld > in column < %s >",
                         long(field.count), column.column_name);
            break;
        case fault::no_data:
            std::fprintf(out, "\nwrite_next_row: no data in column < %s >", column.column_name);
            break;
        case fault::key_too_wide: {
            const int32_t elements = column.element_count < 0 ? field.count : column.element_count;
            const int32_t id =
                too_wide_id(static_cast<const unsigned char *>(field.data), elements).value_or(0);
            std::fprintf(out,
                         "\nwrite_next_row: key id < %ld > does not fit its size code in column "
                         "< %s >",
                         long(id), column.column_name);
            break;
        }
        case fault::none: break;
    }
}

bool wrote(int32_t result) { return result > 0; }

// A row's stored bytes on their way to the table file: gathered in a
// buffer and handed over whole, so that a row of the usual size is one
// transfer rather than one per value.  Longer rows go out a buffer at a
// time, and long runs that need no conversion straight from the caller.
class row_bytes {
public:
    row_bytes(FILE *file, bool swapping) : file_(file), swapping_(swapping) {}

    void put(const void *bytes, size_t n) {
        if (n > room()) drain();
        if (n >= sizeof buffer_) {
            ok_ = vpf::stdio::write_items(bytes, 1, n, file_) == n && ok_;
            return;
        }
        std::memcpy(buffer_ + used_, bytes, n);
        used_ += n;
    }

    // A 32-bit word in the table's byte order.
    void put_word(uint32_t word) {
        if (swapping_) word = __builtin_bswap32(word);
        put(&word, sizeof word);
    }

    void put_half(uint16_t half) {
        if (swapping_) half = __builtin_bswap16(half);
        put(&half, sizeof half);
    }

    // count elements of this layout, each component in the table's order.
    void put_elements(const void *data, size_t count, vpf::element_layout layout) {
        const auto *bytes = static_cast<const unsigned char *>(data);
        const size_t width = size_t(layout.width);
        if (!swapping_ || layout.component <= 1) {
            put(bytes, count * width);
            return;
        }
        while (count > 0) {
            if (room() < width) drain();
            const size_t n = std::min(count, room() / width);
            std::memcpy(buffer_ + used_, bytes, n * width);
            vpf::reverse_components(buffer_ + used_, n, layout);
            used_ += n * width;
            bytes += n * width;
            count -= n;
        }
    }

    // n copies of one byte.
    void put_run(unsigned char byte, size_t n) {
        while (n > 0) {
            if (room() == 0) drain();
            const size_t k = std::min(n, room());
            std::memset(buffer_ + used_, byte, k);
            used_ += k;
            n -= k;
        }
    }

    // Writes what is gathered; whether every transfer went through.
    bool finish() {
        drain();
        return ok_;
    }

private:
    size_t room() const { return sizeof buffer_ - used_; }
    void drain() {
        if (used_ > 0) ok_ = vpf::stdio::write_items(buffer_, 1, used_, file_) == used_ && ok_;
        used_ = 0;
    }

    FILE *file_;
    bool swapping_;
    bool ok_ = true;
    size_t used_ = 0;
    unsigned char buffer_[4096];
};

// A text goes out up to its first zero byte and as blanks after it: what
// follows a terminator is not part of the text, and may never have been set.
void put_text(row_bytes &out, const char *text, int32_t count) {
    const void *terminator = std::memchr(text, '\0', size_t(count));
    const size_t length = terminator != nullptr
                              ? size_t(static_cast<const char *>(terminator) - text)
                              : size_t(count);
    out.put(text, length);
    out.put_run(' ', size_t(count) - length);
}

// Each triplet as write_key_triplet stores it: the size byte, then each id
// in the width its code gives.
void put_triplets(row_bytes &out, const unsigned char *triplets, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        key_triplet value;
        std::memcpy(&value, triplets + size_t(i) * sizeof value, sizeof value);
        out.put(&value.size_codes, 1);
        const int32_t ids[3] = {value.row_id, value.tile_id, value.external_id};
        for (int k = 0; k < 3; ++k) {
            const uint32_t id = uint32_t(ids[k]);
            switch (vpf::id_width(unsigned(value.size_codes) >> (6 - 2 * k))) {
                case 1: {
                    const auto low_byte = static_cast<unsigned char>(id & 0xFFu);
                    out.put(&low_byte, 1);
                    break;
                }
                case 2: out.put_half(static_cast<uint16_t>(id & 0xFFFFu)); break;
                case 4: out.put_word(id); break;
                default: break;
            }
        }
    }
}

// A value without data has lost its elements to a failed allocation; they
// are stored as zeros.
void put_elements(row_bytes &out, const vpf::column_type &type, const void *data, int32_t count) {
    if (count == 0) return;
    if (data == nullptr) {
        out.put_run(0, size_t(count) * size_t(type.stored_bytes));
        return;
    }
    switch (type.form) {
        case vpf::value_form::text: put_text(out, static_cast<const char *>(data), count); break;
        case vpf::value_form::key_triplets:
            put_triplets(out, static_cast<const unsigned char *>(data), count);
            break;
        case vpf::value_form::elements:
            out.put_elements(data, size_t(count), vpf::layout_of(type.element_kind));
            break;
        case vpf::value_form::nothing: break;
    }
}

void put_value(row_bytes &out, const column_def &column, const field_value &field,
               const planned_value &plan) {
    const vpf::column_type &type = *vpf::column_type_of(column.type_code);
    if (plan.stores_count) out.put_word(uint32_t(plan.count));
    if (type.form == vpf::value_form::nothing) return;
    put_elements(out, type, plan.null_element ? type.null_element : field.data, plan.count);
}

// Where the next append to the stream goes: where the writer left the
// file, unless the stream was moved since (or the registry does not hold
// it), in which case its end is asked for.  -1 when that fails.
int64_t append_position(const vpf::streams::stream &out) {
    FILE *file = out.file();
    const int64_t known = out.append_position();
    if (known >= 0 && std::ftell(file) == known) return known;
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    return std::ftell(file);
}

bool healthy(FILE *file) { return file == nullptr || std::ferror(file) == 0; }

bool append_index_entry(index_entry entry, const vpf::streams::stream &index) {
    const int64_t at = append_position(index);
    if (at < 0) return false;
    const int32_t words[2] = {entry.offset, entry.length};
    if (!wrote(VpfWrite(words, elem_long, 2, index.file()))) return false;
    index.set_append_position(at + int64_t(sizeof words));
    return true;
}

// Checks every value and adds up the row's stored length; -1 when the
// row cannot be written (the fault is reported).
int64_t checked_row_length(table_row row, const table_desc &table) {
    int64_t length = 0;
    for (int32_t i = 0; i < table.column_count; ++i) {
        const fault problem = check_value(table.columns[i], row[i]);
        if (problem != fault::none) {
            report_fault(problem, table.columns[i], row[i]);
            return -1;
        }
        length += plan_value(table.columns[i], row[i]).bytes;
    }
    return length;
}

}  // namespace

extern "C" {

int32_t write_next_row(table_row row, table_desc *table) {
    if (table == nullptr) return -1;
    byte_swap_active = vpf::swap_flag_for(table->msb_first);
    if (row == nullptr && table->column_count > 0) return -1;

    const int64_t length = checked_row_length(row, *table);
    if (length < 0) return -1;

    FILE *file = table->table_file;
    if (!healthy(file)) {
        std::fputs("\nwrite_next_row: error writing the table file", vpf::messages());
        return -1;
    }
    if (!healthy(table->index_file)) {
        std::fputs("\nwrite_next_row: error writing the index file", vpf::messages());
        return -1;
    }
    const vpf::streams::stream rows = vpf::streams::find(file);
    const int64_t offset = file != nullptr ? append_position(rows) : -1;
    if (offset < 0) {
        // The move to the end flushes the stream: a transfer may fail there.
        std::fputs(healthy(file) ? "\nwrite_next_row: cannot reach the end of the table file"
                                 : "\nwrite_next_row: error writing the table file",
                   vpf::messages());
        return -1;
    }
    if (offset + length > INT32_MAX) {
        std::fputs("\nwrite_next_row: the row does not fit in the table file", vpf::messages());
        return -1;
    }

    row_bytes out(file, byte_swap_active != 0);
    for (int32_t i = 0; i < table->column_count; ++i) {
        const column_def &column = table->columns[i];
        put_value(out, column, row[i], plan_value(column, row[i]));
    }
    if (!out.finish() || std::ferror(file) != 0) {
        std::fputs("\nwrite_next_row: error writing the table file", vpf::messages());
        return -1;
    }
    rows.set_append_position(offset + length);
    if (table->index_file != nullptr &&
        !append_index_entry({int32_t(offset), int32_t(length)},
                            vpf::streams::find(table->index_file))) {
        std::fputs("\nwrite_next_row: error writing the index file", vpf::messages());
        return -1;
    }
    ++table->row_count;
    return 0;
}

int32_t write_key_triplet(key_triplet value, FILE *file) {
    if (file == nullptr) return -1;
    const unsigned codes = value.size_codes;
    const int32_t ids[3] = {value.row_id, value.tile_id, value.external_id};
    bool ok = wrote(VpfWrite(&value.size_codes, elem_char, 1, file));
    int32_t bytes = 1;
    for (int i = 0; i < 3; ++i) {
        const unsigned code = (codes >> (6 - 2 * i)) & 3u;
        const uint32_t id = uint32_t(ids[i]);
        if (code == 1) {
            const unsigned char low_byte = static_cast<unsigned char>(id & 0xFFu);
            ok = wrote(VpfWrite(&low_byte, elem_char, 1, file)) && ok;
        } else if (code == 2) {
            const uint16_t low_half = static_cast<uint16_t>(id & 0xFFFFu);
            ok = wrote(VpfWrite(&low_half, elem_short, 1, file)) && ok;
        } else if (code == 3) {
            ok = wrote(VpfWrite(&ids[i], elem_long, 1, file)) && ok;
        }
        bytes += vpf::id_width(code);
    }
    return ok ? bytes : -1;
}

}  // extern "C"
