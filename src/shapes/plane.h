// The plane: the half-space N · P + d ≤ 0.001, kept in world coordinates.
#pragma once

#include <cstdint>

#include "geometry/shape.h"

namespace lumiko {

// −(N · O + d) for the view point O, computed before tracing and keyed to that origin as the
// sphere's values are.
struct Plane_Primary_Cache {
    Vector origin;
    double normal_dot_origin = 0.0;
    std::int16_t primary_cached = 0;
};

struct Plane : Shape {
    Plane() : Shape(plane_type) {}
    Plane(const Plane&) = default;

    bool all_intersections(const Ray& ray, Prioq& queue) override;
    int direct_depths(const Ray& ray, double* depths) override;
    bool inside(const Vector& point) const override;
    // The stored normal_vector, not normalised.
    Vector normal(const Vector& point) const override;
    Plane* copy(Scene_Arena& arena) const override;
    void translate(const Vector& v, Scene_Arena& arena) override;
    void rotate(const Vector& angles, Scene_Arena& arena) override;
    // Leaves the normal of unit length.
    void scale(const Vector& factors, Scene_Arena& arena) override;
    void invert() override;
    void prepare_for_trace(const Trace_Preparation& preparation) override;

    Vector normal_vector{0, 1, 0};  // N, of any length until scaled
    double distance = 0.0;          // d: PLANE <N> v stores −v
    Plane_Primary_Cache cache;
};

Plane* create_plane(Scene_Arena& arena);

// True on a hit, with its depth. Counts Plane tests and Plane succeeded.
bool intersect_plane(const Ray& ray, const Plane& plane, double& depth);

}  // namespace lumiko
