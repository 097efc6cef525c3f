// The colour map that turns a pattern value into a colour: up to twenty value ranges, each
// blending from a start colour to an end colour.
#pragma once

#include <array>
#include <cstdint>

#include "geometry/vector.h"

namespace lumiko {

inline constexpr int max_colour_map_entries = 20;

struct Colour_Map_Entry {
    double start = 0.0;
    double end = 0.0;
    Colour start_colour;
    Colour end_colour;
};

// Built by the scene reader, never changed afterwards. The entries are held in place, so a map
// is one record; `count` never exceeds max_colour_map_entries (a longer map is a scene error).
struct Colour_Map {
    std::int16_t count = 0;
    std::array<Colour_Map_Entry, max_colour_map_entries> entries{};
    // Set when any entry colour has a non-zero alpha; nothing in the evaluation reads it.
    std::int16_t transparent = 0;
};

// Writes the colour of `value` (clamped to 0 ... 1) in `map`: the first entry whose range holds
// the value decides. With no such entry the colour is transparent black and "No colour for
// value: %g" is printed on standard output; rendering goes on.
void colour_map_lookup(Colour& colour, const Colour_Map& map, double value);

}  // namespace lumiko
