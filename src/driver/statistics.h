// The counters of rays, pixels and intersection tests reported at the end of a run. They change
// while tracing, so they are kept together in one record that a renderer can own per worker.
#pragma once

#include <cstdint>

namespace lumiko {

// Counters are 64-bit: a long textured render makes billions of noise calls, and a 32-bit
// counter would wrap and print a negative number.
using Counter = std::int64_t;

struct Statistics {
    Counter rays = 0;
    Counter pixels = 0;
    Counter pixels_supersampled = 0;
    Counter sphere_tests = 0, sphere_succeeded = 0;
    Counter plane_tests = 0, plane_succeeded = 0;
    Counter triangle_tests = 0, triangle_succeeded = 0;
    Counter quadric_tests = 0, quadric_succeeded = 0;
    Counter poly_tests = 0, poly_succeeded = 0;
    Counter bicubic_tests = 0, bicubic_succeeded = 0;
    Counter height_field_tests = 0, height_field_succeeded = 0;
    Counter bounds_tests = 0, bounds_succeeded = 0;
    Counter clips_tests = 0, clips_succeeded = 0;
    Counter noise_calls = 0;
    Counter dnoise_calls = 0;
    Counter shadow_ray_tests = 0;
    Counter blocking_objects_found = 0;
    Counter reflected_rays = 0;
    Counter refracted_rays = 0;
    Counter transmitted_rays = 0;
};

extern Statistics statistics;

inline void reset_statistics() { statistics = Statistics{}; }

}  // namespace lumiko
