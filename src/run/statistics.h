// The counters of rays, pixels and intersection tests reported at the end of a run. They change
// while tracing, so every worker counts in its own record (see trace_state.h) and the report
// sums them.
#pragma once

#include <cstdint>
#include <iterator>

namespace lumiko {

// Counters are 64-bit: a long textured render makes billions of noise calls, and a 32-bit
// counter would wrap and print a negative number.
using Counter = std::int64_t;

// Made only of Counter members, all starting at zero, so a default-constructed record is an empty
// count that can be summed into. Any member added here must also be a Counter and be entered in
// statistics_counters, or the size check below stops the build.
struct Statistics {
    Counter rays = 0;
    Counter pixels = 0;
    Counter pixels_supersampled = 0;
    // Each shape kind has a pair, tests and succeeded, kept next to each other; both members of a
    // pair need their own entry in the table.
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

// Every counter, so that workers' records can be summed.
inline constexpr Counter Statistics::*statistics_counters[] = {&Statistics::rays,
                                                               &Statistics::pixels,
                                                               &Statistics::pixels_supersampled,
                                                               &Statistics::sphere_tests,
                                                               &Statistics::sphere_succeeded,
                                                               &Statistics::plane_tests,
                                                               &Statistics::plane_succeeded,
                                                               &Statistics::triangle_tests,
                                                               &Statistics::triangle_succeeded,
                                                               &Statistics::quadric_tests,
                                                               &Statistics::quadric_succeeded,
                                                               &Statistics::poly_tests,
                                                               &Statistics::poly_succeeded,
                                                               &Statistics::bicubic_tests,
                                                               &Statistics::bicubic_succeeded,
                                                               &Statistics::height_field_tests,
                                                               &Statistics::height_field_succeeded,
                                                               &Statistics::bounds_tests,
                                                               &Statistics::bounds_succeeded,
                                                               &Statistics::clips_tests,
                                                               &Statistics::clips_succeeded,
                                                               &Statistics::noise_calls,
                                                               &Statistics::dnoise_calls,
                                                               &Statistics::shadow_ray_tests,
                                                               &Statistics::blocking_objects_found,
                                                               &Statistics::reflected_rays,
                                                               &Statistics::refracted_rays,
                                                               &Statistics::transmitted_rays};

// The check compares sizes, not names: 28 counters of 8 bytes make 224, which equals
// sizeof(Statistics) when the struct holds only those Counter members with no padding. A member
// added to the struct but left out of the table makes the struct 232 bytes against 224 listed, and
// compilation fails.
static_assert(std::size(statistics_counters) * sizeof(Counter) == sizeof(Statistics),
              "every counter is listed");

// Walks the member-pointer table and adds each of part's counters into total's, so summing
// workers' records never names a field and stays correct whenever the table and the struct agree.
// Returns total so that several records can be summed in one expression.
inline Statistics& operator+=(Statistics& total, const Statistics& part) {
    for (Counter Statistics::*counter : statistics_counters) total.*counter += part.*counter;
    return total;
}

}  // namespace lumiko
