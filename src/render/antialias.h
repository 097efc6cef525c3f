// Adaptive supersampling, called by the render loop for every freshly traced pixel.
#pragma once

#include "geometry/vector.h"

namespace lumiko {

// Compares the pixel at (x, y), already stored in the current line, with its left neighbour and
// the pixel above, supersamples where they differ by the frame's threshold, and may replace
// `colour` (what is plotted) by the supersampled value.
void antialias_pixel(int x, int y, Colour& colour);

}  // namespace lumiko
