// Opening a table: the path split into directory and name, the table file
// opened through the data-disc prompt, the header parsed, and the row
// positions and rows placed in memory or left in their files.
//
// A variable-length table's index file is its path with the last character
// replaced by an 'x' of that character's case; its 8-byte header holds the
// row count, then the header length.  Fixed-length tables have no index:
// row positions are computed.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>

#include "header_start.h"
#include "internal.h"
#include "open_failure.h"
#include "platform.h"
#include "prompt.h"
#include "release_columns.h"
#include "stdio_access.h"
#include "table_streams.h"
#include "vpfread/read_rows.h"

namespace {

using vpf::table_module::alloc_or_exit;

constexpr const char *disc_name = "VPF data disc";

// Neither the index nor the rows are held in memory when they would need
// this much or more.
constexpr int64_t resident_limit = 65536;

constexpr size_t table_name_room = sizeof(table_desc{}.table_name) - 1;

char *copy_of(std::string_view text) {
    auto *copy = static_cast<char *>(alloc_or_exit(int32_t(text.size() + 1)));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// On this platform '/' separates directories as well as '\'.  Position 0
// is never taken for a separator.
ptrdiff_t last_separator(std::string_view path) {
    for (size_t i = path.size(); i-- > 1;)
        if (path[i] == '\\' || path[i] == '/') return ptrdiff_t(i);
    return -1;
}

void set_table_name(table_desc &table, std::string_view name) {
    name = name.substr(0, table_name_room);
    std::memcpy(table.table_name, name.data(), name.size());
    table.table_name[name.size()] = '\0';
    if (!name.empty()) trim_trailing_blanks(table.table_name);
    for (char *c = table.table_name; *c != '\0'; ++c)
        if (*c >= 'a' && *c <= 'z') *c = char(*c - 'a' + 'A');
}

void split_path(table_desc &table, std::string_view path) {
    const ptrdiff_t k = last_separator(path);
    set_table_name(table, path.substr(size_t(k + 1)));
    table.directory = copy_of(path.substr(0, size_t(k + 1)));
}

// Everything a failed open made is given back; the caller gets a descriptor
// that is not open.
table_desc abandon(table_desc &table) {
    vpf::release_columns(table);
    vpf::streams::close(table.table_file);
    std::free(table.directory);
    return table_desc{};
}

void report_system_error(const char *path, int error) {
    std::fprintf(vpf::row_messages(), "%s: %s\n", path, std::strerror(error));
}

// Off a terminal nobody can press RETURN, and the character taken would be
// the host's own input.
void wait_for_return() {
    std::fputs("hit RETURN to continue...", vpf::row_messages());
    std::fflush(vpf::row_messages());
    if (wait_for_keys != 0 && vpf::platform::input_is_terminal()) (void)std::getchar();
}

// glibc's fopen opens a directory for reading, and every read of it then
// fails; it is refused here, where the reason can still be told.
FILE *open_file(const char *path, const char *mode) {
    FILE *file = vpf::streams::open(path, mode);
    struct stat status {};
    if (file != nullptr && ::fstat(fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
        vpf::streams::close(file);
        errno = EISDIR;
        return nullptr;
    }
    return file;
}

void write_header(table_desc &table) {
    std::rewind(table.table_file);
    VpfWrite(&table.header_length, elem_long, 1, table.table_file);
    VpfWrite(table.definition_text, elem_char, table.header_length, table.table_file);
}

// Fixed-length rows need no index: their positions are computed.
void compute_positions(table_desc &table) {
    table.index_storage = storage_computed;
    table.index_file = nullptr;
}

// A file shorter than its header has no rows, not a negative count.
void count_fixed_rows(table_desc &table, int64_t file_length) {
    const int64_t rows = (file_length - table.header_length) / table.record_length;
    table.row_count = rows < 0 ? 0 : rows > INT32_MAX ? INT32_MAX : int32_t(rows);
}

void report_bad_row_count(const table_desc &table) {
    std::fprintf(vpf::messages(), "\n%s%s >>> vpf_open_table: bad row count < %ld > in the index",
                 table.directory, table.table_name, long(table.row_count));
}

// An index of fewer than 65536 bytes that takes less than half of the
// memory left is read whole, and its file closed.
void read_index(table_desc &table) {
    int32_t header_word = 0;
    VpfRead(&table.row_count, elem_long, 1, table.index_file);
    VpfRead(&header_word, elem_long, 1, table.index_file);
    // A damaged count must not send a walk of the rows past the entries
    // the file can hold: those rows could only fail, one after another.
    const int64_t entries_held = (vpf::streams::find(table.index_file).length() - 8) / 8;
    if (table.row_count < 0 || table.row_count > entries_held) {
        report_bad_row_count(table);
        table.row_count = table.row_count < 0 || entries_held < 0 ? 0 : int32_t(entries_held);
    }
    const int64_t size = 8 * int64_t(table.row_count) + 10;
    if (size >= resident_limit || size >= vpf::platform::free_memory() / 2) return;

    table.index_entries = static_cast<index_entry *>(alloc_or_exit(int32_t(size)));
    // An index file cut short leaves entries that point nowhere, not
    // whatever the allocator handed out.
    std::memset(table.index_entries, 0, size_t(size));
    VpfRead(table.index_entries, elem_long, 2 * table.row_count, table.index_file);
    vpf::streams::close(table.index_file);
    table.index_file = nullptr;
    table.index_storage = storage_resident;
}

void start_index(table_desc &table) {
    const int32_t no_rows = 0;
    VpfWrite(&no_rows, elem_long, 1, table.index_file);
    VpfWrite(&table.header_length, elem_long, 1, table.index_file);
    table.index_entries = nullptr;
}

constexpr bool is_upper_case(char c) { return c >= 'A' && c <= 'Z'; }

// The index letter takes the case of the letter it replaces: EDG's index is
// EDX, edg's edx; after anything but a letter it is 'x'.
constexpr char index_letter_for(char last) { return is_upper_case(last) ? 'X' : 'x'; }

constexpr char other_case(char letter) { return letter == 'x' ? 'X' : 'x'; }

// Opens the index at index_path, whose last character is its letter.  A
// table being read whose index is not found under the letter of its own
// case has it looked for under the other one, as tables copied from a disc
// come with names of either case; when neither is there, the name of its
// own case is the one reported.
FILE *open_index_file(char *index_path, size_t length, const char *mode, bool reading) {
    FILE *file = open_file(index_path, mode);
    if (file != nullptr || !reading || errno != ENOENT) return file;
    char &letter = index_path[length - 1];
    letter = other_case(letter);
    file = open_file(index_path, mode);
    if (file == nullptr && errno == ENOENT) letter = other_case(letter);
    return file;
}

// The index file, or none with its system error reported.
bool open_index(table_desc &table, std::string_view path, const char *mode, bool reading) {
    vpf::scratch_block<char> index_path(copy_of(path));
    char &last = index_path.get()[path.size() - 1];
    last = index_letter_for(last);
    table.index_file = open_index_file(index_path.get(), path.size(), mode, reading);
    if (table.index_file == nullptr) {
        const int error = errno;
        report_system_error(index_path.get(), error);
        vpf::record_open_failure(error, index_path.get());
        return false;
    }
    table.index_storage = storage_file;
    return true;
}

// All rows are held in memory only on request, and when four bytes per
// value plus the whole file stay below both the memory left and 65536
// bytes.  A table without columns has nothing to hold.
bool rows_fit(const table_desc &table, int64_t file_length) {
    if (table.column_count <= 0) return false;
    int64_t available = vpf::platform::free_memory();
    if (available > resident_limit) available = resident_limit;
    return 4 * int64_t(table.row_count) * table.column_count + file_length < available;
}

// Each row is read from where the index puts it, so that one damaged entry
// costs that row only.
void load_rows(table_desc &table) {
    const size_t bytes = (size_t(table.row_count) + 1) * sizeof(table_row);
    table.row_cache = static_cast<table_row *>(alloc_or_exit(int32_t(bytes)));
    const vpf::streams::stream rows = vpf::streams::find(table.table_file);
    for (int32_t n = 1; n <= table.row_count; ++n)
        table.row_cache[n - 1] = vpf::read_row(n, table, rows);
    table.row_cache[table.row_count] = nullptr;
    vpf::streams::close(table.table_file);
    table.table_file = nullptr;
    table.row_storage = storage_resident;
}

void report_open_failure(const char *path, int error) {
    std::fprintf(vpf::messages(), "\nvpf_open_table: error opening <%s>: %s\n", path,
                 std::strerror(error));
}

void report_not_a_table(const char *path) {
    std::fprintf(vpf::messages(), "\nvpf_open_table: <%s> is not a VPF table\n", path);
}

// What follows the header parse for a table being read.  One whose index
// cannot be opened waits for RETURN at a terminal, as the user has to see
// why it failed; the rows are held in memory on request, when they fit.
table_desc open_for_reading(table_desc &table, std::string_view path, const char *mode,
                            int16_t storage_request) {
    const int64_t file_length = vpf::streams::find(table.table_file).length();
    if (table.record_length > 0) {
        compute_positions(table);
        count_fixed_rows(table, file_length);
    } else {
        if (!open_index(table, path, mode, true)) {
            wait_for_return();
            return abandon(table);
        }
        read_index(table);
    }
    table.row_storage = storage_file;
    if (storage_request != 1 && rows_fit(table, file_length)) load_rows(table);
    table.is_open = 1;
    return table;
}

// What follows the header parse for a table being written: the definition
// text becomes its header and is given up, and the index, when rows are of
// variable length, starts empty.
table_desc open_for_writing(table_desc &table, std::string_view path, const char *mode,
                            vpf::scratch_block<char> definition) {
    write_header(table);
    table.definition_text = nullptr;
    definition.reset();
    table.row_count = 0;
    if (table.record_length > 0) {
        compute_positions(table);
    } else {
        if (!open_index(table, path, mode, false)) return abandon(table);
        start_index(table);
    }
    table.row_storage = storage_file;
    table.is_open = 1;
    return table;
}

}  // namespace

extern "C" table_desc vpf_open_table(const char *path, int16_t storage_request, const char *mode,
                                     char *definition_text) {
    const bool reading = mode != nullptr && mode[0] == 'r';
    table_desc table{};
    table.open_mode = reading ? mode_read : mode_write;
    // A table opened for writing owns its definition text from here on.
    vpf::scratch_block<char> definition(reading ? nullptr : definition_text);

    vpf::scratch_block<char> path_copy(copy_of(path != nullptr ? path : ""));
    if (path_copy.get()[0] != '\0') trim_trailing_blanks(path_copy.get());
    const std::string_view trimmed(path_copy.get());
    split_path(table, trimmed);

    // An empty path names no file; a table to be written needs its header.
    vpf::clear_open_failure();
    errno = trimmed.empty() ? ENOENT : EINVAL;
    if (!trimmed.empty() && mode != nullptr && (reading || definition != nullptr))
        table.table_file = vpf::prompted_open(path_copy.get(), mode, disc_name, open_file);
    if (table.table_file == nullptr) {
        const int error = errno;
        vpf::record_open_failure(error, path_copy.get());
        report_open_failure(path_copy.get(), error);
        return abandon(table);
    }
    table.definition_text = definition.get();
    table.record_length = parse_data_def(&table);
    // A header rejected, or one that names no column, is not opened as a
    // table: taken for one without columns, it would have its index looked
    // for, and a name ending in 'x' would make the file its own index.
    // Columns that hold no bytes (X, or counts of 0) name their ID and make
    // a degenerate variable-length table, which is written and read alike.
    // A definition text for a table being written is the caller's to check.
    if (reading && table.column_count == 0) {
        vpf::record_open_failure(VPF_ERROR_NOT_A_TABLE, path_copy.get());
        report_not_a_table(path_copy.get());
        return abandon(table);
    }
    return reading ? open_for_reading(table, trimmed, mode, storage_request)
                   : open_for_writing(table, trimmed, mode, std::move(definition));
}

// The length word is read in the file's own byte order, which its first
// header byte names.
extern "C" int32_t is_table_file(const char *path) {
    FILE *file = path != nullptr ? std::fopen(path, "rb") : nullptr;
    if (file == nullptr) return 0;
    const vpf::header_start start = vpf::read_header_start(file);
    const int32_t length = start.have_length ? start.length : 0;
    // The header's last byte lies at 4 + length - 1.
    int found = EOF;
    if (length > 0 && std::fseek(file, long(length) + 3, SEEK_SET) == 0)
        found = vpf::stdio::read_char(file);
    std::fclose(file);
    return found == ';' ? 1 : 0;
}
