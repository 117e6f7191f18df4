// Writing a table through the handle: the header from a definition text,
// each row built from values the caller sets, encoded whole in the
// table's byte order and handed to the table file's buffer, its index
// entry to the index file's.  The first transfer that fails is final.
#include "write.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "column_types.h"
#include "internal.h"

namespace vpf::handle {

namespace {

constexpr bool is_upper_case(char c) { return c >= 'A' && c <= 'Z'; }

// The width code an id needs at the least: absent for 0, then 1, 2 or 4
// bytes (ids of one and two bytes are read back unsigned).
unsigned narrowest_code(int32_t id) {
    // Examples: 255 gives 1, 256 gives 2, 65536 gives 3. A negative id also gives 3, because the
    // two narrower widths are read back unsigned and would lose its sign.
    if (id == 0) return 0;
    if (id > 0 && id <= 0xFF) return 1;
    if (id > 0 && id <= 0xFFFF) return 2;
    return 3;
}

// The caller passes the width byte merely shifted, so the mask drops the codes of the ids before
// this one. Code 0 stores no bytes and reads back as 0, so it takes no other id.
bool fits(int32_t id, unsigned code) {
    switch (code & 3u) {
        case 0: return id == 0;
        case 1: return id >= 0 && id <= 0xFF;
        case 2: return id >= 0 && id <= 0xFFFF;
        default: return true;
    }
}

// The triplet with the width codes it is stored with; false when an id
// does not fit the width its code gives.
bool settle_widths(vpfh_key &key) {
    const int32_t ids[3] = {key.row_id, key.tile_id, key.external_id};
    // Zero asks for the narrowest codes. Ids 300, 0 and -5 give the codes 2, 0 and 3, so the byte
    // becomes 128 + 0 + 12 = 140. Three zero ids leave it at 0, which encodes as a triplet with
    // every id absent.
    if (key.width_codes == 0) {
        key.width_codes =
            (unsigned char)(narrowest_code(ids[0]) << 6 | narrowest_code(ids[1]) << 4 |
                            narrowest_code(ids[2]) << 2);
        return true;
    }
    // Codes the caller chose are kept as given and only checked, the row id in bits 7-6, the tile
    // id in 5-4 and the external id in 3-2.
    for (int k = 0; k < 3; ++k)
        if (!fits(ids[k], unsigned(key.width_codes) >> (6 - 2 * k))) return false;
    return true;
}

// Bytes of a row on their way: numbers in the table's byte order.
class row_encoder {
public:
    // The encoder clears the buffer it is given, and all of them share the handle's encoded
    // buffer. What one encoder built must therefore be handed on, and its size noted, before the
    // next is constructed.
    row_encoder(byte_buffer &out, const vpfh_table &table)
        : out_(out), swapping_(table.swapping), msb_first_(table.schema.msb_first) {
        out_.clear();
    }

    void bytes(const void *from, size_t size) { out_.append(from, size); }
    void word(uint32_t value) {
        if (swapping_) value = __builtin_bswap32(value);
        bytes(&value, sizeof value);
    }
    // count elements of layout, every component turned when the orders
    // differ.
    void elements(const void *from, size_t count, vpf::element_layout layout) {
        // The position is kept as an offset because appending may move the buffer. The elements
        // are turned in the copy, so the source keeps the machine's order, and component by
        // component, so a coordinate's x still comes before its y.
        const size_t at = out_.size();
        bytes(from, count * size_t(layout.width));
        if (swapping_ && layout.component > 1)
            vpf::reverse_components(out_.data() + at, count, layout);
    }
    void key(const vpfh_key &key) {
        out_.push_back(key.width_codes);
        const int32_t ids[3] = {key.row_id, key.tile_id, key.external_id};
        for (int k = 0; k < 3; ++k)
            id(uint32_t(ids[k]), vpf::id_width(unsigned(key.width_codes) >> (6 - 2 * k)));
    }

private:
    // Shifting picks the bytes by value, so the machine's own order plays no part and only
    // msb_first_ counts. With width 2 the value 300 (0x012C) is stored as 01 2C when the most
    // significant byte comes first, else as 2C 01. Width 0 stores nothing.
    void id(uint32_t value, int32_t width) {
        for (int32_t i = 0; i < width; ++i) {
            const int32_t shift = msb_first_ ? 8 * (width - 1 - i) : 8 * i;
            out_.push_back((unsigned char)(value >> shift));
        }
    }

