// How wide a text of the picture is drawn, estimated without a font: each
// character at the advance of its kind in a common sans-serif face, taken
// a little wide, so that a text laid out by the estimate keeps to its room
// in the renderers' own fonts.
#pragma once

#include <string>
#include <string_view>

namespace dump::svg {

// Width in pixels of text at font_size; bytes that are not UTF-8 count as
// a character each, as escaped() writes them.
double text_width(std::string_view text, double font_size);

// The text, or as much of it as fits width with an ellipsis (U+2026) after
// it; "" when not even the ellipsis does.
std::string fitted(std::string_view text, double width, double font_size);

}  // namespace dump::svg
