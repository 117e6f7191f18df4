// Opening a table for reading: its file beneath the directory asked for,
// its header parsed, its row positions computed or read whole from its
// index, and its decode steps made.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>

#include "column_types.h"
#include "table.h"
#include "vpftable/header_start.h"

namespace vpf::handle {

namespace {

constexpr bool is_upper_case(char c) { return c >= 'A' && c <= 'Z'; }

// The last component of the path, in upper case.
heap_string table_name_of(std::string_view path) {
    const size_t slash = path.rfind('/');
    heap_string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    for (char &c : name)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return name;
}

uint32_t word_at(const unsigned char *bytes, bool swapping) {
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return swapping ? __builtin_bswap32(word) : word;
}

struct open_request {
    int directory;
    bool beneath;
};

vpfh_status open_failure(vpfh_table &table, const open_result &result, const char *path) {
    if (result.status == VPFH_OUTSIDE_TREE)
        return fail(table, result.status, path, result.error,
                    "the path leads out of the directory it is opened beneath");
    if (result.status == VPFH_IS_DIRECTORY)
        return fail(table, result.status, path, result.error, "Is a directory");
    return fail(table, result.status, path, result.error, "%s",
                vpf::handle::reason_text(result.error).text);
}

vpfh_status file_length(vpfh_table &table, int fd, const char *path, int64_t &length) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return fail(table, VPFH_READ_FAILED, path, errno, "%s",
                    vpf::handle::reason_text(errno).text);
    length = int64_t(status.st_size);
    return VPFH_OK;
}

// The length word, in the order the header's first byte names, then the
// text it measures, which must lie within the file.
vpfh_status read_header(vpfh_table &table) {
    std::span<const unsigned char> start;
    int error = 0;
    const char *path = table.path.c_str();
    if (table.window.view(0, 5, start, &error) != VPFH_OK)
        return fail(table, VPFH_READ_FAILED, path, error, "%s",
                    vpf::handle::reason_text(error).text);
    if (start.size() < 5)
        return fail(table, VPFH_NOT_A_TABLE, path, 0, "the file is too short for a table header");
    const bool msb_first = vpf::order_mark_of(char(start[4])).msb_first != 0;
    const bool swapping = std::endian::native == std::endian::little ? msb_first : !msb_first;
    const auto stored = int32_t(word_at(start.data(), swapping));
    if (stored <= 0 || stored > std::numeric_limits<int32_t>::max() - 4 ||
        4 + int64_t(stored) > table.window.length())
        return fail(table, VPFH_NOT_A_TABLE, path, 0, "the header length %ld does not fit the file",
                    long(stored));
    std::span<const unsigned char> text;
    if (table.window.view(4, size_t(stored), text, &error) != VPFH_OK)
        return fail(table, VPFH_READ_FAILED, path, error, "%s",
                    vpf::handle::reason_text(error).text);
    if (text.size() < size_t(stored))
        return fail(table, VPFH_NOT_A_TABLE, path, 0, "the header runs past the file's end");
    // The window's bytes are copied: the window moves on with the rows.
    const heap_string header(reinterpret_cast<const char *>(text.data()), text.size());
    const header_fault fault = parse_header(header, table.schema);
    if (fault != header_fault::none)
        return fail(table, VPFH_NOT_A_TABLE, path, 0, "%s", header_fault_text(fault));
    if (table.schema.columns.empty())
        return fail(table, VPFH_NOT_A_TABLE, path, 0, "the header names no column");
    // Columns that hold no bytes (X, or counts of 0) still name their ID:
    // a degenerate table of variable-length rows, as the writer makes it.
    if (table.schema.record_length == 0) table.schema.record_length = -1;
    table.header_length = stored + 4;
    table.swapping = swapping;
    return VPFH_OK;
}

// Where the index's letter goes in a table's path: its last character, or
// on a disc that names files the ISO 9660 way (EDG.;1, LAKEA.AFT;1) the
// last one before the version suffix and the dot that ends a name without
// an extension, so that EDG.;1's index is EDX.;1.
size_t index_letter_at(std::string_view path) {
    size_t end = path.size();
    const size_t semicolon = path.rfind(';');
    const size_t slash = path.rfind('/');
    if (semicolon != std::string_view::npos &&
        (slash == std::string_view::npos || semicolon > slash) && semicolon + 1 < end &&
        path.substr(semicolon + 1).find_first_not_of("0123456789") == std::string_view::npos) {
        end = semicolon;
        if (end > 0 && path[end - 1] == '.') --end;
    }
    return end;  // one past the letter; 0 when there is none
}

// EDG's index is EDX, edg's edx; after anything but a letter it is 'x'.
heap_string derived_index_path(std::string_view path) {
    heap_string index(path);
    const size_t at = index_letter_at(path);
    if (at > 0) index[at - 1] = is_upper_case(index[at - 1]) ? 'X' : 'x';
    return index;
}

// The index named, or the derived one, which is looked for under the
// other case of its letter too, as tables copied from a disc come with
// names of either case.
vpfh_status open_index(vpfh_table &table, const open_request &request, const char *index_path,
                       descriptor &file, heap_string &path) {
    path = index_path != nullptr ? heap_string(index_path) : derived_index_path(table.path);
    open_result result = open_file(request.directory, path.c_str(), request.beneath, false, file);
    const size_t letter = index_letter_at(path);
    if (result.status == VPFH_NOT_FOUND && index_path == nullptr && letter > 0) {
        heap_string other = path;
        other[letter - 1] = other[letter - 1] == 'x' ? 'X' : 'x';
        descriptor second;
        const open_result again =
            open_file(request.directory, other.c_str(), request.beneath, false, second);
        if (again.status != VPFH_NOT_FOUND) {
            file = std::move(second);
            path = std::move(other);
            result = again;
        }
    }
    if (result.status != VPFH_OK) return open_failure(table, result, path.c_str());
    return VPFH_OK;
}

// The whole index: its count, then an offset and a length a row.  An index
// that holds more or fewer entries than its count says, or an entry that
// points outside the table file, is damaged.
vpfh_status read_index(vpfh_table &table, const open_request &request, const char *index_path) {
    descriptor file;
    heap_string path;
    if (const vpfh_status status = open_index(table, request, index_path, file, path))
        return status;
    int64_t length = 0;
    if (const vpfh_status status = file_length(table, file.get(), path.c_str(), length))
        return status;
    file_window window;
    window.attach(file.get(), length);
    std::span<const unsigned char> head;
    int error = 0;
    if (window.view(0, 8, head, &error) != VPFH_OK)
        return fail(table, VPFH_READ_FAILED, path.c_str(), error, "%s",
                    vpf::handle::reason_text(error).text);
    if (head.size() < 8)
        return fail(table, VPFH_INDEX_DAMAGED, path.c_str(), 0, "the index has no header");
    const auto count = int32_t(word_at(head.data(), table.swapping));
    if (count < 0 || 8 + 8 * int64_t(count) != length)
        return fail(table, VPFH_INDEX_DAMAGED, path.c_str(), 0,
                    "the index gives %ld rows but holds %ld bytes of entries", long(count),
                    long(length - 8));
    table.index.resize(size_t(count));
    for (int32_t n = 0; n < count;) {
        std::span<const unsigned char> entries;
        const size_t want = size_t(count - n) * 8;
        if (window.view(8 + int64_t(n) * 8, want, entries, &error) != VPFH_OK)
            return fail(table, VPFH_READ_FAILED, path.c_str(), error, "%s",
                        vpf::handle::reason_text(error).text);
        if (entries.size() < 8)
            return fail(table, VPFH_INDEX_DAMAGED, path.c_str(), 0, "the index ends early");
        for (size_t at = 0; at + 8 <= entries.size(); at += 8, ++n) {
            table.index[size_t(n)] =
                row_place{int64_t(word_at(entries.data() + at, table.swapping)),
                          int64_t(word_at(entries.data() + at + 4, table.swapping))};
        }
    }
    table.row_count = count;
    table.index_path = std::move(path);
    return VPFH_OK;
}

void count_fixed_rows(vpfh_table &table) {
    const int64_t rows = (table.window.length() - table.header_length) / table.schema.record_length;
    table.row_count = rows < 0 ? 0
                      : rows > std::numeric_limits<int32_t>::max()
                          ? std::numeric_limits<int32_t>::max()
                          : int32_t(rows);
}

vpfh_status open_for_reading(vpfh_table &table, const char *path,
                             const vpfh_open_options *options) {
    const open_request request{
        options != nullptr && options->directory_fd != 0 ? options->directory_fd : AT_FDCWD,
        options != nullptr && (options->flags & VPFH_BENEATH) != 0};
    table.path = path;
    table.name = table_name_of(table.path);
    const open_result opened =
        open_file(request.directory, path, request.beneath, false, table.table_file);
    if (opened.status != VPFH_OK) return open_failure(table, opened, path);
    int64_t length = 0;
    if (const vpfh_status status = file_length(table, table.table_file.get(), path, length))
        return status;
    table.window.attach(table.table_file.get(), length);
    if (const vpfh_status status = read_header(table)) return status;
    if (table.schema.record_length > 0) {
        count_fixed_rows(table);
    } else if (const vpfh_status status =
                   read_index(table, request, options != nullptr ? options->index_path : nullptr)) {
        return status;
    }
    plan_rows(table);
    table.readable = true;
    return VPFH_OK;
}

// A handle whose open failed describes no table.
vpfh_status forget_table(vpfh_table &table, vpfh_status status) {
    if (status != VPFH_OK) {
        table.schema = schema{};
        table.row_count = 0;
        table.index = {};
        table.table_file.close();
    }
    return status;
}

}  // namespace