    byte_buffer &out_;
    bool swapping_;
    bool msb_first_;
};

// What an empty column stores: variable coordinates and texts a count of
// 0, other variable columns one null element, fixed ones their count of
// null elements.
void encode_null(row_encoder &out, const column &c, const vpf::column_type &type) {
    const bool variable = c.count < 0;
    if (type.form == vpf::value_form::nothing) {
        if (variable) out.word(0);
        return;
    }
    const bool counted_empty = variable && (type.form == vpf::value_form::text ||
                                            type.null_element == vpf::zero_coordinate);
    if (counted_empty) {
        out.word(0);
        return;
    }
    // A fixed text of count 5 becomes five blanks. A variable column of another type that gets
    // this far stores the count 1 and one null element, which for a key is a single zero byte, the
    // type byte with every id absent.
    const int32_t count = variable ? 1 : c.count;
    if (variable) out.word(1);
    for (int32_t i = 0; i < count; ++i) {
        switch (type.form) {
            case vpf::value_form::text: out.bytes(" ", 1); break;
            case vpf::value_form::key_triplets: out.key(vpfh_key{0, 0, 0, 0}); break;
            default: out.elements(type.null_element, 1, vpf::layout_of(type.element_kind)); break;
        }
    }
}

void encode_value(row_encoder &out, const column &c, const vpf::column_type &type,
                  const pending_value &value) {
    // Only a variable column stores its count in the row; a fixed column's count stands in the
    // header definition.
    if (c.count < 0) out.word(uint32_t(value.count));
    switch (type.form) {
        case vpf::value_form::text: out.bytes(value.bytes.data(), value.bytes.size()); break;
        case vpf::value_form::key_triplets:
            for (int32_t i = 0; i < value.count; ++i) {
                vpfh_key key;
                // The pending bytes hold whole vpfh_key structs, padding included, while the
                // stored triplet is the type byte and just the id bytes its codes call for. Each
                // key is copied out, so the byte buffer needs no particular alignment.
                std::memcpy(&key, value.bytes.data() + size_t(i) * sizeof key, sizeof key);
                out.key(key);
            }
            break;
        case vpf::value_form::elements:
            out.elements(value.bytes.data(), size_t(value.count),
                         vpf::layout_of(type.element_kind));
            break;
        case vpf::value_form::nothing: break;
    }
}

// Records a failed transfer and makes it final: once write_failure is set, vpfh_write_row refuses
// further rows and finish_writing starts from that status. Failures that must not end the writing
// go through fail or refuse instead.
vpfh_status write_failed(vpfh_table &table, int error, const char *path) {
    fail(table, VPFH_WRITE_FAILED, path, error, "%s", vpf::handle::reason_text(error).text);
    if (table.write_failure == VPFH_OK) table.write_failure = VPFH_WRITE_FAILED;
    return VPFH_WRITE_FAILED;
}

// Replaces the last character and keeps its case: EDG gives EDX, edg gives edx. The path must not
// be empty, which vpfh_create has checked by then.
heap_string index_path_of(const heap_string &path) {
    heap_string index(path);
    index.back() = is_upper_case(index.back()) ? 'X' : 'x';
    return index;
}

vpfh_status create_files(vpfh_table &table, std::string_view definition) {
    const open_result made = open_file(AT_FDCWD, table.path.c_str(), false, true, table.table_file);
    if (made.status != VPFH_OK)
        return fail(table, made.status == VPFH_READ_FAILED ? VPFH_WRITE_FAILED : made.status,
                    table.path.c_str(), made.error, "%s",
                    vpf::handle::reason_text(made.error).text);
    table.table_out.attach(table.table_file.get());
    row_encoder header(table.encoded, table);
    // The length word counts the text alone, while header_length adds the word's own 4 bytes. A
    // definition of 120 characters stores 120 and has a header_length of 124, which is where the
    // first row starts.
    header.word(uint32_t(definition.size()));
    header.bytes(definition.data(), definition.size());
    table.table_out.put(table.encoded.data(), table.encoded.size());
    table.header_length = int32_t(definition.size()) + 4;
    if (table.schema.record_length > 0) return VPFH_OK;

    const heap_string index = index_path_of(table.path);
    const open_result indexed = open_file(AT_FDCWD, index.c_str(), false, true, table.index_file);
    if (indexed.status != VPFH_OK)
        return fail(table, indexed.status == VPFH_READ_FAILED ? VPFH_WRITE_FAILED : indexed.status,
                    index.c_str(), indexed.error, "%s",
                    vpf::handle::reason_text(indexed.error).text);
    table.index_out.attach(table.index_file.get());
    row_encoder start(table.encoded, table);
    // The first word is the row count, not known yet; it holds 0 until finish_writing overwrites
    // it at offset 0. The second is the length of the definition text, without the length word.
    start.word(0);
    start.word(uint32_t(definition.size()));
    table.index_out.put(table.encoded.data(), table.encoded.size());
    return VPFH_OK;
}

// Everything that can be refused about the definition is checked before create_files runs, because
// that call truncates the files; a bad definition leaves an existing table at the path as it was.
vpfh_status create(vpfh_table &table, const char *path, const char *definition) {
    table.path = path;
    const size_t slash = table.path.rfind('/');
    table.name = table.path.substr(slash == heap_string::npos ? 0 : slash + 1);
    for (char &c : table.name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const std::string_view text(definition);
    // Keeps the text's length plus the 4 bytes of its length word within the int32_t of
    // header_length.
    if (text.size() >= size_t(std::numeric_limits<int32_t>::max()) - 4)
        return fail(table, VPFH_BAD_ARGUMENT, path, 0, "the definition text is too long");
    const header_fault fault = parse_header(text, table.schema);
    if (fault != header_fault::none)
        return fail(table, VPFH_BAD_ARGUMENT, path, 0, "the definition: %s",
                    header_fault_text(fault));
    if (table.schema.columns.empty())
        return fail(table, VPFH_BAD_ARGUMENT, path, 0, "the definition names no column");
    // Columns that hold no bytes make rows of no bytes, found by an index.
    if (table.schema.record_length == 0) table.schema.record_length = -1;
    // A name ending in the index letter would make the table its own index.
    if (table.schema.record_length < 0 && index_path_of(table.path) == table.path)
        return fail(table, VPFH_BAD_ARGUMENT, path, 0,
                    "a table of variable-length rows whose name ends in 'x' would be its own "
                    "index");
    // True when exactly one of machine and table puts the least significant byte first: a
    // little-endian machine swaps for an msb_first table, a big-endian one for the other kind.
    table.swapping = (std::endian::native == std::endian::little) == table.schema.msb_first;
    // One pending value for each column, at the same position as in the schema; the setters and
    // write_row index both with the same number.
    table.pending.resize(table.schema.columns.size());
    const vpfh_status status = create_files(table, text);
    // Stays false when either file could not be opened, so the setters and vpfh_write_row then
    // refuse the handle.
    table.writing = status == VPFH_OK;
    return status;
}

// Runs the body of a C entry point and turns bad_alloc into a status, since an exception must not
// pass into a C caller. It leaves write_failure alone: running out of memory is not a failed
// transfer.
template <typename Call>
vpfh_status guarded(vpfh_table &table, Call &&call) {
    try {
        return call();
    } catch (const std::bad_alloc &) {
        return fail(table, VPFH_NO_MEMORY, table.path.c_str(), ENOMEM,
                    "out of memory writing the table");
    }
}

// The column col of a table being written, or the failure to report.
vpfh_status check_column(vpfh_table *table, int32_t col) {
    // Without a handle there is nowhere to record a message, so the status is all the caller gets.
    if (table == nullptr) return VPFH_BAD_ARGUMENT;
    if (!table->writing)
        return fail(*table, VPFH_BAD_ARGUMENT, table->path.c_str(), 0,
                    "the table is not open for writing");
    if (col < 0 || size_t(col) >= table->schema.columns.size())
        return fail(*table, VPFH_BAD_ARGUMENT, table->path.c_str(), 0,
                    "column %ld is outside 0 to %ld", long(col),
                    long(table->schema.columns.size()) - 1);
    return VPFH_OK;
}

vpfh_status refuse(vpfh_table &table, int32_t col, const char *why) {
    const column &c = table.schema.columns[size_t(col)];
    fail(table, VPFH_BAD_ARGUMENT, table.path.c_str(), 0, "column %ld (%s): %s", long(col),
         c.name.c_str(), why);
    // fail takes no column, so the number is put into the error record here, after the message.
    table.error.column = col;
    return VPFH_BAD_ARGUMENT;
}

// Checks the value against its column, then copies it into the pending slot, where a later call
// for the same column replaces it. Nothing reaches the files before write_row.
vpfh_status set_elements(vpfh_table &table, int32_t col, const void *elements, int32_t count) {
    const column &c = table.schema.columns[size_t(col)];
    const vpf::column_type &type = *vpf::column_type_of(c.type);
    if (type.form == vpf::value_form::text)
        return refuse(table, col, "a text is set with vpfh_set_text");
    // A column of a type that holds no data accepts any count from 0, even when it is fixed,
    // because no element bytes follow from it.
    if (count < 0 || (c.count >= 0 && count != c.count && type.form != vpf::value_form::nothing))
        return refuse(table, col, "the count is not the column's");
    if (elements == nullptr && count > 0 && type.form != vpf::value_form::nothing)
        return refuse(table, col, "no elements");
    const size_t width = type.form == vpf::value_form::key_triplets ? sizeof(vpfh_key)
                         : type.form == vpf::value_form::nothing    ? 0
                                                                    : size_t(type.stored_bytes);
    // Multiplied in 64 bits so that the product cannot wrap: 300,000,000 elements of 8 bytes make
    // 2,400,000,000, above the limit of 2,147,483,647, and are refused.
    if (uint64_t(count) * width > uint64_t(std::numeric_limits<int32_t>::max()))
        return refuse(table, col, "the value is too large for a row");
    pending_value &value = table.pending[size_t(col)];
    value.bytes.clear();
    value.bytes.append(elements, size_t(count) * width);
    if (type.form == vpf::value_form::key_triplets) {
        for (int32_t i = 0; i < count; ++i) {
            vpfh_key key;
            std::memcpy(&key, value.bytes.data() + size_t(i) * sizeof key, sizeof key);
            // The widths are settled in the copy, so the caller's keys stay unchanged. After a
            // refusal the column counts as empty, even if an earlier call had set it, and would be
            // written as null.
            if (!settle_widths(key)) {
                value.set = false;
                return refuse(table, col, "a key id does not fit the width its code gives");
            }
            std::memcpy(value.bytes.data() + size_t(i) * sizeof key, &key, sizeof key);
        }
    }
    value.count = count;
    value.set = true;
    return VPFH_OK;
}

vpfh_status set_text(vpfh_table &table, int32_t col, const char *text, int32_t length) {
    const column &c = table.schema.columns[size_t(col)];
    if (c.type != 'T') return refuse(table, col, "not a text column");
    if (length < 0 || (text == nullptr && length > 0)) return refuse(table, col, "no text");
    if (c.count >= 0 && length > c.count)
        return refuse(table, col, "the text is longer than its column");
    pending_value &value = table.pending[size_t(col)];
    // The buffer is filled with blanks first and the text laid over its start. "AB" in a fixed
    // column of 5 is held as AB and three blanks with the count 5; in a variable column it is held
    // as 2 characters with the count 2.
    const size_t stored = c.count >= 0 ? size_t(c.count) : size_t(length);
    value.bytes.assign(stored, (unsigned char)' ');
    if (length > 0) std::memcpy(value.bytes.data(), text, size_t(length));
    value.count = int32_t(stored);
    value.set = true;
    return VPFH_OK;
}

// Encodes the whole row in memory before any of it goes to the table file, so running out of
// memory during the encoding leaves the file without a partial row and the set values still
// pending.
vpfh_status write_row(vpfh_table &table) {
    row_encoder out(table.encoded, table);
    const heap_vector<column> &columns = table.schema.columns;
    for (size_t i = 0; i < columns.size(); ++i) {
        const vpf::column_type &type = *vpf::column_type_of(columns[i].type);
        if (table.pending[i].set)
            encode_value(out, columns[i], type, table.pending[i]);
        else
            encode_null(out, columns[i], type);
    }
    // Only the flags are cleared. The old bytes stay behind, unused, because a column whose flag
    // is off is encoded as null.
    for (pending_value &value : table.pending) value.set = false;
    // Offset and length are taken before the put moves the position and before the index entry's
    // encoder clears the shared buffer.
    const int64_t offset = table.table_out.position();
    const auto length = int64_t(table.encoded.size());
    // The index stores offsets and lengths as 32-bit words, so a row must end within the int32_t
    // range; the sum is made in 64 bits. The limit holds for fixed-length tables too, and passing
    // it ends the writing for good.
    if (offset + length > std::numeric_limits<int32_t>::max())
        return write_failed(table, EFBIG, table.path.c_str());
    if (table.row_count == std::numeric_limits<int32_t>::max())
        return write_failed(table, EFBIG, table.path.c_str());
    table.table_out.put(table.encoded.data(), table.encoded.size());
    if (table.table_out.error() != 0)
        return write_failed(table, table.table_out.error(), table.path.c_str());
    if (table.schema.record_length < 0) {
        row_encoder entry(table.encoded, table);
        entry.word(uint32_t(offset));
        entry.word(uint32_t(length));
        table.index_out.put(table.encoded.data(), table.encoded.size());
        if (table.index_out.error() != 0)
            return write_failed(table, table.index_out.error(), table.path.c_str());
    }
    // Counted only once the row and, for variable rows, its index entry were both accepted, since
    // this number becomes the index's row count.
    ++table.row_count;
    return VPFH_OK;
}

}  // namespace

vpfh_status finish_writing(vpfh_table &table) {
    vpfh_status status = table.write_failure;
    table.writing = false;
    // Each flush and close below runs even after an earlier failure, so the files are still
    // closed, but only the first failure is recorded and returned.
    if (int error = table.table_out.flush(); error != 0 && status == VPFH_OK)
        status = write_failed(table, error, table.path.c_str());
    if (int error = table.table_file.close(); error != 0 && status == VPFH_OK)
        status = write_failed(table, error, table.path.c_str());
    // Only tables of variable-length rows have an index file; a fixed-length table is complete
    // here.
    if (!table.index_file.valid()) return status;
    uint32_t count = uint32_t(table.row_count);
    if (table.swapping) count = __builtin_bswap32(count);
    if (int error = table.index_out.write_at(0, &count, sizeof count);
        error != 0 && status == VPFH_OK)
        status = write_failed(table, error, table.path.c_str());
    if (int error = table.index_file.close(); error != 0 && status == VPFH_OK)
        status = write_failed(table, error, table.path.c_str());
    return status;
}

}  // namespace vpf::handle

using vpf::handle::fail;

extern "C" vpfh_status vpfh_create(const char *path, const char *definition, vpfh_table **table) {
    if (table == nullptr) return VPFH_BAD_ARGUMENT;
    *table = vpf::handle::new_table();
    // The handle goes to the caller before path and definition are checked, so a failed create can
    // still be asked for its error and must still be closed.
    if (*table == nullptr) return VPFH_NO_MEMORY;
    vpfh_table &t = **table;
    if (path == nullptr || path[0] == '\0' || definition == nullptr)
        return fail(t, VPFH_BAD_ARGUMENT, "", 0, "no path or no definition");
    return vpf::handle::guarded(t, [&] { return vpf::handle::create(t, path, definition); });
}

extern "C" vpfh_status vpfh_set(vpfh_table *table, int32_t col, const void *elements,
                                int32_t count) {
    if (const vpfh_status status = vpf::handle::check_column(table, col)) return status;
    return vpf::handle::guarded(
        *table, [&] { return vpf::handle::set_elements(*table, col, elements, count); });
}

extern "C" vpfh_status vpfh_set_text(vpfh_table *table, int32_t col, const char *text,
                                     int32_t length) {
    if (const vpfh_status status = vpf::handle::check_column(table, col)) return status;
    return vpf::handle::guarded(*table,
                                [&] { return vpf::handle::set_text(*table, col, text, length); });
}

extern "C" vpfh_status vpfh_write_row(vpfh_table *table) {
    if (table == nullptr) return VPFH_BAD_ARGUMENT;
    if (!table->writing)
        return fail(*table, VPFH_BAD_ARGUMENT, table->path.c_str(), 0,
                    "the table is not open for writing");
    // Once a transfer has failed, the file may lack bytes that the position already counts, so no
    // row is appended after it and each further call reports the failure again.
    if (table->write_failure != VPFH_OK) {
        fail(*table, table->write_failure, table->path.c_str(), table->error.error,
             "an earlier transfer to the table's files failed");
        return table->write_failure;
    }
    return vpf::handle::guarded(*table, [&] { return vpf::handle::write_row(*table); });
}
