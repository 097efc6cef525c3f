// The sphere: a centre and a radius, kept in world coordinates.
#pragma once

#include <cstdint>

#include "geometry/shape.h"

namespace lumiko {

// Values that depend only on the primary ray's origin, computed before tracing for the view
// point and only read afterwards. `origin` is the origin they were computed for: they are used
// only for the primary ray record starting at that same point, so a moved view point can never
// read stale values.
struct Sphere_Primary_Cache {
    Vector origin;
    Vector origin_to_center;         // center − origin
    double oc_squared = 0.0;         // |origin_to_center|²
    std::int16_t origin_inside = 0;  // oc_squared < radius_squared
    std::int16_t primary_cached = 0;
};

struct Sphere : Shape {
    Sphere() : Shape(sphere_type) {}
    Sphere(const Sphere&) = default;

    bool all_intersections(const Ray& ray, Prioq& queue) override;
    int direct_depths(const Ray& ray, double* depths) override;
    bool inside(const Vector& point) const override;
    Vector normal(const Vector& point) const override;
    Sphere* copy(Scene_Arena& arena) const override;
    void translate(const Vector& v, Scene_Arena& arena) override;
    void rotate(const Vector& angles, Scene_Arena& arena) override;
    // Only even factors: an uneven one prints "Error - you cannot scale a sphere unevenly\n"
    // on standard error and throws Exit_Request{1}.
    void scale(const Vector& factors, Scene_Arena& arena) override;
    void invert() override;
    void prepare_for_trace(const Trace_Preparation& preparation) override;
    bool bounding_box(Bounding_Box& box) const override;
    void add_miss_counts(Miss_Counts& counts) const override;

    // Sets radius, radius_squared and inverse_radius together. A negative radius turns the
    // normal inward.
    void set_radius(double r);

    Vector center{0, 0, 0};
    double radius = 1.0;
    double radius_squared = 1.0;
    double inverse_radius = 1.0;
    Sphere_Primary_Cache cache;
    std::int16_t inverted = 0;
};

Sphere* create_sphere(Scene_Arena& arena);

// The solver: true on a hit, with both accepted depths (equal when only one lies in the depth
// window). Counts Sphere tests and Sphere succeeded.
bool intersect_sphere(const Ray& ray, const Sphere& sphere, double& depth_far, double& depth_near);

}  // namespace lumiko
