// A definition text, up to the input's first NUL byte, becomes a new table;
// the bytes after it fill a few rows.  The table is written, closed, reopened
// and read back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_scratch.h"
#include "vpftable.h"

namespace {

constexpr int32_t max_elements = 64;
constexpr int rows_written = 3;

// A definition is its caller's own: a fixed count of two billion rightly
// asks for that many blanks as the column's null value, and that many
// bytes in every row.  Such inputs try the machine, not the library, so
// no number in the text may be larger than this.  Tabs and backslashes
// are passed over, since an item drops them and joins what they split.
constexpr int64_t largest_number = 1024;

bool names_huge_numbers(const char *text, size_t size) {
    int64_t value = 0;
    for (size_t i = 0; i < size; ++i) {
        const char c = text[i];
        if (c == '\t' || c == '\\') continue;
        if (c < '0' || c > '9') {
            value = 0;
            continue;
        }
        value = value * 10 + (c - '0');
        if (value > largest_number) return true;
    }
    return false;
}

// Hands out the input's value bytes in turn, zeros once they run out.
class value_source {
public:
    value_source(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    uint8_t next() { return position_ < size_ ? data_[position_++] : 0; }
    void fill(std::vector<unsigned char> &out) {
        for (auto &b : out) b = next();
    }

private:
    const uint8_t *data_;
    size_t size_;
    size_t position_ = 0;
};

void store_value(int32_t column, table_row row, const table_desc &table, value_source &source) {
    const column_def &def = table.columns[column];
    int32_t count = def.element_count > 0 ? def.element_count : source.next() % 8;
    if (count > max_elements) return;
    int32_t width = 0;
    switch (def.type_code) {
        case 'T': width = 1; break;
        case 'I':
        case 'F': width = 4; break;
        case 'S': width = 2; break;
        case 'R': width = 8; break;
        case 'D': width = 21; break;
        case 'K': width = 13; break;
        case 'C': width = 8; break;
        case 'Z': width = 12; break;
        case 'B': width = 16; break;
        case 'Y': width = 24; break;
        default: width = 1; break;
    }
    std::vector<unsigned char> value(size_t(count) * size_t(width) + 1);
    source.fill(value);
    value.back() = 0;
    store_field(column, row, table, value.data(), count);
}

void read_back(const std::string &path) {
    table_desc table = vpf_open_table(path.c_str(), 1, "rb", nullptr);
    for (int32_t n = 1; n <= table.row_count && n <= rows_written; ++n) {
        table_row row = fetch_row(n, table);
        for (int32_t column = 0; column < table.column_count; ++column) {
            unsigned char single[32];
            int32_t count = 0;
            if (void *values = extract_field(column, row, table, single, &count)) std::free(values);
        }
        release_row(row, table);
    }
    close_table(&table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::silence_messages();
    const auto *end = static_cast<const uint8_t *>(std::memchr(data, 0, size));
    const size_t text_size = end ? size_t(end - data) : size;
    if (text_size == 0 || names_huge_numbers(reinterpret_cast<const char *>(data), text_size))
        return -1;  // not worth keeping in the corpus
    char *definition = static_cast<char *>(std::malloc(text_size + 1));
    std::memcpy(definition, data, text_size);
    definition[text_size] = '\0';
    value_source source(data + text_size, size - text_size);

    const std::string path = fuzz::scratch_dir() + "/new";
    table_desc table = vpf_open_table(path.c_str(), 1, "wb", definition);
    if (table.is_open) {
        for (int r = 0; r < rows_written; ++r) {
            table_row row = new_row(table);
            for (int32_t column = 0; column < table.column_count; ++column)
                store_value(column, row, table, source);
            write_next_row(row, &table);
            release_row(row, table);
        }
    }
    close_table(&table);
    read_back(path);
    return 0;
}
