// Padding of bounding boxes.
#include "geometry/bounding_box.h"

namespace lumiko {

namespace {

// Relative to the size of the coordinates involved, and an absolute floor for boxes near the
// origin: many orders of magnitude above the rounding of a double, far below anything visible.
constexpr double relative_margin = 1e-7;
constexpr double absolute_margin = 1e-7;

bool finite(const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

bool pad_box(Bounding_Box& box) {
    if (!finite(box.lower) || !finite(box.upper)) return false;
    const double scale =
        max_of(max_of(max_of(std::fabs(box.lower.x), std::fabs(box.upper.x)),
                      max_of(std::fabs(box.lower.y), std::fabs(box.upper.y))),
               max_of(std::fabs(box.lower.z), std::fabs(box.upper.z)));
    const double margin = absolute_margin + relative_margin * scale;
    box.lower = box.lower - Vector{margin, margin, margin};
    box.upper = box.upper + Vector{margin, margin, margin};
    return finite(box.lower) && finite(box.upper);
}

bool padded_ball_box(const Vector& centre, double radius, Bounding_Box& box) {
    const double r = std::fabs(radius);
    box = {centre - Vector{r, r, r}, centre + Vector{r, r, r}};
    return pad_box(box);
}

}  // namespace lumiko
