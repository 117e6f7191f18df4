// A variable-length table with a column of every type, made byte by byte,
// and the dump programs' walk over a table, for the tests that damage
// tables or starve them of memory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fixture.h"
#include "vpftable.h"

namespace every_type {

// Texts, key triplets and coordinates of one and of several elements; the
// optional names left out, so that damage lands on what matters.
constexpr std::string_view header =
    "L;Every type;-;ID=I,1,P,Id,:NAME=T,*,N,Name,:CODE=T,1,N,Code,:SHORT=S,1,N,S,:"
    "WIDTH=F,1,N,F,:LENGTH=R,1,N,R,:WHEN=D,1,N,D,:PTS=C,*,N,C,:P3=Z,1,N,Z,:"
    "P2D=B,1,N,B,:P3D=Y,1,N,Y,:LEFT=K,1,N,K,:NEAR=K,*,N,K,:NONE=X,*,N,X,:"
    "HEIGHTS=I,*,N,I,:START=C,1,N,C,:;";

struct files {
    fixture::byte_string table;
    fixture::byte_string index;
    std::vector<int32_t> row_offsets;  // where each row begins in the table

    // Where each row ends: the next row's offset, the last one the file's end.
    std::vector<size_t> row_ends() const {
        std::vector<size_t> ends;
        for (size_t i = 1; i < row_offsets.size(); ++i) ends.push_back(size_t(row_offsets[i]));
        ends.push_back(table.size());
        return ends;
    }
};

// Row n (from 1); row 3 stores counts of 0 for its text and coordinates.
inline fixture::bytes row(int32_t n, bool msb_first) {
    fixture::bytes b(msb_first);
    const std::string name = n == 3 ? "" : std::string(size_t(n) * 3, char('a' + n));
    const int32_t points = n == 3 ? 0 : n + 1;
    b.i32(n);
    b.i32(int32_t(name.size())).text(name);
    b.u8(uint8_t('A' + n));
    b.i16(int16_t(-n)).f32(0.5f * float(n)).f64(0.25 * n).text("20240131235958      ");
    b.i32(points);
    for (int32_t i = 0; i < points; ++i) b.f32(float(i)).f32(-float(i));
    b.f32(1).f32(2).f32(3);
    b.f64(4).f64(5);
    b.f64(6).f64(7).f64(8);
    b.key(0xE4, 70000 + uint32_t(n), 65535, uint32_t(n));
    b.i32(2).key(0x40, uint32_t(n), 0, 0).key(0x00, 0, 0, 0);
    b.i32(1);  // NONE: a count and no data
    b.i32(n);
    for (int32_t i = 0; i < n; ++i) b.i32(100 * i);
    b.f32(9.5f).f32(-9.5f);
    return b;
}

inline files make(int32_t rows = 3, bool msb_first = false) {
    std::string text(header);
    if (msb_first) text[0] = 'M';
    fixture::bytes table = fixture::table_start(text, msb_first);
    files out;
    std::vector<int32_t> lengths;
    for (int32_t n = 1; n <= rows; ++n) {
        out.row_offsets.push_back(int32_t(table.size()));
        const fixture::bytes stored = row(n, msb_first);
        lengths.push_back(int32_t(stored.size()));
        table.raw(stored.data());
    }
    out.table = table.data();
    out.index = fixture::index_for(lengths, int32_t(text.size()) + 4, msb_first);
    return out;
}

// Reads a value the way a program prints it, so that a block shorter than
// its count says is read past under the sanitizers.
inline uint32_t touch(const void *values, size_t bytes) {
    uint32_t sum = 0;
    const auto *p = static_cast<const unsigned char *>(values);
    for (size_t i = 0; i < bytes; ++i) sum += p[i];
    return sum;
}

// What the dump programs take from a row: column 0's integers, and every
// 'C' and 'T' value, as single values or as arrays by the definition.
inline uint32_t take_printed_values(const table_desc &table, table_row row) {
    uint32_t sum = 0;
    for (int32_t c = 0; c < table.column_count; ++c) {
        const column_def &column = table.columns[c];
        const char type = column.type_code;
        if (!((c == 0 && type == 'I') || type == 'C' || type == 'T')) continue;
        int32_t count = 0;
        if (column.element_count == 1) {
            int32_t id = 0;
            coord_2f point{};
            char character = ' ';
            void *single = type == 'I'   ? static_cast<void *>(&id)
                           : type == 'C' ? static_cast<void *>(&point)
                                         : static_cast<void *>(&character);
            extract_field(c, row, table, single, &count);
            sum += touch(single, type == 'I' ? sizeof id : type == 'C' ? sizeof point : 1);
            continue;
        }
        void *values = extract_field(c, row, table, nullptr, &count);
        if (values == nullptr) continue;
        const size_t bytes = type == 'T'   ? std::strlen(static_cast<char *>(values))
                             : type == 'C' ? size_t(count) * sizeof(coord_2f)
                                           : size_t(count) * sizeof(int32_t);
        sum += touch(values, bytes);
        std::free(values);
    }
    return sum;
}

// The programs' walk: rows 1 to row_count fetched in order, their printed
// values taken, each row released.  Returns the rows that came back.
inline int32_t walk_like_the_programs(const table_desc &table) {
    int32_t fetched = 0;
    uint32_t sum = 0;
    for (int64_t n = 1; n <= table.row_count; ++n) {
        table_row got = fetch_row(int32_t(n), table);
        if (got != nullptr) {
            ++fetched;
            sum += take_printed_values(table, got);
        }
        release_row(got, table);
    }
    // Kept, so that no read of the values is left out.
    static volatile uint32_t sink = 0;
    sink = sink + sum;
    return fetched;
}

}  // namespace every_type
