// Texts of a table as the dump formats write them: a JSON string, a CSV
// field, and the quoted form of the text format for people.  The bytes
// are read as ISO 8859-1 and written as UTF-8 (always in JSON, unless the
// caller keeps the bytes in the others).
#pragma once

#include <string>
#include <string_view>

#include "dump/output_sink.h"

namespace dump {

// Whether the bytes above 127 are kept as they are or written as UTF-8.
enum class byte_form { utf8, raw };

// A JSON string: the quotes, '"' and '\\' escaped, the control characters
// as \n, \r, \t, \b, \f or \u00XX.  Table contents are ISO 8859-1
// (utf8); raw is for bytes that are UTF-8 already.
void json_string(output &out, std::string_view bytes, byte_form form = byte_form::utf8);
std::string json_quoted(std::string_view bytes, byte_form form = byte_form::utf8);

// The bytes as UTF-8: ISO 8859-1 converted, or (raw) kept.
std::string utf8_text(std::string_view bytes, byte_form form = byte_form::utf8);

// Whether bytes are well-formed UTF-8, as paths given on a command line
// usually are; else they are taken as ISO 8859-1 where UTF-8 is needed.
bool is_utf8(std::string_view bytes);
byte_form form_of_path(std::string_view path);

// One CSV field (RFC 4180): in double quotes, each quote doubled, only
// when it holds a comma, a quote, a carriage return or a line feed.
void csv_field(output &out, std::string_view bytes, byte_form form);

// The text format's form of a text: in double quotes, '"' and '\\' after
// a backslash, the line ends and tabs as \n, \r, \t, and the other control
// characters (and DEL) as \xHH, so that a text never reads as another
// line of the dump and the word null stays the null value.
void quoted_text(output &out, std::string_view bytes, byte_form form);

}  // namespace dump