void plan_rows(vpfh_table &table) {
    const heap_vector<column> &columns = table.schema.columns;
    table.steps.clear();
    table.steps.reserve(columns.size());
    table.fixed_room = (columns.size() + 1) * sizeof(field_value);
    table.room_per_stored_byte = 0;
    table.key_columns.clear();
    for (size_t i = 0; i < columns.size(); ++i) {
        const vpf::column_type &type = *vpf::column_type_of(columns[i].type);
        table.steps.push_back(
            vpf::plan_step(type, columns[i].type, columns[i].count, table.swapping));
        table.fixed_room += vpf::step_room(table.steps.back());
        table.room_per_stored_byte = std::max(table.room_per_stored_byte,
                                              vpf::step_room_per_stored_byte(table.steps.back()));
        if (columns[i].type == 'K') table.key_columns.push_back(int32_t(i));
    }
    table.fields.assign(columns.size() + 1, field_value{0, nullptr});
    table.key_start.assign(columns.size(), 0);
}

}  // namespace vpf::handle

using vpf::handle::fail;

extern "C" vpfh_status vpfh_open_ex(const char *path, const vpfh_open_options *options,
                                    vpfh_table **table) {
    if (table == nullptr) return VPFH_BAD_ARGUMENT;
    *table = vpf::handle::new_table();
    if (*table == nullptr) return VPFH_NO_MEMORY;
    vpfh_table &t = **table;
    if (path == nullptr) return fail(t, VPFH_BAD_ARGUMENT, "", 0, "no path");
    try {
        return vpf::handle::forget_table(t, vpf::handle::open_for_reading(t, path, options));
    } catch (const std::bad_alloc &) {
        return vpf::handle::forget_table(
            t, fail(t, VPFH_NO_MEMORY, path, ENOMEM, "out of memory opening the table"));
    }
}

extern "C" vpfh_status vpfh_open(const char *path, vpfh_table **table) {
    return vpfh_open_ex(path, nullptr, table);
}
