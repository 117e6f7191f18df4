// Byte-by-byte builders for table and index files, independent of the
// library's writer, so that a fault shared by reader and writer still shows.
#pragma once

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace fixture {

using byte_string = std::vector<unsigned char>;

// Appends numbers in a chosen byte order, text as it stands.
class bytes {
public:
    explicit bytes(bool msb_first = false) : msb_(msb_first) {}

    bytes &u8(unsigned v) {
        data_.push_back(static_cast<unsigned char>(v));
        return *this;
    }
    bytes &i16(int16_t v) { return put(static_cast<uint16_t>(v), 2); }
    bytes &u16(uint16_t v) { return put(v, 2); }
    bytes &i32(int32_t v) { return put(static_cast<uint32_t>(v), 4); }
    bytes &f32(float v) { return put(std::bit_cast<uint32_t>(v), 4); }
    bytes &f64(double v) { return put(std::bit_cast<uint64_t>(v), 8); }
    bytes &text(std::string_view s) {
        data_.insert(data_.end(), s.begin(), s.end());
        return *this;
    }
    bytes &raw(const byte_string &b) {
        data_.insert(data_.end(), b.begin(), b.end());
        return *this;
    }
    // A stored key triplet: size_codes, then each present id in its width.
    bytes &key(unsigned char size_codes, uint32_t row, uint32_t tile, uint32_t ext) {
        u8(size_codes);
        id(size_codes >> 6, row);
        id(size_codes >> 4, tile);
        id(size_codes >> 2, ext);
        return *this;
    }

    const byte_string &data() const { return data_; }
    size_t size() const { return data_.size(); }
    bool msb_first() const { return msb_; }

private:
    bytes &put(uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            int shift = msb_ ? 8 * (width - 1 - i) : 8 * i;
            data_.push_back(static_cast<unsigned char>(v >> shift));
        }
        return *this;
    }
    void id(unsigned code, uint32_t v) {
        switch (code & 3u) {
            case 1: u8(v & 0xFF); break;
            case 2: u16(static_cast<uint16_t>(v)); break;
            case 3: i32(static_cast<int32_t>(v)); break;
            default: break;
        }
    }

    byte_string data_;
    bool msb_;
};

// A table file's bytes: the header length word and text, then the rows.
inline bytes table_start(std::string_view header_text, bool msb_first = false) {
    bytes b(msb_first);
    b.i32(static_cast<int32_t>(header_text.size())).text(header_text);
    return b;
}

// An index file for rows of the given lengths, the first at first_offset.
inline byte_string index_for(const std::vector<int32_t> &row_lengths, int32_t first_offset,
                             bool msb_first = false) {
    bytes b(msb_first);
    b.i32(static_cast<int32_t>(row_lengths.size())).i32(first_offset - 4);
    int32_t offset = first_offset;
    for (int32_t length : row_lengths) {
        b.i32(offset).i32(length);
        offset += length;
    }
    return b.data();
}

inline void write_file(const std::filesystem::path &path, const byte_string &content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(content.data()),
              static_cast<std::streamsize>(content.size()));
}

inline void write_file(const std::filesystem::path &path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline byte_string read_file(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return byte_string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A private directory, removed with everything in it at the end of scope.
class temp_dir {
public:
    temp_dir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vpftable-test-XXXXXX").string();
        if (char *made = mkdtemp(pattern.data())) path_ = made;
    }
    ~temp_dir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;

    const std::filesystem::path &path() const { return path_; }
    std::string file(std::string_view name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Everything written to a stream while it is in force, for error_stream.
class captured_stream {
public:
    captured_stream() : file_(std::tmpfile()) {}
    ~captured_stream() {
        if (file_) std::fclose(file_);
    }
    captured_stream(const captured_stream &) = delete;
    captured_stream &operator=(const captured_stream &) = delete;

    FILE *get() const { return file_; }
    std::string text() const {
        std::fflush(file_);
        long end = std::ftell(file_);
        std::string out(static_cast<size_t>(end > 0 ? end : 0), '\0');
        std::rewind(file_);
        if (!out.empty()) out.resize(std::fread(out.data(), 1, out.size(), file_));
        std::fseek(file_, 0, SEEK_END);
        return out;
    }

private:
    FILE *file_;
};

}  // namespace fixture
