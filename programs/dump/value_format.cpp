/*
 * Turns one column value into the text, CSV or JSON form. write_value picks a routine by the
 * column's type letter, and the routines for numbers, texts, dates, positions and keys settle how
 * nulls and arrays look in each style. The public writers only fix the style and the byte form.
 * The bounded writers skip this path for single integers and keys, writing the same bytes at a
 * cursor in room the caller has reserved. The GeoJSON geometry stands apart and shares only the
 * walk over positions.
 */
#include "dump/value_format.h"

#include <cstring>
#include <string>
#include <string_view>

#include "dump/wkt.h"
#include "numbers/numbers.h"
#include "vpfhandle.h"
#include "vpftypes.h"

namespace dump {

namespace {

enum class style { text, csv, json };

// Also the distance between the dates of an array, which follow each other without a terminator.
constexpr size_t date_length = 20;

bool is_single(const column_def &column) { return column.element_count == 1; }

// Null data or a count of zero or less counts as no elements, so the loops below never read
// through a null pointer.
int32_t elements_in(const field_value &value) {
    return value.data != nullptr && value.count > 0 ? value.count : 0;
}

// The null value itself, where a whole value is null.
void write_null(output &out, style s) {
    // Only for a whole value: inside an array the callers write the word null themselves, as an
    // empty element would vanish between two blanks.
    if (s != style::csv) out.text("null");
}

// Between the elements of an array.
void write_separator(output &out, style s) { out.character(s == style::json ? ',' : ' '); }

// Integers and floating-point numbers: put(at, element) writes one that is
// not null.
template <typename Number, typename IsNull, typename Put>
void write_numbers(output &out, const column_def &column, const field_value &value, style s,
                   IsNull is_null, Put put) {
    const int32_t count = elements_in(value);
    const auto *elements = static_cast<const Number *>(value.data);
    // alone tells a null that is the whole value, which CSV leaves empty, from a null element,
    // which keeps its place as a word.
    const auto write_one = [&](Number element, bool alone) {
        if (is_null(element)) {
            if (alone)
                write_null(out, s);
            else
                out.text("null");
            return;
        }
        // put returns the end of what it wrote, and commit_to takes that as the new position; put
        // must stay within number_room.
        out.commit_to(put(out.reserve(numbers::number_room), element));
    };
    // The column's definition decides, not the value's count: an array column holding the single
    // element 5 is still [5] in JSON.
    if (is_single(column)) {
        if (count == 0)
            write_null(out, s);
        else
            write_one(elements[0], true);
        return;
    }
    // Elements 3, null and 5 give [3,null,5] in JSON and 3 null 5 in the other styles; no elements
    // give [] in JSON and nothing in CSV.
    if (s == style::json) out.character('[');
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) write_separator(out, s);
        write_one(elements[i], false);
    }
    if (s == style::json) out.character(']');
}

template <typename Number>
char *put_float_number(char *at, Number value, style s) {
    return s == style::json ? numbers::put_shortest<numbers::style::json>(at, value)
                            : numbers::put_shortest<numbers::style::plain>(at, value);
}

std::string_view text_of(const field_value &value) {
    if (value.data == nullptr) return {};
    const auto *text = static_cast<const char *>(value.data);
    // A count of 1 is one byte, taken without looking for a NUL after it. Any other count relies
    // on a NUL byte ending the text.
    if (value.count == 1) return text[0] == '\0' ? std::string_view() : std::string_view(text, 1);
    return {text, std::strlen(text)};
}

std::string_view without_trailing_blanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

void write_text(output &out, const column_def &column, const field_value &value, style s,
                byte_form form) {
    const std::string_view text = text_of(value);
    const std::string_view trimmed = without_trailing_blanks(text);
    // Only a fixed-count text can be null. One with a negative element_count goes on when empty
    // and becomes "" in JSON and the text format, while in CSV both cases are an empty field.
    if (column.element_count >= 0 && trimmed.empty()) {
        write_null(out, s);
        return;
    }
    switch (s) {
        case style::text: quoted_text(out, text, form); break;
        case style::csv: csv_field(out, trimmed, form); break;
        case style::json: json_string(out, trimmed); break;
    }
}

// Date i of a value, trailing blanks removed: empty when all blanks.
std::string_view date_of(const field_value &value, int32_t i) {
    const auto *dates = static_cast<const char *>(value.data);
    // Needs i below elements_in(value). Date 2 begins at byte 40.
    return without_trailing_blanks({dates + size_t(i) * date_length, date_length});
}

