// Writing an edge table row by row (new_row, eight store_field calls,
// write_next_row, release_row; close_table at the end) against its
// reference: the same bytes, made by hand, given to one fwrite per file
// and row.  Both write the same rows, in either byte order, to files in a
// private directory; each iteration is one row.
//
// The system calls per row are counted from outside, with strace -f -c
// -e trace=write,lseek,fstat on a run filtered to write_edges_library,
// divided by the rows reported.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "vpftable.h"

namespace {

// Both benchmarks cycle through one shared set of 4096 prepared edges and put M or L in front of
// this column text to get the table's definition. One passes each edge through the table calls;
// the other lays out its bytes in a reused stored_row and keeps its own running offset and row
// count for the index. Each run has its own scratch directory, which is removed when the run
// returns. The column order here fixes the field numbers 0 to 7 and the byte order of the handmade
// row, so the three must change together.
constexpr const char *edge_columns =
    ";Edge primitive table;-;ID=I,1,P,Id,-,-,-,:START_NODE=I,1,N,s,-,-,-,:"
    "END_NODE=I,1,N,e,-,-,-,:RIGHT_FACE=K,1,N,rf,-,-,-,:LEFT_FACE=K,1,N,lf,-,-,-,:"
    "RIGHT_EDGE=K,1,N,re,-,-,-,:LEFT_EDGE=K,1,N,le,-,-,-,:"
    "COORDINATES=C,*,N,Coordinates,-,-,-,:;";

// The values of one edge row, drawn once per run so that neither side pays
// for the drawing.
struct edge_values {
    int32_t id, start, end;
    // In column order: right face, left face, right edge, left edge, stored as fields 3 to 6.
    key_triplet keys[4];
    std::vector<coord_2f> points;
};

// The fixed seed gives the same rows in every process. The draws inside braces are evaluated left
// to right, so the sequence does not depend on the compiler's argument order.
std::vector<edge_values> some_edges(size_t count) {
    std::mt19937 random(42);
    std::geometric_distribution<int32_t> extra(1.0 / 38);
    std::uniform_real_distribution<float> degrees(-180.0f, 180.0f);
    std::vector<edge_values> edges(count);
    for (size_t i = 0; i < count; ++i) {
        edge_values &e = edges[i];
        e.id = int32_t(i + 1);
        e.start = int32_t(random() % 10000);
        e.end = int32_t(random() % 10000);
        // The mask 0xFC clears the low two bits, since only the upper three pairs of the code byte
        // describe ids.
        for (key_triplet &key : e.keys)
            key = {static_cast<unsigned char>(random() & 0xFC), int32_t(random() & 0xFFFFF),
                   int32_t(random() & 0xFF), int32_t(random() & 0xFFFF)};
        // At least 2 points and at most 200: an extra of 0 gives 2, an extra of 250 is cut to 200.
        const int32_t points = std::min(2 + extra(random), 200);
        for (int32_t p = 0; p < points; ++p) e.points.push_back({degrees(random), degrees(random)});
    }
    return edges;
}

const std::vector<edge_values> &edges() {
    static const std::vector<edge_values> made = some_edges(4096);
    return made;
}

class scratch_directory {
public:
    scratch_directory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vpfbench-write-XXXXXX").string();
        // mkdtemp replaces the X's in place, so pattern holds the real directory name afterwards.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~scratch_directory() {
        std::error_code ignored;
        // The overload taking an error code reports failure without throwing, which a destructor
        // must not do.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the directory while the other object still used it.
    scratch_directory(const scratch_directory &) = delete;
    scratch_directory &operator=(const scratch_directory &) = delete;
    std::string file(const char *name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void write_edges_library(benchmark::State &state) {
    const bool msb_first = state.range(0) != 0;
    scratch_directory dir;
    const std::string definition = (msb_first ? "M" : "L") + std::string(edge_columns);
    table_desc table =
        vpf_open_table(dir.file("edg").c_str(), storage_file, "wb", strdup(definition.c_str()));
    if (!table.is_open) {
        state.SkipWithError("the table did not open");
        return;
    }
    size_t n = 0;
    for (auto _ : state) {
        const edge_values &e = edges()[n++ % edges().size()];
        table_row row = new_row(table);
        store_field(0, row, table, &e.id, 1);
        store_field(1, row, table, &e.start, 1);
        store_field(2, row, table, &e.end, 1);
        for (int32_t k = 0; k < 4; ++k) store_field(3 + k, row, table, &e.keys[k], 1);
        store_field(7, row, table, e.points.data(), int32_t(e.points.size()));
        if (write_next_row(row, &table) != 0) state.SkipWithError("a row was refused");
        release_row(row, table);
    }
    // The close comes after the timed loop, so its cost is not in the time per row.
    if (close_table_checked(&table) != 0) state.SkipWithError("the table did not reach its files");
    state.SetItemsProcessed(state.iterations());
}

// ---- the reference: the stored bytes made by hand ---------------------------

class stored_row {
public:
    // Swapping is needed when the file's order differs from the machine's: on a little-endian
    // machine M gives true == true and swaps, L gives false == true and does not.
    explicit stored_row(bool msb_first)
        : swap_(msb_first == (std::endian::native == std::endian::little)) {}
    // Keeps the capacity, so a reused row soon stops allocating.
    void clear() { bytes_.clear(); }
    void byte(unsigned char b) { bytes_.push_back(b); }
    void word(uint32_t w) {
        if (swap_) w = __builtin_bswap32(w);
        const size_t at = bytes_.size();
        bytes_.resize(at + 4);
        // Copied bytewise because keys of varying length leave later words at unaligned positions.
        std::memcpy(bytes_.data() + at, &w, 4);
    }
    void half(uint16_t h) {
        if (swap_) h = __builtin_bswap16(h);
        const size_t at = bytes_.size();
        bytes_.resize(at + 2);
        std::memcpy(bytes_.data() + at, &h, 2);
    }
    void key(const key_triplet &k) {
        byte(k.size_codes);
        const int32_t ids[3] = {k.row_id, k.tile_id, k.external_id};
        for (int i = 0; i < 3; ++i) {
            // Two bits per id, from the top. Code 0x6C is 01 10 11 00: one byte for row_id, two
            // for tile_id, four for external_id, 8 bytes with the code itself. Pair 0 stores
            // nothing.
            switch ((k.size_codes >> (6 - 2 * i)) & 3) {
                case 1: byte(static_cast<unsigned char>(ids[i])); break;
                case 2: half(static_cast<uint16_t>(ids[i])); break;
                case 3: word(uint32_t(ids[i])); break;
                default: break;
            }
        }
    }
    const std::vector<unsigned char> &bytes() const { return bytes_; }

private:
    bool swap_;
    std::vector<unsigned char> bytes_;
};

void write_edges_fwrite(benchmark::State &state) {
    const bool msb_first = state.range(0) != 0;
    scratch_directory dir;
    FILE *rows = std::fopen(dir.file("edg").c_str(), "wb");
    // The index takes the table's name with its last letter changed to x.
    FILE *index = std::fopen(dir.file("edx").c_str(), "wb");
    const std::string header = (msb_first ? "M" : "L") + std::string(edge_columns);
    stored_row start(msb_first);
    start.word(uint32_t(header.size()));
    std::fwrite(start.bytes().data(), 1, start.bytes().size(), rows);
    std::fwrite(header.data(), 1, header.size(), rows);
    stored_row index_start(msb_first);
    // A placeholder for the row count, which is known only after the loop.
    index_start.word(0);
    index_start.word(uint32_t(header.size()));
    std::fwrite(index_start.bytes().data(), 1, 8, index);
    // Rows begin after the 4-byte length and the header text: a 300-byte header puts the first at
    // 304, and a 100-byte row there puts the next at 404.
    uint32_t offset = uint32_t(4 + header.size());
    uint32_t count = 0;
    size_t n = 0;
    stored_row row(msb_first);
    stored_row entry(msb_first);
    for (auto _ : state) {
        const edge_values &e = edges()[n++ % edges().size()];
        row.clear();
        row.word(uint32_t(e.id));
        row.word(uint32_t(e.start));
        row.word(uint32_t(e.end));
        for (const key_triplet &k : e.keys) row.key(k);
        row.word(uint32_t(e.points.size()));
        for (const coord_2f &p : e.points) {
            row.word(std::bit_cast<uint32_t>(p.x));
            row.word(std::bit_cast<uint32_t>(p.y));
        }
        const auto length = uint32_t(row.bytes().size());
        std::fwrite(row.bytes().data(), 1, length, rows);
        entry.clear();
        entry.word(offset);
        entry.word(length);
        std::fwrite(entry.bytes().data(), 1, 8, index);
        offset += length;
        ++count;
    }
    index_start.clear();
    index_start.word(count);
    // Only the first four bytes are overwritten; the header length after them stays.
    std::fseek(index, 0, SEEK_SET);
    std::fwrite(index_start.bytes().data(), 1, 4, index);
    // The single | runs both closes even if the first fails. Closing flushes buffered data, so a
    // late write error shows up here.
    if ((std::fclose(rows) | std::fclose(index)) != 0) state.SkipWithError("a write failed");
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(write_edges_library)->Arg(0)->Arg(1)->ArgName("msb");
BENCHMARK(write_edges_fwrite)->Arg(0)->Arg(1)->ArgName("msb");
