// One column's value in each of the dump formats: the text format for
// people, a CSV field, a JSON value, and the GeoJSON geometry of a
// coordinate column.  The one mapping of every type, as the tabdump manual
// page documents it:
//
//   I S    integers; the type's null value is null
//   F R    the shortest decimal that reads back to the same float or
//          double; the null NaN is null; other NaN and the infinities are
//          null in JSON, nan, inf, -inf in the text format and CSV
//   T      the text up to its first NUL byte, ISO 8859-1 written as UTF-8;
//          trailing blanks removed in CSV and JSON, kept (in quotes) in the
//          text format; a fixed-count text of blanks only is null
//   D      the 20 characters, trailing blanks removed; all blanks is null
//   C Z B Y  a count-1 column one position, any other an array of them; a
//          value without positions is null; in CSV and the text format WKT
//   K      {"row": r, "tile": t, "external": e} without the absent ids;
//          ROW/TILE/EXTERNAL with - for an absent id in CSV and the text
//          format
//   X      left out
//
// A column of one element gives one value, any other an array: in JSON an
// array, in CSV and the text format the elements separated by blanks, a
// null element written null.  A null value is an empty CSV field and the
// word null in the text format.
#pragma once

#include "dump/output_sink.h"
#include "dump/text_encoding.h"
#include "vpftable.h"

namespace dump {

// Whether a column appears in the dumps: all but 'X' columns (and letters
// outside the twelve, which no table that opened has).
bool is_dumped(const column_def &column);

// " = VALUE" for the line "NAME (T) = VALUE" of the text format, or " ="
// alone for an array of no elements.
void write_text_value(output &out, const column_def &column, const field_value &value,
                      byte_form form);

void write_csv_value(output &out, const column_def &column, const field_value &value,
                     byte_form form);

void write_json_value(output &out, const column_def &column, const field_value &value);

// A column's CSV or JSON writer, chosen once for a table: the same
// values as write_csv_value and write_json_value (which takes no form)
// write.
using value_writer = void (*)(output &out, const column_def &column, const field_value &value,
                              byte_form form);
value_writer csv_writer(const column_def &column);
value_writer json_writer(const column_def &column);

// The values of a column of one integer or one key triplet, which fill
// most rows of large tables, take at most bounded_room bytes: their
// writers write at a cursor, so that a row's writer reserves room for a
// run of them at once.  nullptr for any other column.
inline constexpr size_t bounded_room = 72;
using bounded_writer = char *(*)(char *at, const field_value &value);
bounded_writer csv_bounded_writer(const column_def &column);
bounded_writer json_bounded_writer(const column_def &column);

// The GeoJSON geometry of a coordinate value: null without positions, a
// Point for one, a LineString for more.  Positions with an axis that is not
// a finite number are left out, which RFC 7946 has no form for.
void write_geojson_geometry(output &out, char type_code, const field_value &value);

}  // namespace dump