void write_dates(output &out, const column_def &column, const field_value &value, style s,
                 byte_form form) {
    const int32_t count = elements_in(value);
    if (is_single(column)) {
        // A value without elements and a date of blanks both end up as the empty view, and so as
        // null.
        const std::string_view date = count > 0 ? date_of(value, 0) : std::string_view();
        if (date.empty())
            write_null(out, s);
        else if (s == style::json)
            json_string(out, date);
        else if (s == style::csv)
            csv_field(out, date, form);
        else
            quoted_text(out, date, form);
        return;
    }
    // csv_field quotes what it is given in one call, so the dates are joined first; quoting them
    // one by one could leave quotes in the middle of the field.
    if (s == style::csv) {
        // The elements make one field, quoted as a whole when it needs it.
        std::string field;
        for (int32_t i = 0; i < count; ++i) {
            if (i > 0) field += ' ';
            const std::string_view date = date_of(value, i);
            field += date.empty() ? std::string_view("null") : date;
        }
        csv_field(out, field, form);
        return;
    }
    if (s == style::json) out.character('[');
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) write_separator(out, s);
        const std::string_view date = date_of(value, i);
        if (date.empty())
            out.text("null");
        else if (s == style::json)
            json_string(out, date);
        else
            quoted_text(out, date, form);
    }
    if (s == style::json) out.character(']');
}

void write_positions(output &out, const column_def &column, const field_value &value, style s) {
    const int32_t count = position_count(value);
    if (s != style::json) {
        // No positions means null for array columns too, unlike numbers, dates and keys, whose
        // empty arrays are [] in JSON.
        if (count == 0) {
            write_null(out, s);
            return;
        }
        // Only a LINESTRING holds commas.
        const bool quoted = s == style::csv && count > 1;
        // The WKT goes straight to the output, so the quotes are set here instead of by csv_field;
        // it holds no quote that would need doubling.
        if (quoted) out.character('"');
        write_wkt(out, column.type_code, value);
        if (quoted) out.character('"');
        return;
    }
    if (count == 0) {
        out.text("null");
        return;
    }
    // A single column shows its first position.
    const bool single = is_single(column);
    // Each position brings its own brackets: a single column gives [x,y], an array column
    // [[x,y],[x,y]].
    if (!single) out.character('[');
    with_positions(column.type_code, value, [&](const auto *positions, int32_t n) {
        write_position_list<json_position_form>(out, positions, single ? 1 : n);
    });
    if (!single) out.character(']');
}

// Key triplets come as the handle decodes them.
key_triplet key_of(const field_value &value, int32_t i) {
    // Copied out byte by byte, so the value's data need not be aligned for a vpfh_key.
    vpfh_key key;
    std::memcpy(&key, static_cast<const unsigned char *>(value.data) + size_t(i) * sizeof key,
                sizeof key);
    return key_triplet{key.width_codes, key.row_id, key.tile_id, key.external_id};
}

// The width code of id 0 (row), 1 (tile) or 2 (external).
unsigned id_code(const key_triplet &key, int id) {
    // Two bits an id, from the top: 0x64 is 01 10 01 00, which gives 1 for the row, 2 for the tile
    // and 1 for the external id. The lowest two bits are not used, and a code of 0 marks an absent
    // id.
    return (unsigned(key.size_codes) >> (6 - 2 * id)) & 3u;
}

// The longest JSON key, with three ids of 11 characters such as -2147483648, takes 61 bytes, which
// leaves 11 to spare.
constexpr size_t key_room = 72;  // the longest key and the word its last id may overrun

// One id of a key triplet: in JSON a member, after a comma unless it is the
// first, nothing when absent; else the id or "-".  Each with its name's
// length known, so that the names are stores rather than copies.
char *put_json_id(char *at, unsigned code, int32_t id, std::string_view name, bool &first) {
    // Returns before first is changed, so the next id present still counts as the first and gets
    // no comma.
    if (code == 0) return at;
    *at = ',';
    // The comma is stored in any case; for the first id the cursor stays where it is and the name
    // overwrites it.
    at += first ? 0 : 1;
    first = false;
    return numbers::put_integer(numbers::put_text(at, name), id);
}

char *put_plain_id(char *at, unsigned code, int32_t id) {
    if (code != 0) return numbers::put_integer(at, id);
    *at = '-';
    return at + 1;
}

