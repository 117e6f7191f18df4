// The tables' colours: Okabe and Ito's qualitative palette, which people
// with any of the common colour vision deficiencies can tell apart, in an
// order that puts the colours that stand out best on white first, black
// last (the corner values and the frame are grey).  Cycled when there are
// more tables than colours.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace dump::svg {

constexpr std::array<std::string_view, 8> palette = {
    "#0072B2",  // blue
    "#D55E00",  // vermillion
    "#009E73",  // bluish green
    "#E69F00",  // orange
    "#CC79A7",  // reddish purple
    "#56B4E9",  // sky blue
    "#F0E442",  // yellow
    "#000000",  // black
};

constexpr std::string_view colour_of(size_t table) { return palette[table % palette.size()]; }

}  // namespace dump::svg
