// Adaptive supersampling, called by the render loop for every freshly traced pixel.
#pragma once

#include "geometry/vector.h"

namespace lumiko {

// Compares the pixel at (x, y), already stored in the current line, with its left neighbour and
// the pixel above. Where either differs by the frame's threshold or more, the neighbour (unless
// it already was) and the pixel itself are supersampled, and `colour` (what the loop plots)
// becomes the pixel's supersampled value.
void antialias_pixel(int x, int y, Colour& colour);

// The average of nine samples on a 3 x 3 grid inside the pixel (x, y) of a width x height
// picture, shifted by a jitter that depends only on x and y so that a render is repeatable.
// Counts itself in trace().statistics.pixels_supersampled.
void supersample_pixel(int x, int y, int width, int height, Colour& result);

}  // namespace lumiko
