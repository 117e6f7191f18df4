// The dump library's formatting: the text encodings (JSON, CSV, the quoted text of
// the text format, ISO 8859-1 to UTF-8), WKT, and one value of every type
// in every format.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "dump/output_sink.h"
#include "dump/text_encoding.h"
#include "dump/value_format.h"
#include "dump/wkt.h"
#include "vpfhandle.h"
#include "vpftable.h"

namespace {

// What a writer puts through a sink, read back.
std::string written(const std::function<void(dump::output &)> &write) {
    // The stream from tmpfile is opened in binary update mode and is deleted when it is closed.
    // Line feeds and bytes above 127 therefore come back unchanged, and ftell gives a true byte
    // count.
    FILE *file = std::tmpfile();
    {
        // The inner scope ends the sink's life before the file is measured, so whatever it still
        // hands over on destruction is counted. Reading inside the scope could miss the tail of
        // the text.
        dump::output out(file);
        write(out);
    }
    std::fflush(file);
    std::fseek(file, 0, SEEK_END);
    std::string text(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fclose(file);
    return text;
}

// Plain to_chars gives the shortest digits that read back to the same value of that very type, so
// 0.37f becomes 0.37. It writes no NUL; the returned pointer marks the end of the string.
template <typename Number>
std::string to_chars_form(Number value) {
    char text[64];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

// Each ISO 8859-1 byte from 0x80 up becomes two UTF-8 bytes: 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 |
// 0x29 = 0xA9. Control bytes without a short escape take four uppercase hex digits, while 0x7F
// passes through as it is.
TEST(TextEncoding, JsonStringsEscapeAndReadBytesAsLatin1) {
    const struct {
        std::string_view bytes;
        std::string json;
    } cases[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {std::string_view("\n\r\t\b\f\x01\x1f\x7f", 8), "\"\\n\\r\\t\\b\\f\\u0001\\u001F\x7f\""},
        {"caf\xe9 \xff\x80", "\"caf\xc3\xa9 \xc3\xbf\xc2\x80\""},
        {"", "\"\""},
    };
    for (const auto &c : cases) {
        // The sink version and the version returning a string must agree on every case.
        EXPECT_EQ(written([&](dump::output &out) { dump::json_string(out, c.bytes); }), c.json);
        EXPECT_EQ(dump::json_quoted(c.bytes), c.json);
    }
    // A path that is UTF-8 already stays as it is.
    EXPECT_EQ(dump::json_quoted("d\xc3\xa9/t", dump::form_of_path("d\xc3\xa9/t")),
              "\"d\xc3\xa9/t\"");
    // The form says what to do with the bytes, not what they are. Here 0xE9 would start a
    // three-byte sequence but a slash follows, so the path is not UTF-8 and gets the form that
    // converts from ISO 8859-1.
    EXPECT_EQ(dump::form_of_path("d\xe9/t"), dump::byte_form::utf8);
    // An overlong two-byte encoding of NUL, which UTF-8 forbids.
    EXPECT_FALSE(dump::is_utf8("\xc0\x80"));
    // The first two bytes of a three-byte character, cut off before the last.
    EXPECT_FALSE(dump::is_utf8("\xe2\x82"));
    EXPECT_TRUE(dump::is_utf8("\xe2\x82\xac \xf0\x9f\x98\x80"));
}

// A comma, a quote, a line feed or a carriage return brings on the quotes, and quotes inside are
// doubled. A blank does not, and an empty text stays an empty field.
TEST(TextEncoding, CsvFieldsAreQuotedOnlyWhereNeeded) {
    const struct {
        std::string_view bytes;
        std::string field;
    } cases[] = {
        {"plain text", "plain text"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {"", ""},
        {"\xe9t\xe9", "\xc3\xa9t\xc3\xa9"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(written([&](dump::output &out) {
                      dump::csv_field(out, c.bytes, dump::byte_form::utf8);
                  }),
                  c.field);
    // The raw form leaves the byte 0xE9 unconverted, but the comma still causes quoting.
    EXPECT_EQ(
        written([](dump::output &out) { dump::csv_field(out, "\xe9,", dump::byte_form::raw); }),
        "\"\xe9,\"");
}

TEST(TextEncoding, QuotedTextsCannotBeTakenForAnotherLine) {
    // The line feed comes out as a backslash and an n, so "ROW 2" cannot start a line of its own.
    // Unlike JSON, other control bytes use a two-digit \x escape and 0x7F is escaped too. The
    // closing quote keeps the trailing blanks visible.
    EXPECT_EQ(written([](dump::output &out) {
                  dump::quoted_text(out, "a \"b\"\\\nROW 2\t\x01\x7f\xe9  ", dump::byte_form::utf8);
              }),
              "\"a \\\"b\\\"\\\\\\nROW 2\\t\\x01\\x7F\xc3\xa9  \"");
    EXPECT_EQ(
        written([](dump::output &out) { dump::quoted_text(out, "\xe9", dump::byte_form::raw); }),
        "\"\xe9\"");
}

// Long texts go through the sink in pieces.
TEST(TextEncoding, TextsLongerThanTheBufferArriveWhole) {
    std::string text(3 * dump::output::capacity, '\xe9');
    // The index must lie inside the text, which holds as long as the sink's capacity is above
    // 4115.
    text[12345] = '"';
    const std::string json = written([&](dump::output &out) { dump::json_string(out, text); });
    // Every input byte doubles, 0xE9 as two UTF-8 bytes and the quote as backslash plus quote; the
    // 2 is for the enclosing quotes.
    EXPECT_EQ(json.size(), 2 * text.size() + 2);
    EXPECT_EQ(json.substr(0, 3), "\"\xc3\xa9");
}

// One column and its value, built by hand as a row read from a table
// holds them.
struct column_case {
    column_def column{};
    std::vector<unsigned char> data;
    // Points into data above, so the two must stay together: a copied column_case would still
    // refer to the original's bytes. The helpers below return a freshly built object, which is
    // constructed in place.
    field_value value{0, nullptr};

    column_case(char type, int32_t element_count, int32_t count, const void *elements,
                size_t bytes) {
        column.type_code = type;
        column.element_count = element_count;
        data.assign(static_cast<const unsigned char *>(elements),
                    static_cast<const unsigned char *>(elements) + bytes);
        // The count is in elements, not bytes. A value without any bytes gets a null pointer, as
        // an empty array does.
        value = {count, data.empty() ? nullptr : data.data()};
    }
    std::string text() const {
        return written([&](dump::output &out) {
            dump::write_text_value(out, column, value, dump::byte_form::utf8);
        });
    }
    std::string csv() const {
        return written([&](dump::output &out) {
            dump::write_csv_value(out, column, value, dump::byte_form::utf8);
        });
    }
    std::string json() const {
        return written([&](dump::output &out) { dump::write_json_value(out, column, value); });
    }
};

// An element_count of -1 stands for a variable length column, while the count of the value comes
// from the vector. The elements are copied byte for byte, so Element must have the layout that
// belongs to the type code.
template <typename Element>
column_case of(char type, int32_t element_count, const std::vector<Element> &elements) {
    return column_case(type, element_count, int32_t(elements.size()), elements.data(),
                       elements.size() * sizeof(Element));
}

column_case text_of(int32_t element_count, std::string_view stored) {
    std::string block(stored);
    // A NUL follows the text but is not counted, so an empty text still has one byte and a
    // non-null pointer. A single character is stored without it, so a reader has to go by the
    // count there.
    if (stored.size() != 1) block.push_back('\0');
    return column_case('T', element_count, int32_t(stored.size()), block.data(), block.size());
}

column_case dates_of(int32_t element_count, std::vector<std::string> dates) {
    std::string block;
    // Each date fills 20 bytes, padded with blanks, and the NULs for all dates follow together at
    // the end: three dates make 60 + 3 bytes. A date longer than 20 characters would make the
    // padding length wrap around.
    for (std::string &date : dates) block += date.append(20 - date.size(), ' ');
    block.append(dates.size(), '\0');
    return column_case('D', element_count, int32_t(dates.size()), block.data(), block.size());
}

struct expected_forms {
    std::string text, csv, json;
};

// The writers a table's columns get write the same as the value functions.
void expect_forms(const column_case &c, const expected_forms &forms, const std::string &what) {
    // The text format puts " = " before a value, so the expected forms leave it out. An array
    // without elements ends after the equals sign and is checked separately.
    EXPECT_EQ(c.text(), " = " + forms.text) << what;
    EXPECT_EQ(c.csv(), forms.csv) << what;
    EXPECT_EQ(c.json(), forms.json) << what;
    const auto by = [&](dump::value_writer writer) {
        return written(
            [&](dump::output &out) { writer(out, c.column, c.value, dump::byte_form::utf8); });
    };
    EXPECT_EQ(by(dump::csv_writer(c.column)), forms.csv) << what;
    EXPECT_EQ(by(dump::json_writer(c.column)), forms.json) << what;
    // Columns of one integer or one key triplet write at a cursor too.
    const auto at_cursor = [&](dump::bounded_writer writer) {
        char text[dump::bounded_room];
        // The bounded writer returns the length it wrote, and the string is built from that
        // because no terminator is assumed.
        return std::string(text, writer(text, c.value));
    };
    // A null pointer means the column has no writer of this kind, and the check is skipped rather
    // than failed.
    if (const dump::bounded_writer csv = dump::csv_bounded_writer(c.column)) {
        EXPECT_EQ(at_cursor(csv), forms.csv) << what;
    }
    if (const dump::bounded_writer json = dump::json_bounded_writer(c.column)) {
        EXPECT_EQ(at_cursor(json), forms.json) << what;
    }
}

TEST(ValueFormat, NumbersWithTheirNullValuesAndSpecialFloats) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // This null is itself a NaN, so no comparison of values can tell it from an ordinary one. The
    // bits decide: the text form below shows "null" for this pattern and "nan" for the quiet NaN.
    const float null_float = std::bit_cast<float>(0x7FFFFFFFu);
    const double null_r = std::bit_cast<double>(uint64_t(0x7FFFFFFFFFFFFFFF));
    expect_forms(of<int32_t>('I', 1, {-7}), {"-7", "-7", "-7"}, "I");
    expect_forms(of<int32_t>('I', 1, {-2147483647}), {"null", "", "null"}, "I null");
    // The null integer is -2147483647, one above the minimum, so -2147483648 is an ordinary value.
    // A lone null is an empty CSV field, but within an array it is spelled out so that the
    // elements keep their places.
    expect_forms(of<int32_t>('I', -1, {1, -2147483647, -2147483647 - 1}),
                 {"1 null -2147483648", "1 null -2147483648", "[1,null,-2147483648]"}, "I array");
    expect_forms(of<int16_t>('S', 1, {-32767}), {"null", "", "null"}, "S null");
    expect_forms(of<int16_t>('S', 2, {-32768, 32767}),
                 {"-32768 32767", "-32768 32767", "[-32768,32767]"}, "S array");
    expect_forms(of<float>('F', 1, {49.39f}), {"49.39", "49.39", "49.39"}, "F");
    expect_forms(of<float>('F', 1, {null_float}), {"null", "", "null"}, "F null");
    // JSON has no NaN or infinity, so these become null there. Negative zero keeps its sign.
    expect_forms(of<float>('F', -1, {nan, inf, -inf, null_float, -0.0f}),
                 {"nan inf -inf null -0", "nan inf -inf null -0", "[null,null,null,null,-0]"},
                 "F specials");
    expect_forms(of<double>('R', 1, {null_r}), {"null", "", "null"}, "R null");
    expect_forms(of<double>('R', 1, {-1e300}), {"-1e+300", "-1e+300", "-1e+300"}, "R");
    // An array without elements.
    const column_case empty = of<int32_t>('I', -1, {});
    EXPECT_EQ(empty.text(), " =");
    EXPECT_EQ(empty.csv(), "");
    EXPECT_EQ(empty.json(), "[]");
}

TEST(ValueFormat, TextsAndDates) {
    // The text format keeps trailing blanks, CSV and JSON drop them. A text of nothing but blanks
    // is an empty string in a variable column but null in a fixed one, as the next two cases show.
    expect_forms(text_of(-1, "Main  "), {"\"Main  \"", "Main", "\"Main\""}, "variable text");
    expect_forms(text_of(-1, "   "), {"\"   \"", "", "\"\""}, "variable blanks");
    expect_forms(text_of(6, "      "), {"null", "", "null"}, "fixed blanks");
    expect_forms(text_of(4, "a,\"b"), {"\"a,\\\"b\"", "\"a,\"\"b\"", "\"a,\\\"b\""}, "quotes");
    expect_forms(text_of(1, "Z"), {"\"Z\"", "Z", "\"Z\""}, "one character");
    expect_forms(text_of(1, " "), {"null", "", "null"}, "one blank");
    expect_forms(text_of(-1, "\xe9"), {"\"\xc3\xa9\"", "\xc3\xa9", "\"\xc3\xa9\""},
                 "one byte above 127");
    expect_forms(text_of(-1, ""), {"\"\"", "", "\"\""}, "empty");
    // Up to the first NUL byte.
    expect_forms(text_of(5, std::string_view("ab\0cd", 5)), {"\"ab\"", "ab", "\"ab\""}, "NUL");
    expect_forms(dates_of(1, {"20240131235958"}),
                 {"\"20240131235958\"", "20240131235958", "\"20240131235958\""}, "date");
    expect_forms(dates_of(1, {""}), {"null", "", "null"}, "blank date");
    // A blank date inside an array is null, and a blank within a date is kept; just the padding
    // goes.
    expect_forms(dates_of(-1, {"20240131", "", "1999 12"}),
                 {"\"20240131\" null \"1999 12\"", "20240131 null 1999 12",
                  "[\"20240131\",null,\"1999 12\"]"},
                 "dates");
    const column_case raw = text_of(-1, "\xe9");
    EXPECT_EQ(written([&](dump::output &out) {
                  dump::write_csv_value(out, raw.column, raw.value, dump::byte_form::raw);
              }),
              "\xe9");
}

TEST(ValueFormat, CoordinatesAsPositionsAndWkt) {
    expect_forms(of<coord_2f>('C', 1, {{8.5f, 49.39f}}),
                 {"POINT (8.5 49.39)", "POINT (8.5 49.39)", "[8.5,49.39]"}, "one C");
    // JSON nests by the column, not by the count: a variable column with one position gives
    // [[1,2]], a column of one gives [1,2]. WKT is a POINT in both cases.
    expect_forms(of<coord_2f>('C', -1, {{1, 2}}), {"POINT (1 2)", "POINT (1 2)", "[[1,2]]"},
                 "one position of a variable column");
    expect_forms(
        of<coord_2f>('C', -1, {{1, 2}, {-0.25f, 3}}),
        {"LINESTRING (1 2, -0.25 3)", "\"LINESTRING (1 2, -0.25 3)\"", "[[1,2],[-0.25,3]]"},
        "C line");
    // Unlike an array of numbers, which gives [] in JSON, a coordinate column without positions is
    // null.
    expect_forms(of<coord_2f>('C', -1, {}), {"null", "", "null"}, "no positions");
    expect_forms(of<coord_3f>('Z', 1, {{1, 2, 3.5f}}),
                 {"POINT Z (1 2 3.5)", "POINT Z (1 2 3.5)", "[1,2,3.5]"}, "Z");
    expect_forms(of<coord_2d>('B', 2, {{0.1, 0.2}, {1e300, -1}}),
                 {"LINESTRING (0.1 0.2, 1e+300 -1)", "\"LINESTRING (0.1 0.2, 1e+300 -1)\"",
                  "[[0.1,0.2],[1e+300,-1]]"},
                 "B");
    expect_forms(
        of<coord_3d>('Y', -1, {{1, 2, 3}, {4, 5, 6}}),
        {"LINESTRING Z (1 2 3, 4 5 6)", "\"LINESTRING Z (1 2 3, 4 5 6)\"", "[[1,2,3],[4,5,6]]"},
        "Y");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    expect_forms(of<coord_2f>('C', -1, {{nan, 1}, {2, 3}}),
                 {"LINESTRING (nan 1, 2 3)", "\"LINESTRING (nan 1, 2 3)\"", "[[null,1],[2,3]]"},
                 "NaN");
}

// Long lines go out in batches of positions and fill the sink's buffer
// more than once: every position arrives, once, with its separator.
TEST(ValueFormat, LongLinesCrossBatchesAndTheBuffer) {
    std::vector<coord_2f> line;
    std::string wkt = "LINESTRING (";
    std::string json = "[";
    std::string geometry = "{\"type\":\"LineString\",\"coordinates\":[";
    for (int i = 0; i < 6000; ++i) {
        // x runs from -900 to about 1320 and y shrinks from 1 to 1/6000, so the positions differ
        // in length and their separators fall at changing offsets in the buffer.
        const coord_2f p{float(i) * 0.37f - 900.0f, 1.0f / float(i + 1)};
        line.push_back(p);
        const std::string x = to_chars_form(p.x), y = to_chars_form(p.y);
        wkt += (i > 0 ? ", " : "") + x + " " + y;
        json += (i > 0 ? ",[" : "[") + x + "," + y + "]";
    }
    // The geometry already holds the opening bracket, so the one in json is dropped. This has to
    // come before json gets its closing bracket below.
    geometry += json.substr(1) + "]}";
    wkt += ")";
    json += "]";
    const column_case c = of<coord_2f>('C', -1, line);
    // Guards the test itself: with a larger buffer the line would no longer fill it twice.
    ASSERT_GT(wkt.size(), 2 * dump::output::capacity);
    EXPECT_EQ(c.csv(), "\"" + wkt + "\"");
    EXPECT_EQ(c.json(), json);
    EXPECT_EQ(written([&](dump::output &out) {
                  dump::write_geojson_geometry(out, c.column.type_code, c.value);
              }),
              geometry);
}

TEST(ValueFormat, GeoJsonGeometriesLeaveOutPositionsThatCannotBeDrawn) {
    const float inf = std::numeric_limits<float>::infinity();
    const auto geometry = [](const column_case &c) {
        return written([&](dump::output &out) {
            dump::write_geojson_geometry(out, c.column.type_code, c.value);
        });
    };
    EXPECT_EQ(geometry(of<coord_2f>('C', 1, {{1, 2}})),
              "{\"type\":\"Point\",\"coordinates\":[1,2]}");
    EXPECT_EQ(geometry(of<coord_2f>('C', -1, {{1, 2}, {inf, 0}, {3, 4}})),
              "{\"type\":\"LineString\",\"coordinates\":[[1,2],[3,4]]}");
    // Once the infinite position is left out a single one remains, and the geometry becomes a
    // Point instead of a LineString.
    EXPECT_EQ(geometry(of<coord_2f>('C', -1, {{1, 2}, {inf, 0}})),
              "{\"type\":\"Point\",\"coordinates\":[1,2]}");
    EXPECT_EQ(geometry(of<coord_2f>('C', -1, {})), "null");
    EXPECT_EQ(geometry(of<coord_3d>('Y', -1, {{1, 2, 3}})),
              "{\"type\":\"Point\",\"coordinates\":[1,2,3]}");
}

TEST(ValueFormat, KeyTripletsWithoutTheirAbsentIds) {
    // The last byte holds a two-bit size code for each id, from the top: 0 absent, 1 one byte, 2
    // two bytes, 3 four bytes. 0xE4 is 11 10 01 00, fitting 70000, 65535 and 7; 0x40 has a row id
    // alone.
    const vpfh_key keys[] = {{70000, 65535, 7, 0xE4}, {5, 0, 0, 0x40}, {0, 0, 0, 0x00}};
    expect_forms(
        of<vpfh_key>('K', 1, {keys[0]}),
        {"70000/65535/7", "70000/65535/7", "{\"row\":70000,\"tile\":65535,\"external\":7}"}, "K");
    // An absent id is a dash in text and CSV, while JSON leaves the member out, down to an empty
    // object.
    expect_forms(of<vpfh_key>('K', -1, {keys[1], keys[2]}),
                 {"5/-/- -/-/-", "5/-/- -/-/-", "[{\"row\":5},{}]"}, "K array");
    // Type X is a column that is not dumped, whatever its value.
    column_case none = of<int32_t>('X', -1, {});
    EXPECT_FALSE(dump::is_dumped(none.column));
    EXPECT_TRUE(dump::is_dumped(of<vpfh_key>('K', 1, {keys[0]}).column));
}

}  // namespace
