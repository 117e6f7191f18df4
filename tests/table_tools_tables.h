// Small tables for the tests of tabinfo and tabdump, made byte by byte:
// one with variable-length rows and a column of every type, with null
// values, special floats, texts with bytes above 127, quotes, commas and
// line ends; and one with fixed-length rows.  Either byte order.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "fixture.h"

namespace tool_tables {

// Builds two small tables in memory as raw bytes and writes them to disk. A row function appends
// its values in the order of the columns in its header string, and nothing here checks one against
// the other, so a column added, moved or resized in a header needs the same change in its rows.
// write_table() joins header and rows and notes each row's length for the index. Rows and table
// must be given the same msb_first, because finished row bytes are copied in unchanged.
constexpr std::string_view every_type_header =
    "L;Every type;-;ID=I,1,P,Row Identifier,-,-,-,:NAME=T,*,N,Name,-,-,-,:"
    "CODE=T,1,N,Code,-,-,-,:LABEL=T,6,N,Label,VALUES.VDT,LABEL.TI,NOTES.DOC,:"
    "COUNT=S,1,N,Count,-,-,-,:WIDTH=F,1,N,Width,-,-,-,:LENGTH=R,1,N,Length,-,-,-,:"
    "WHEN=D,1,N,When,-,-,-,:HEIGHTS=I,*,N,Heights,-,-,-,:LEVELS=F,*,N,Levels,-,-,-,:"
    "SEEN=D,*,N,Dates seen,-,-,-,:SHAPE=C,*,N,Shape,-,-,-,:AT=C,1,N,Point,-,-,-,:"
    "P3=Z,*,N,Points 3-D,-,-,-,:P2D=B,1,N,Point of doubles,-,-,-,:"
    "P3D=Y,*,N,Points 3-D of doubles,-,-,-,:LEFT=K,1,N,Left face,-,-,-,:"
    "NEAR=K,*,N,Near,-,-,-,:NONE=X,1,N,Nothing,-,-,-,:;";

// Each column has a number for its count, none a '*', so the rows carry no counts and are equally
// long.
constexpr std::string_view fixed_header =
    "L;Fixed rows;NARR.DOC;ID=I,1,P,Row Identifier,:NAME=T,8,N,Name,:CODE=T,1,N,Code,:"
    "COUNT=S,1,N,Count,:WIDTH=F,2,N,Width,:WHEN=D,1,N,When,:AT=B,1,N,Point,:"
    "PATH=C,2,N,Path,:;";

inline const float inf = std::numeric_limits<float>::infinity();
inline const float nan = std::numeric_limits<float>::quiet_NaN();
// Every bit below the sign is set, which makes this a NaN too: == never matches it, and only its
// bits tell it from the plain nan above.
inline const float null_float = std::bit_cast<float>(0x7FFFFFFFu);
inline const double null_double = std::bit_cast<double>(uint64_t(0x7FFFFFFFFFFFFFFF));

// Pads with blanks to the 20 characters of a date column: "20240101" gets 12, and "" becomes all
// blanks.
inline std::string date(std::string_view text) {
    std::string d(text);
    d.resize(20, ' ');
    return d;
}

inline fixture::bytes every_type_row(int n, bool msb_first) {
    fixture::bytes b(msb_first);
    // For '*' text columns: the length in bytes, then the characters with no terminator, so "Main
    // Street" is 11 and its letters.
    const auto text = [&](std::string_view t) { b.i32(int32_t(t.size())).text(t); };
    const auto ints = [&](const std::vector<int32_t> &v) {
        b.i32(int32_t(v.size()));
        for (const int32_t i : v) b.i32(i);
    };
    const auto floats = [&](const std::vector<float> &v) {
        b.i32(int32_t(v.size()));
        for (const float f : v) b.f32(f);
    };
    const auto dates = [&](const std::vector<std::string> &v) {
        b.i32(int32_t(v.size()));
        for (const std::string &d : v) b.text(date(d));
    };
    // The count is of points, not numbers: two points on two axes write 2 and then four values.
    // Each point needs at least axes entries.
    const auto points = [&](const std::vector<std::vector<double>> &v, bool doubles, int axes) {
        b.i32(int32_t(v.size()));
        for (const auto &p : v)
            for (int a = 0; a < axes; ++a)
                doubles ? b.f64(p[size_t(a)]) : b.f32(float(p[size_t(a)]));
    };
    switch (n) {
        case 1:
            b.i32(1);
            text("Main Street");
            // CODE and LABEL have fixed counts, 1 and 6, so their characters go in with no length
            // before them and must fill the width exactly.
            b.text("A").text("ab,c\"d").i16(-7).f32(49.39f).f64(-1e300);
            b.text(date("20240131235958+0100"));
            ints({100, -2147483647, -5});
            floats({nan, inf, -inf, null_float, -0.0f, 0.1f});
            dates({"20240101", ""});
            points({{1.5, 2}, {-3, 0.25}}, false, 2);
            b.f32(8.5f).f32(49.75f);
            points({{1, 2, 3.5}}, false, 3);
            b.f64(0.1).f64(0.2);
            points({{1, 2, 3}, {4, 5, 6}}, true, 3);
            b.key(0xE4, 70000, 65535, 7);
            // NEAR is a '*' column, so its count of 2 comes before its keys; LEFT above is a
            // single key without one. NONE, of type X, gets no bytes in any row.
            b.i32(2).key(0x40, 5, 0, 0).key(0x00, 0, 0, 0);
            break;
        case 2:
            b.i32(2);
            text("caf\xe9 \"x\", y\nROW 9\r\n");
            b.text(" ").text("      ").i16(-32767).f32(null_float).f64(null_double);
            b.text(date(""));
            // An empty list still writes its count of 0, which keeps the later columns in place.
            ints({});
            floats({});
            dates({});
            points({}, false, 2);
            b.f32(0).f32(0);
            points({}, false, 3);
            b.f64(std::nan("")).f64(1);
            points({{7, 8, 9}}, true, 3);
            b.key(0x00, 0, 0, 0);
            b.i32(0);
            break;
        // The third row, and what any n other than 1 or 2 gives.
        default:
            b.i32(-2147483647);
            text("trailing  ");
            // As a double, 0.1 + 0.2 is 0.30000000000000004, which needs 17 significant digits to
            // print without loss.
            b.text("\xe9").text("x     ").i16(32767).f32(1e-7f).f64(0.1 + 0.2);
            b.text(date("19991231"));
            ints({2147483647});
            floats({3.4e38f});
            dates({"20000101000000", "19991231235959"});
            points({{inf, 1}, {2, 3}, {4, 5}}, false, 2);
            b.f32(-180).f32(-90);
            points({{1, 1, 1}, {2, 2, 2}}, false, 3);
            b.f64(1e300).f64(-1e-300);
            points({}, true, 3);
            b.key(0xFC, 1, 2, 3);
            b.i32(1).key(0xE4, 4, 5, 6);
            break;
    }
    return b;
}

// Either row comes to 4 + 8 + 1 + 2 + 8 + 20 + 16 + 16 = 75 bytes; an n other than 1 gives the
// second.
inline fixture::bytes fixed_row(int n, bool msb_first) {
    fixture::bytes b(msb_first);
    if (n == 1) {
        b.i32(10).text("Weir    ").text("W").i16(3).f32(2.5f).f32(null_float);
        b.text(date("20240315120000+0100")).f64(8.25).f64(49.5);
        b.f32(1).f32(2).f32(3).f32(4);
    } else {
        b.i32(11).text("        ").text(" ").i16(-32767).f32(-0.5f).f32(1e10f);
        b.text(date("")).f64(-1).f64(1e-5);
        b.f32(0).f32(0).f32(0.125f).f32(-0.125f);
    }
    return b;
}

// Writes the table (and, when index is set, its index file: the path with
// its last character replaced by 'x') of the given rows.
inline void write_table(const std::string &path, std::string_view header, bool msb_first,
                        const std::vector<fixture::bytes> &rows, bool index) {
    std::string text(header);
    // The header strings begin with L; this letter has to agree with the byte order the numbers
    // are written in.
    if (msb_first) text[0] = 'M';
    fixture::bytes table = fixture::table_start(text, msb_first);
    // Taken before any row is appended, so it is the offset of the first row.
    const auto first = int32_t(table.size());
    std::vector<int32_t> lengths;
    for (const fixture::bytes &row : rows) {
        table.raw(row.data());
        lengths.push_back(int32_t(row.size()));
    }
    fixture::write_file(path, table.data());
    if (index) {
        std::string index_path = path;
        // back() needs a path that is not empty.
        index_path.back() = 'x';
        fixture::write_file(index_path, fixture::index_for(lengths, first, msb_first));
    }
}

inline void write_every_type(const std::string &path, bool msb_first) {
    std::vector<fixture::bytes> rows;
    for (int n = 1; n <= 3; ++n) rows.push_back(every_type_row(n, msb_first));
    // The rows differ in length, so their offsets cannot be worked out from the header alone;
    // hence the index.
    write_table(path, every_type_header, msb_first, rows, true);
}

inline void write_fixed(const std::string &path, bool msb_first) {
    // No index: with equal rows, row k starts (k - 1) * 75 bytes after the first.
    write_table(path, fixed_header, msb_first, {fixed_row(1, msb_first), fixed_row(2, msb_first)},
                false);
}

}  // namespace tool_tables
