// Looking a pattern value up in a colour map.
#include "textures/colour_map.h"

#include <cstdio>

namespace lumiko {

void colour_map_lookup(Colour& colour, const Colour_Map& map, double value) {
    if (value > 1.0) value = 1.0;
    if (value < 0.0) value = 0.0;
    const int count = map.count < max_colour_map_entries ? map.count : max_colour_map_entries;
    for (int i = 0; i < count; ++i) {
        const Colour_Map_Entry& e = map.entries[i];
        if (e.start <= value && value <= e.end) {
            // An entry that is a single value would blend by 0 / 0; it stands for its start
            // colour instead.
            if (e.end == e.start) {
                colour = e.start_colour;
                return;
            }
            const double f = (value - e.start) / (e.end - e.start);
            colour.red = e.start_colour.red + f * (e.end_colour.red - e.start_colour.red);
            colour.green = e.start_colour.green + f * (e.end_colour.green - e.start_colour.green);
            colour.blue = e.start_colour.blue + f * (e.end_colour.blue - e.start_colour.blue);
            colour.alpha = e.start_colour.alpha + f * (e.end_colour.alpha - e.start_colour.alpha);
            return;
        }
    }
    colour = Colour{};
    std::printf("No colour for value: %g\n", value);
}

}  // namespace lumiko
