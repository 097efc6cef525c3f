// Adaptive supersampling.
// PLACEHOLDER until antialiasing lands: every pixel keeps its single sample.
#include "render/antialias.h"

namespace lumiko {

void antialias_pixel(int /*x*/, int /*y*/, Colour& /*colour*/) {}

}  // namespace lumiko
