// Reading rows and taking values out of them, on tables written once per run
// with the library's own writer: a fixed-length table and an edge table like
// the ones the dump programs walk (ids, four key-triplet columns, a
// variable coordinate list), each in both byte orders.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "vpfhandle.h"
#include "vpftable.h"

namespace {

constexpr int32_t table_rows = 20000;

// The coordinate counts of edge rows: 2 to 200, most of them short, as in
// real edge tables.
int32_t coordinate_count(std::mt19937 &random) {
    std::geometric_distribution<int32_t> extra(1.0 / 38);
    const int32_t count = 2 + extra(random);
    return count < 200 ? count : 200;
}

key_triplet some_key(std::mt19937 &random) {
    const auto codes = static_cast<unsigned char>(random() & 0xFC);
    return key_triplet{codes, int32_t(random() & 0xFFFFF), int32_t(random() & 0xFF),
                       int32_t(random() & 0xFFFF)};
}

enum class shape { fixed, edges };

std::string definition_for(shape kind, bool msb_first) {
    const std::string order = msb_first ? "M" : "L";
    if (kind == shape::fixed)
        return order +
               ";Fixed rows;-;ID=I,1,P,Id,-,-,-,:X=F,1,N,x,-,-,-,:Y=F,1,N,y,-,-,-,:"
               "NAME=T,12,N,Name,-,-,-,:PTS=C,4,N,Points,-,-,-,:;";
    return order +
           ";Edge primitive table;-;ID=I,1,P,Id,-,-,-,:START_NODE=I,1,N,s,-,-,-,:"
           "END_NODE=I,1,N,e,-,-,-,:RIGHT_FACE=K,1,N,rf,-,-,-,:LEFT_FACE=K,1,N,lf,-,-,-,:"
           "RIGHT_EDGE=K,1,N,re,-,-,-,:LEFT_EDGE=K,1,N,le,-,-,-,:"
           "COORDINATES=C,*,N,Coordinates,-,-,-,:;";
}

void store_row(shape kind, int32_t n, std::mt19937 &random, table_row row, table_desc &table) {
    std::uniform_real_distribution<float> degrees(-180.0f, 180.0f);
    std::vector<coord_2f> points(kind == shape::fixed ? 4 : size_t(coordinate_count(random)));
    for (coord_2f &point : points) point = {degrees(random), degrees(random) / 2};
    store_field(0, row, table, &n, 1);
    if (kind == shape::fixed) {
        const float x = degrees(random), y = degrees(random);
        store_field(1, row, table, &x, 1);
        store_field(2, row, table, &y, 1);
        store_field(3, row, table, "edge name", 12);
        store_field(4, row, table, points.data(), int32_t(points.size()));
        return;
    }
    const int32_t nodes[2] = {int32_t(random() % 10000), int32_t(random() % 10000)};
    store_field(1, row, table, &nodes[0], 1);
    store_field(2, row, table, &nodes[1], 1);
    for (int32_t c = 3; c < 7; ++c) {
        const key_triplet key = some_key(random);
        store_field(c, row, table, &key, 1);
    }
    store_field(7, row, table, points.data(), int32_t(points.size()));
}

// The four tables, written on first use into a private directory that goes
// away at exit.
class bench_tables {
public:
    static const bench_tables &get() {
        static const bench_tables tables;
        return tables;
    }

    // The index is named by the last letter, so the order goes first.
    std::string path(shape kind, bool msb_first) const {
        return (directory_ /
                (std::string(msb_first ? "m" : "l") + (kind == shape::fixed ? "fix" : "edg")))
            .string();
    }

    ~bench_tables() {
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    bench_tables(const bench_tables &) = delete;
    bench_tables &operator=(const bench_tables &) = delete;

private:
    bench_tables() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vpfbench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        directory_ = pattern;
        for (shape kind : {shape::fixed, shape::edges})
            for (bool msb_first : {false, true}) write(kind, msb_first);
    }

