// Whether an index accounts for every row its table file holds.
//
// The reader walks the rows the index gives; rows that the table file
// holds past them (an index cut short, emptied, or with a count below its
// entries) would be lost without a word.  The survey reads the index's
// count and entries itself, finds where the last row they give ends, and
// counts the whole rows that follow it in the table file.  A row found so
// counts only when its ID is a row number or the null ID, so that zero
// padding after the last row is not taken for rows.  It
// reads through streams of its own and says nothing: the host words it.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "column_types.h"
#include "vpftable.h"

namespace {

class file {
public:
    explicit file(const std::string &path) : file_(std::fopen(path.c_str(), "rb")) {}
    ~file() {
        if (file_ != nullptr) std::fclose(file_);
    }
    file(const file &) = delete;
    file &operator=(const file &) = delete;
    FILE *get() const { return file_; }

    int64_t length() const {
        struct stat status {};
        return ::fstat(fileno(file_), &status) == 0 ? int64_t(status.st_size) : -1;
    }

private:
    FILE *file_;
};

// A 32-bit word read in the table's byte order; false at the file's end.
bool read_word(FILE *in, bool msb_first, int32_t &word) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, in) != 4) return false;
    const uint32_t value =
        msb_first
            ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3])
            : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | uint32_t(b[0]);
    word = int32_t(value);
    return true;
}

std::string trimmed(const char *path) {
    std::string text(path);
    while (text.size() > 1 && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// The index as the open finds it: the letter of the last character's case,
// else the other case.
std::string index_path_of(std::string path) {
    const bool upper = path.back() >= 'A' && path.back() <= 'Z';
    path.back() = upper ? 'X' : 'x';
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        std::string other = path;
        other.back() = upper ? 'x' : 'X';
        if (::stat(other.c_str(), &status) == 0) return other;
    }
    return path;
}

// Where the last of the first `rows` entries' rows ends within the table
// file; `start` when none does.
int64_t end_of_indexed_rows(FILE *index, int32_t rows, bool msb_first, int64_t start,
                            int64_t table_length) {
    int64_t end = start;
    if (std::fseek(index, 8, SEEK_SET) != 0) return end;
    for (int32_t n = 0; n < rows; ++n) {
        int32_t offset = 0, length = 0;
        if (!read_word(index, msb_first, offset) || !read_word(index, msb_first, length)) break;
        const int64_t row_end = int64_t(offset) + length;
        if (offset >= 0 && length >= 0 && row_end <= table_length && row_end > end) end = row_end;
    }
    return end;
}

constexpr int32_t null_id = -2147483647;

// The stored length of the whole row at `at`, 0 when none lies there
// before `limit`.
int64_t stored_row_length(FILE *in, int64_t at, int64_t limit, const table_desc &table) {
    if (at > limit || std::fseek(in, long(at), SEEK_SET) != 0) return 0;
    const bool msb_first = table.msb_first != 0;
    int64_t length = 0;
    for (int32_t c = 0; c < table.column_count; ++c) {
        const column_def &column = table.columns[c];
        const vpf::column_type *type = vpf::column_type_of(column.type_code);
        if (type == nullptr) return 0;
        int32_t count = column.element_count;
        if (count < 0) {
            if (!read_word(in, msb_first, count) || count < 0) return 0;
            length += 4;
        }
        if (c == 0 && column.type_code == 'I' && count == 1) {
            int32_t id = 0;
            if (!read_word(in, msb_first, id) || (id < 1 && id != null_id)) return 0;
            length += 4;
        } else if (type->form == vpf::value_form::key_triplets) {
            for (int32_t k = 0; k < count && at + length < limit; ++k) {
                const int codes = std::fgetc(in);
                if (codes == EOF) return 0;
                const int32_t size = vpf::key_triplet_size(static_cast<unsigned char>(codes));
                length += size;
                if (std::fseek(in, size - 1, SEEK_CUR) != 0) return 0;
            }
        } else {
            length += int64_t(count) * type->stored_bytes;
            if (at + length > limit || std::fseek(in, long(at + length), SEEK_SET) != 0) return 0;
        }
        if (at + length > limit) return 0;
    }
    return length;
}

}  // namespace

extern "C" int32_t survey_index(const char *path, table_desc table, index_survey *survey) {
    if (survey != nullptr) *survey = index_survey{};
    if (path == nullptr || path[0] == '\0' || survey == nullptr || table.is_open == 0 ||
        table.open_mode != mode_read || table.record_length > 0)
        return -1;
    const std::string table_path = trimmed(path);
    const file index(index_path_of(table_path));
    const file rows(table_path);
    if (index.get() == nullptr || rows.get() == nullptr) return -1;
    const bool msb_first = table.msb_first != 0;
    const int64_t index_length = index.length();
    const int64_t table_length = rows.length();
    int32_t count = 0;
    if (!read_word(index.get(), msb_first, count)) count = 0;
    const int64_t entries = index_length >= 8 ? (index_length - 8) / 8 : 0;
    survey->count = count;
    survey->entries = entries > INT32_MAX ? INT32_MAX : int32_t(entries);

    const int32_t walked = table.row_count;
    int64_t at =
        end_of_indexed_rows(index.get(), walked, msb_first, table.header_length, table_length);
    int64_t held = walked;
    while (at < table_length && held < INT32_MAX) {
        const int64_t length = stored_row_length(rows.get(), at, table_length, table);
        if (length <= 0) break;
        at += length;
        ++held;
    }
    survey->rows = int32_t(held);
    return count > entries || held > walked ? 1 : 0;
}
