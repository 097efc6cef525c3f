// The little render state that shapes must see while tracing: which ray record is the primary
// ray, whether a shadow test is running and how deep the recursion is. Kept in one record so
// that a renderer per thread can own its own.
#pragma once

#include <cstdint>

#include "geometry/ray.h"

namespace lumiko {

struct Trace_State {
    // Every ray that leaves the view point is traced through this one record; its `initial` is
    // the view point's location for the whole render. Shapes recognise it by address and keep
    // values that depend only on that origin.
    Ray primary_ray;
    std::int16_t trace_level = 0;     // recursion depth of the ray being traced
    std::int16_t in_shadow_test = 0;  // 1 while shadow rays are intersected
    // Increased for every new primary ray: shapes that keep per-ray records compare it with the
    // number they last saw to know that a new pixel (or sample) has begun.
    std::uint64_t primary_ray_number = 0;
};

extern Trace_State trace_state;

// Back to the start-up values.
void reset_trace_state();

inline bool is_primary_ray(const Ray& ray) { return &ray == &trace_state.primary_ray; }

}  // namespace lumiko
