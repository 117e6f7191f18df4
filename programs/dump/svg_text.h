// Text and numbers as an SVG file takes them: texts escaped for XML and
// made valid UTF-8, numbers in their shortest exact form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dump::svg {

// Appends text, escaped for XML character data and attribute values
// alike (& < > " ').  Valid UTF-8 is kept; any other byte is taken as
// Latin-1, the usual character set of table texts, and written as its
// UTF-8 form.  Characters that XML 1.0 does not allow (the control
// characters but tab, line feed and carriage return, U+FFFE and U+FFFF)
// become U+FFFD.
void append_escaped(std::string &out, std::string_view text);
std::string escaped(std::string_view text);

// The shortest text that reads back as value: as a float when value is
// one exactly (coordinates of 'C' and 'Z' columns), else as a double.
std::string shortest(double value);

// A number of tenths as pixels with one decimal at most: "12", "12.5",
// "-0.5".
void append_tenths(std::string &out, int64_t tenths);
// Pixels rounded to a tenth, so written.
std::string pixels(double value);

}  // namespace dump::svg