// The text format and CSV share one form, so the callers use the csv instance for both. A key with
// no ids present is {} in JSON and -/-/- otherwise, not null.
template <style s>
char *put_key(char *at, const key_triplet &key) {
    if constexpr (s == style::json) {
        *at++ = '{';
        bool first = true;
        at = put_json_id(at, id_code(key, 0), key.row_id, "\"row\":", first);
        at = put_json_id(at, id_code(key, 1), key.tile_id, "\"tile\":", first);
        at = put_json_id(at, id_code(key, 2), key.external_id, "\"external\":", first);
        *at++ = '}';
        return at;
    }
    // Both slashes are written whatever is absent: row 7 and external id 9 without a tile give
    // 7/-/9.
    at = put_plain_id(at, id_code(key, 0), key.row_id);
    *at++ = '/';
    at = put_plain_id(at, id_code(key, 1), key.tile_id);
    *at++ = '/';
    return put_plain_id(at, id_code(key, 2), key.external_id);
}

void write_keys(output &out, const column_def &column, const field_value &value, style s) {
    const int32_t count = elements_in(value);
    if (is_single(column)) {
        if (count == 0)
            write_null(out, s);
        else
            out.commit_to(s == style::json
                              ? put_key<style::json>(out.reserve(key_room), key_of(value, 0))
                              : put_key<style::csv>(out.reserve(key_room), key_of(value, 0)));
        return;
    }
    if (s == style::json) out.character('[');
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) write_separator(out, s);
        // Room is reserved for each key in turn, so an array may be of any length.
        out.commit_to(s == style::json
                          ? put_key<style::json>(out.reserve(key_room), key_of(value, i))
                          : put_key<style::csv>(out.reserve(key_room), key_of(value, i)));
    }
    if (s == style::json) out.character(']');
}

// A letter without a case here, X among them, writes nothing at all, not even null; is_dumped
// names the letters that do write, and the two lists must agree.
void write_value(output &out, const column_def &column, const field_value &value, style s,
                 byte_form form) {
    switch (column.type_code) {
        case 'I':
            write_numbers<int32_t>(
                out, column, value, s, [](int32_t v) { return v == VPF_NULL_INT; },
                [](char *at, int32_t v) { return numbers::put_integer(at, v); });
            break;
        case 'S':
            write_numbers<int16_t>(
                out, column, value, s, [](int16_t v) { return v == VPF_NULL_SHORT; },
                [](char *at, int16_t v) { return numbers::put_integer(at, v); });
            break;
        // The null value is a NaN, which compares unequal even to itself, so the library's
        // function tests for it here and for doubles below.
        case 'F':
            write_numbers<float>(
                out, column, value, s, [](float v) { return float_is_null(v) != 0; },
                [s](char *at, float v) { return put_float_number(at, v, s); });
            break;
        case 'R':
            write_numbers<double>(
                out, column, value, s, [](double v) { return double_is_null(v) != 0; },
                [s](char *at, double v) { return put_float_number(at, v, s); });
            break;
        case 'T': write_text(out, column, value, s, form); break;
        case 'D': write_dates(out, column, value, s, form); break;
        case 'C':
        case 'Z':
        case 'B':
        case 'Y': write_positions(out, column, value, s); break;
        case 'K': write_keys(out, column, value, s); break;
        default: break;
    }
}

// An array of no elements writes nothing in the text format.
bool is_empty_array(const column_def &column, const field_value &value) {
    // Texts and coordinates are not listed, as they always write something in the text format: an
    // empty one still gives "" or null.
    switch (column.type_code) {
        case 'I':
        case 'S':
        case 'F':
        case 'R':
        case 'D':
        case 'K': return !is_single(column) && elements_in(value) == 0;
        default: return false;
    }
}

// The writer a table's columns get once, in place of the choice of style
// for every value.
template <style s>
void write_any_value(output &out, const column_def &column, const field_value &value,
                     byte_form form) {
    // The byte form is in the signature so that CSV and JSON writers fit one pointer type; JSON
    // ignores what the caller passes.
    write_value(out, column, value, s, s == style::json ? byte_form::utf8 : form);
}

// The null value at a cursor: nothing in CSV.
template <style s>
char *put_null(char *at) {
    if constexpr (s == style::csv) return at;
    return numbers::put_text(at, "null");
}

