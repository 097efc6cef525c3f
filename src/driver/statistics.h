// The counters of rays, pixels and intersection tests reported at the end of a run. They change
// while tracing, so they are kept together in one record that a renderer can own per worker.
#pragma once

#include <cstdint>

namespace lumiko {

struct Statistics {
    std::int32_t rays = 0;
    std::int32_t pixels = 0;
    std::int32_t pixels_supersampled = 0;
    std::int32_t sphere_tests = 0, sphere_succeeded = 0;
    std::int32_t plane_tests = 0, plane_succeeded = 0;
    std::int32_t triangle_tests = 0, triangle_succeeded = 0;
    std::int32_t quadric_tests = 0, quadric_succeeded = 0;
    std::int32_t poly_tests = 0, poly_succeeded = 0;
    std::int32_t bicubic_tests = 0, bicubic_succeeded = 0;
    std::int32_t height_field_tests = 0, height_field_succeeded = 0;
    std::int32_t bounds_tests = 0, bounds_succeeded = 0;
    std::int32_t clips_tests = 0, clips_succeeded = 0;
    std::int32_t noise_calls = 0;
    std::int32_t dnoise_calls = 0;
    std::int32_t shadow_ray_tests = 0;
    std::int32_t blocking_objects_found = 0;
    std::int32_t reflected_rays = 0;
    std::int32_t refracted_rays = 0;
    std::int32_t transmitted_rays = 0;
};

extern Statistics statistics;

inline void reset_statistics() { statistics = Statistics{}; }

}  // namespace lumiko