    void write(shape kind, bool msb_first) const {
        const std::string definition = definition_for(kind, msb_first);
        table_desc table = vpf_open_table(path(kind, msb_first).c_str(), storage_file, "wb",
                                          strdup(definition.c_str()));
        if (!table.is_open) std::abort();
        std::mt19937 random(42);
        for (int32_t n = 1; n <= table_rows; ++n) {
            table_row row = new_row(table);
            store_row(kind, n, random, row, table);
            write_next_row(row, &table);
            release_row(row, table);
        }
        close_table(&table);
    }

    std::filesystem::path directory_;
};

// A table opened as the dump programs open it: index and rows in their files.
class opened {
public:
    opened(shape kind, bool msb_first)
        : table_(vpf_open_table(bench_tables::get().path(kind, msb_first).c_str(), storage_file,
                                "rb", nullptr)) {}
    ~opened() { close_table(&table_); }
    opened(const opened &) = delete;
    opened &operator=(const opened &) = delete;
    const table_desc &operator*() const { return table_; }

private:
    table_desc table_;
};

shape shape_arg(const benchmark::State &state) {
    return state.range(0) == 0 ? shape::fixed : shape::edges;
}

// Rows one after another from the stream, going back to row 1 at the end.
void read_next_row_walk(benchmark::State &state) {
    opened table(shape_arg(state), state.range(1) != 0);
    if (!(*table).is_open) {
        state.SkipWithError("the table did not open");
        return;
    }
    int32_t n = 0;
    for (auto _ : state) {
        if (n == (*table).row_count) n = 0;
        table_row row = n++ == 0 ? read_row_at(1, *table) : read_next_row(*table);
        benchmark::DoNotOptimize(row);
        release_row(row, *table);
    }
    state.SetItemsProcessed(state.iterations());
}

// What the dump programs do per row: the row by number, through the index.
void fetch_row_walk(benchmark::State &state) {
    opened table(shape_arg(state), state.range(1) != 0);
    if (!(*table).is_open) {
        state.SkipWithError("the table did not open");
        return;
    }
    int32_t n = 0;
    for (auto _ : state) {
        n = n == (*table).row_count ? 1 : n + 1;
        table_row row = fetch_row(n, *table);
        benchmark::DoNotOptimize(row);
        release_row(row, *table);
    }
    state.SetItemsProcessed(state.iterations());
}

void row_args(benchmark::internal::Benchmark *b) {
    for (int kind : {0, 1})
        for (int msb : {0, 1}) b->Args({kind, msb});
    b->ArgNames({"edges", "msb"});
}

// A single id into the caller's buffer.
void extract_field_single(benchmark::State &state) {
    opened table(shape::edges, false);
    table_row row = fetch_row(1, *table);
    int32_t id = 0;
    int32_t count = 0;
    for (auto _ : state) {
        extract_field(0, row, *table, &id, &count);
        benchmark::DoNotOptimize(id);
    }
    release_row(row, *table);
}

// A coordinate list of a given length, copied out and freed.
void extract_field_coordinates(benchmark::State &state) {
    opened table(shape::edges, false);
    table_row row = fetch_row(1, *table);
    const auto length = int32_t(state.range(0));
    std::vector<coord_2f> points(size_t(length), coord_2f{1.5f, -2.5f});
    // The row is the reader's; its list is replaced by one of the wanted length.
    store_field(7, row, *table, points.data(), length);
    int32_t count = 0;
    for (auto _ : state) {
        void *copy = extract_field(7, row, *table, nullptr, &count);
        benchmark::DoNotOptimize(copy);
        std::free(copy);
    }
    state.SetBytesProcessed(state.iterations() * int64_t(length) * int64_t(sizeof(coord_2f)));
    release_row(row, *table);
}

// ---- every row, every field -------------------------------------------------

// What a caller that wants every value does: each row by number, each of
// its fields taken out (single values into a buffer, arrays as blocks that
// are freed), the row released.  Items are rows.
void extract_every_field_library(benchmark::State &state) {
    opened table(shape::edges, state.range(0) != 0);
    const table_desc &t = *table;
    if (!t.is_open) {
        state.SkipWithError("the table did not open");
        return;
    }
    int32_t n = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        n = n == t.row_count ? 1 : n + 1;
        table_row row = fetch_row(n, t);
        for (int32_t c = 0; c < t.column_count; ++c) {
            unsigned char single[sizeof(key_triplet)];
            int32_t count = 0;
            void *values = extract_field(c, row, t, single, &count);
            sum += uint64_t(count) + single[0];
            std::free(values);
        }
        release_row(row, t);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

class mapped_file {
public:
    explicit mapped_file(const std::string &path) {
        const int descriptor = ::open(path.c_str(), O_RDONLY);
        struct stat status {};
        if (descriptor < 0 || ::fstat(descriptor, &status) != 0) std::abort();
        size_ = size_t(status.st_size);
        void *at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, descriptor, 0);
        ::close(descriptor);
        if (at == MAP_FAILED) std::abort();
        bytes_ = static_cast<const unsigned char *>(at);
    }
    ~mapped_file() { ::munmap(const_cast<unsigned char *>(bytes_), size_); }
    mapped_file(const mapped_file &) = delete;
    mapped_file &operator=(const mapped_file &) = delete;
    const unsigned char *bytes() const { return bytes_; }
    size_t size() const { return size_; }

private:
    const unsigned char *bytes_ = nullptr;
    size_t size_ = 0;
};

struct word_reader {
    bool swap;
    uint32_t operator()(const unsigned char *at) const {
        uint32_t w;
        std::memcpy(&w, at, 4);
        return swap ? __builtin_bswap32(w) : w;
    }
};

// One edge row decoded by hand from its stored bytes: the ids, the four key
// triplets and where the coordinates lie.
struct edge_fields {
    int32_t ids[3];
    key_triplet keys[4];
    uint32_t count;
    const unsigned char *coordinates;
};

edge_fields decode_edge(const unsigned char *at, const unsigned char *end, const word_reader &word,
                        bool msb_first) {
    edge_fields row{};
    for (int k = 0; k < 3; ++k) row.ids[k] = int32_t(word(at + 4 * k));
    at += 12;
    for (key_triplet &key : row.keys) {
        const unsigned codes = *at++;
        int32_t ids[3];
        for (int i = 0; i < 3; ++i) {
            switch ((codes >> (6 - 2 * i)) & 3) {
                case 1:
                    ids[i] = *at;
                    at += 1;
                    break;
                case 2:
                    ids[i] = msb_first ? at[0] << 8 | at[1] : at[1] << 8 | at[0];
                    at += 2;
                    break;
                case 3:
                    ids[i] = int32_t(word(at));
                    at += 4;
                    break;
                default: ids[i] = 0; break;
            }
        }
        key = key_triplet{static_cast<unsigned char>(codes), ids[0], ids[1], ids[2]};
    }
    row.count = word(at);
    at += 4;
    if (at + 8 * uint64_t(row.count) > end) std::abort();
    row.coordinates = at;
    return row;
}

void copy_coordinates(coord_2f *points, const edge_fields &row, const word_reader &word) {
    for (uint32_t i = 0; i < row.count; ++i) {
        points[i].x = std::bit_cast<float>(word(row.coordinates + 8 * i));
        points[i].y = std::bit_cast<float>(word(row.coordinates + 8 * i + 4));
    }
}

// The reference for the same walk: the table and index mapped whole, each
// row decoded by hand.  Without copies, the coordinates go into one reused
// buffer, as a program that owns the bytes would do it; with copies, each
// row also makes the blocks the interface hands out - the row as one block
// of field values and data, as fetch_row makes it, and a new array of the
// coordinates, as extract_field must return one - and frees them.
void walk_mapped(benchmark::State &state, bool with_copies) {
    const bool msb_first = state.range(0) != 0;
    const std::string path = bench_tables::get().path(shape::edges, msb_first);
    const mapped_file rows(path);
    const mapped_file index(path.substr(0, path.size() - 1) + "x");
    const word_reader word{msb_first == (std::endian::native == std::endian::little)};
    const auto row_count = int32_t(word(index.bytes()));
    constexpr size_t columns = 8;
    // The row block: the values and the entry past the last, three ids and
    // four triplets at 8-byte steps, then the coordinates.
    constexpr size_t fixed_bytes = (columns + 1) * sizeof(field_value) + 3 * 8 + 4 * 16;
    std::vector<coord_2f> points;
    int32_t n = 0;
    uint64_t sum = 0;
    for (auto _ : state) {
        n = n == row_count ? 1 : n + 1;
        const unsigned char *entry = index.bytes() + 8 * size_t(n);
        const uint32_t offset = word(entry);
        const uint32_t length = word(entry + 4);
        if (uint64_t(offset) + length > rows.size()) std::abort();
        const unsigned char *at = rows.bytes() + offset;
        const edge_fields row = decode_edge(at, at + length, word, msb_first);
        sum += uint64_t(row.ids[0] + row.ids[1] + row.ids[2]);
        for (const key_triplet &key : row.keys)
            sum += uint64_t(key.row_id + key.tile_id + key.external_id);
        sum += row.count;
        if (!with_copies) {
            points.resize(row.count);
            copy_coordinates(points.data(), row, word);
            benchmark::DoNotOptimize(points.data());
            continue;
        }
        auto *block = static_cast<unsigned char *>(std::malloc(fixed_bytes + 8 * row.count));
        auto *values = reinterpret_cast<field_value *>(block);
        unsigned char *data = block + (columns + 1) * sizeof(field_value);
        for (int k = 0; k < 3; ++k, data += 8) {
            std::memcpy(data, &row.ids[k], 4);
            values[k] = {1, data};
        }
        for (int k = 0; k < 4; ++k, data += 16) {
            std::memcpy(data, &row.keys[k], sizeof(key_triplet));
            values[3 + k] = {1, data};
        }
        copy_coordinates(reinterpret_cast<coord_2f *>(data), row, word);
        values[7] = {int32_t(row.count), data};
        void *array = std::malloc(8 * size_t(row.count));
        std::memcpy(array, values[7].data, 8 * size_t(row.count));
        benchmark::DoNotOptimize(array);
        std::free(array);
        std::free(block);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void extract_every_field_mapped(benchmark::State &state) { walk_mapped(state, false); }

// The same fields through the table handle's cursor, going back to row 1
// at the end: the row is decoded into the handle's block, its values read
// where they lie.
void extract_every_field_handle(benchmark::State &state) {
    const std::string path = bench_tables::get().path(shape::edges, state.range(0) != 0);
    vpfh_table *table = nullptr;
    if (vpfh_open(path.c_str(), &table) != VPFH_OK) {
        state.SkipWithError(vpfh_error_message(table));
        vpfh_close(table);
        return;
    }
    uint64_t sum = 0;
    const vpfh_row *row = nullptr;
    for (auto _ : state) {
        vpfh_status status = vpfh_next(table, &row);
        if (status == VPFH_END) {
            vpfh_rewind(table);
            status = vpfh_next(table, &row);
        }
        if (status != VPFH_OK) {
            state.SkipWithError(vpfh_error_message(table));
            break;
        }
        for (int32_t c = 0; c < 3; ++c) sum += uint64_t(vpfh_ints(row, c)[0]);
        for (int32_t c = 3; c < 7; ++c) {
            const vpfh_key &key = *vpfh_keys(row, c);
            sum += uint64_t(key.row_id + key.tile_id + key.external_id);
        }
        sum += uint64_t(vpfh_count(row, 7));
        benchmark::DoNotOptimize(vpfh_elements(row, 7));
    }
    vpfh_close(table);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
void extract_every_field_mapped_copies(benchmark::State &state) { walk_mapped(state, true); }

}  // namespace

BENCHMARK(extract_every_field_library)->Arg(0)->Arg(1)->ArgName("msb");
BENCHMARK(extract_every_field_mapped)->Arg(0)->Arg(1)->ArgName("msb");
BENCHMARK(extract_every_field_handle)->Arg(0)->Arg(1)->ArgName("msb");
BENCHMARK(extract_every_field_mapped_copies)->Arg(0)->Arg(1)->ArgName("msb");
BENCHMARK(read_next_row_walk)->Apply(row_args);
BENCHMARK(fetch_row_walk)->Apply(row_args);
BENCHMARK(extract_field_single);
BENCHMARK(extract_field_coordinates)->Arg(2)->Arg(40)->Arg(200);
