// The colour map: pattern values in ranges, each range blending from one colour to another.
// Built by the scene reader and never changed afterwards.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/vector.h"

namespace lumiko {

struct Colour_Map_Entry {
    double start = 0.0;
    double end = 0.0;
    Colour start_colour;
    Colour end_colour;
};

struct Colour_Map {
    static constexpr int max_entries = 20;

    std::int16_t count = 0;                 // entries.size()
    std::vector<Colour_Map_Entry> entries;  // in the order written
    std::int16_t transparent = 0;           // 1 when any entry colour has a non-zero alpha
};

}  // namespace lumiko
