// Axis-aligned boxes around shapes and objects, the test of a ray against them, and the counter
// increments that one test of a record stands for when the ray misses its box.
#pragma once

#include <array>
#include <bit>
#include <cmath>

#include "geometry/ray.h"
#include "geometry/vector.h"
#include "run/statistics.h"

namespace lumiko {

struct Bounding_Box {
    Vector lower;
    Vector upper;
};

// std::fmin and std::fmax without the call (a box of a large mesh takes a dozen): a value that
// is not a number gives way to the other; otherwise the C library's choice between equal values
// (the second one) as well.
inline double min_of(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a < b ? a : b;
}
inline double max_of(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return a > b ? a : b;
}

inline Bounding_Box box_union(const Bounding_Box& a, const Bounding_Box& b) {
    return {{min_of(a.lower.x, b.lower.x), min_of(a.lower.y, b.lower.y),
             min_of(a.lower.z, b.lower.z)},
            {max_of(a.upper.x, b.upper.x), max_of(a.upper.y, b.upper.y),
             max_of(a.upper.z, b.upper.z)}};
}

// A box around the ball of `radius` about `centre`, widened by a margin that is large against
// the rounding of any test of a ray against the ball: a ray that misses the box misses the ball
// by far more than a rounding error. False when a value is not finite.
bool padded_ball_box(const Vector& centre, double radius, Bounding_Box& box);

// Widens a box by the same relative margin as padded_ball_box; false when it is not finite.
bool pad_box(Bounding_Box& box);

// A ray prepared for many box tests.
struct Box_Ray {
    Vector origin;
    Vector inverse_direction;
};

// True when origin and direction are finite numbers, so that box tests mean something.
inline bool box_test_possible(const Ray& ray) {
    return std::isfinite(ray.initial.x) && std::isfinite(ray.initial.y) &&
           std::isfinite(ray.initial.z) && std::isfinite(ray.direction.x) &&
           std::isfinite(ray.direction.y) && std::isfinite(ray.direction.z);
}

// Whether the ray, from its origin on, meets the box. Boxes are padded, so a ray grazing a face
// (where a zero direction component can make a slab bound not a number) is far from the shape
// inside and either answer is right.
inline bool ray_meets_box(const Box_Ray& ray, const Bounding_Box& box) {
    // Plain comparisons rather than std::fmin and std::fmax, which are calls without
    // -ffast-math; what they do with a bound that is not a number does not matter here.
    const auto smaller = [](double a, double b) { return a < b ? a : b; };
    const auto larger = [](double a, double b) { return a > b ? a : b; };
    const double lx = (box.lower.x - ray.origin.x) * ray.inverse_direction.x;
    const double ux = (box.upper.x - ray.origin.x) * ray.inverse_direction.x;
    const double ly = (box.lower.y - ray.origin.y) * ray.inverse_direction.y;
    const double uy = (box.upper.y - ray.origin.y) * ray.inverse_direction.y;
    const double lz = (box.lower.z - ray.origin.z) * ray.inverse_direction.z;
    const double uz = (box.upper.z - ray.origin.z) * ray.inverse_direction.z;
    const double t_near =
        larger(larger(smaller(lx, ux), smaller(ly, uy)), larger(smaller(lz, uz), 0.0));
    const double t_far = smaller(smaller(larger(lx, ux), larger(ly, uy)), larger(lz, uz));
    return t_near <= t_far;
}

// The counters a test of a record adds when the ray misses the record's box: failed tests of
// bounding shapes and of primitive shapes, nothing else (a miss succeeds at nothing, and
// clipping shapes are only asked about hits).
struct Miss_Counts {
    static constexpr Counter Statistics::*counters[] = {
        &Statistics::bounds_tests,   &Statistics::sphere_tests,  &Statistics::plane_tests,
        &Statistics::triangle_tests, &Statistics::quadric_tests, &Statistics::poly_tests,
        &Statistics::bicubic_tests,  &Statistics::height_field_tests};
    std::array<Counter, std::size(counters)> counts{};
    // Bit i set when counts[i] may be other than 0: most records count one kind of test, and
    // these are added and taken away for every object along every ray.
    unsigned used = 0;
    // While `used` has at most one bit set: that counter and its count (none: the first counter
    // and 0), so that adding and taking away is one step, the same with a box or without.
    Counter Statistics::*one_counter = counters[0];
    Counter one_count = 0;

    Miss_Counts& operator+=(const Miss_Counts& other) {
        for (std::size_t i = 0; i < counts.size(); ++i) counts[i] += other.counts[i];
        used |= other.used;
        settle();
        return *this;
    }
    void add_to(Statistics& statistics) const {
        if ((used & (used - 1)) == 0) {
            statistics.*one_counter += one_count;
            return;
        }
        for (unsigned m = used; m != 0; m &= m - 1) {
            const int i = std::countr_zero(m);
            statistics.*counters[i] += counts[i];
        }
    }
    void subtract_from(Statistics& statistics) const {
        if ((used & (used - 1)) == 0) {
            statistics.*one_counter -= one_count;
            return;
        }
        for (unsigned m = used; m != 0; m &= m - 1) {
            const int i = std::countr_zero(m);
            statistics.*counters[i] -= counts[i];
        }
    }
    // One more test of the counter `counter` (one of `counters`).
    void count(Counter Statistics::*counter) {
        for (std::size_t i = 0; i < counts.size(); ++i) {
            if (counters[i] == counter) {
                ++counts[i];
                used |= 1u << i;
            }
        }
        settle();
    }

  private:
    void settle() {
        static_assert(std::size(counters) == 8);
        const int i = std::countr_zero(used | 0x100u) & 7;  // the lowest used, or 0
        one_counter = counters[i];
        one_count = counts[i];
    }
};

}  // namespace lumiko