template <style s>
char *put_one_integer(char *at, const field_value &value) {
    // Starting from the null value lets a missing element and a stored null take the same way out.
    int32_t element = VPF_NULL_INT;
    if (elements_in(value) > 0) std::memcpy(&element, value.data, sizeof element);
    return element == VPF_NULL_INT ? put_null<s>(at) : numbers::put_integer(at, element);
}

template <style s>
char *put_one_key(char *at, const field_value &value) {
    return elements_in(value) == 0 ? put_null<s>(at) : put_key<s>(at, key_of(value, 0));
}

// The bounded writers reserve nothing themselves, and their callers count on bounded_room for each
// value. Should a key or a number come to need more, the build stops here instead of a row
// overrunning its room.
static_assert(bounded_room >= key_room && bounded_room >= numbers::number_room);

template <style s>
bounded_writer bounded_writer_for(const column_def &column) {
    if (is_single(column) && column.type_code == 'I') return put_one_integer<s>;
    if (is_single(column) && column.type_code == 'K') return put_one_key<s>;
    return nullptr;
}

}  // namespace

bool is_dumped(const column_def &column) {
    // strchr also finds the string's own terminator, so without the first test a type code of '\0'
    // would pass as dumped.
    return column.type_code != '\0' && std::strchr("TISFRDCZBYK", column.type_code) != nullptr;
}

void write_text_value(output &out, const column_def &column, const field_value &value,
                      byte_form form) {
    // Tested before anything is written, so that the line does not end in a blank.
    if (is_empty_array(column, value)) {
        out.text(" =");
        return;
    }
    out.text(" = ");
    write_value(out, column, value, style::text, form);
}

void write_csv_value(output &out, const column_def &column, const field_value &value,
                     byte_form form) {
    write_value(out, column, value, style::csv, form);
}

void write_json_value(output &out, const column_def &column, const field_value &value) {
    write_value(out, column, value, style::json, byte_form::utf8);
}

// The same function for every column: only the style is fixed in advance, and write_value still
// looks at the type letter for each value.
value_writer csv_writer(const column_def &) { return write_any_value<style::csv>; }

value_writer json_writer(const column_def &) { return write_any_value<style::json>; }

bounded_writer csv_bounded_writer(const column_def &column) {
    return bounded_writer_for<style::csv>(column);
}

bounded_writer json_bounded_writer(const column_def &column) {
    return bounded_writer_for<style::json>(column);
}

namespace {

// The positions of a GeoJSON geometry, those that cannot be drawn left
// out; when all can, which is the rule, in batches.
template <typename Position>
void write_drawable_positions(output &out, const Position *positions, int32_t count) {
    // The positions are counted one by one only when some axis is not finite. No positions at all
    // leave 0 here, and so null.
    int32_t drawable = count;
    if (!all_positions_finite(positions, count)) {
        drawable = 0;
        for (int32_t i = 0; i < count; ++i) drawable += all_axes_finite(positions[i]) ? 1 : 0;
    }
    // The count of drawable positions picks the geometry: of two positions with one NaN axis
    // between them, a Point remains.
    if (drawable == 0) {
        out.text("null");
        return;
    }
    // Each text of a size of its own, which the copy is made for.
    if (drawable == 1)
        out.text("{\"type\":\"Point\",\"coordinates\":");
    else
        out.text("{\"type\":\"LineString\",\"coordinates\":[");
    if (drawable == count) {
        write_position_list<json_position_form>(out, positions, count);
    } else {
        // Tells the list writer when to leave out the separator. If position 0 is dropped,
        // position 1 must go without a comma, so the index alone would not do.
        bool first = true;
        for (int32_t i = 0; i < count; ++i) {
            if (!all_axes_finite(positions[i])) continue;
            write_position_list<json_position_form>(out, positions + i, 1, first);
            first = false;
        }
    }
    // Matches the opening above: a Point's only position closes its own bracket, while a
    // LineString's list still needs one.
    if (drawable == 1)
        out.character('}');
    else
        out.text("]}");
}

}  // namespace

void write_geojson_geometry(output &out, char type_code, const field_value &value) {
    // False means the letter holds no coordinates and nothing was written yet. For a coordinate
    // letter without positions the call has already written null, so it is not written twice.
    const bool coordinates =
        with_positions(type_code, value, [&](const auto *positions, int32_t count) {
            write_drawable_positions(out, positions, count);
        });
    if (!coordinates) out.text("null");
}

}  // namespace dump
