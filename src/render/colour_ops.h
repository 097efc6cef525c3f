// Arithmetic on whole colours that the render loop and antialiasing share.
#pragma once

#include <cmath>

#include "geometry/vector.h"

namespace lumiko {

// Each of the four components held to 0..1. A component that is not a number (a degenerate
// light or normal upstream) becomes 0, so that it can never reach a file as an undefined byte.
inline void clip_colour(Colour& result, const Colour& colour) {
    // As two comparisons each taking one side, without branches.
    auto clip = [](double c) {
        const double low = c > 0.0 ? c : 0.0;
        return low < 1.0 ? low : 1.0;
    };
    result.red = clip(colour.red);
    result.green = clip(colour.green);
    result.blue = clip(colour.blue);
    result.alpha = clip(colour.alpha);
}

inline double colour_distance(const Colour& a, const Colour& b) {
    return std::fabs(a.red - b.red) + std::fabs(a.green - b.green) + std::fabs(a.blue - b.blue);
}

inline void add_colours(Colour& result, const Colour& a, const Colour& b) {
    result.red = a.red + b.red;
    result.green = a.green + b.green;
    result.blue = a.blue + b.blue;
    result.alpha = a.alpha + b.alpha;
}

inline void scale_colour(Colour& result, const Colour& colour, double factor) {
    result.red = colour.red * factor;
    result.green = colour.green * factor;
    result.blue = colour.blue * factor;
    result.alpha = colour.alpha * factor;
}

}  // namespace lumiko
