// Flat and smooth triangles: one-sided facets with no inside, tested as their plane and then as
// a point-in-triangle test in the coordinate plane where the facet's projection is largest.
#pragma once

#include <cstdint>

#include "geometry/shape.h"

namespace lumiko {

// −(N · O + d) for the view point O, computed before tracing and only read afterwards, for the
// primary ray record starting at that same `origin`. Every worker shares it.
struct Triangle_Primary_Cache {
    Vector origin;
    double normal_dot_origin = 0.0;
    std::int16_t primary_cached = 0;
};

// Axes: 0 = x, 1 = y, 2 = z.
struct Triangle : Shape {
    Triangle() : Shape(triangle_type) {}
    Triangle(const Triangle&) = default;

    bool all_intersections(const Ray& ray, Prioq& queue) override;
    // A triangle encloses nothing.
    bool inside(const Vector& point) const override;
    Vector normal(const Vector& point) const override;
    Triangle* copy(Scene_Arena& arena) const override;
    void translate(const Vector& v, Scene_Arena& arena) override;
    void rotate(const Vector& angles, Scene_Arena& arena) override;
    void scale(const Vector& factors, Scene_Arena& arena) override;
    // An inverted triangle is its plane with a triangular hole.
    void invert() override;
    void prepare_for_trace(const Trace_Preparation& preparation) override;

    Vector normal_vector{0, 1, 0};  // unit normal of the facet's plane
    double distance = 0.0;          // d in N · P + d = 0
    Triangle_Primary_Cache cache;
    std::int16_t dominant_axis = 0;  // the largest component of the normal
    std::int16_t inverted = 0;
    Vector p1{0, 0, 0};
    Vector p2{1, 0, 0};
    Vector p3{0, 1, 0};

  protected:
    explicit Triangle(std::int16_t type) : Shape(type) {}
};

struct Smooth_Triangle : Triangle {
    Smooth_Triangle() : Triangle(smooth_triangle_type) {}
    Smooth_Triangle(const Smooth_Triangle&) = default;

    // The vertex normals blended across the facet.
    Vector normal(const Vector& point) const override;
    Smooth_Triangle* copy(Scene_Arena& arena) const override;
    void translate(const Vector& v, Scene_Arena& arena) override;
    void rotate(const Vector& angles, Scene_Arena& arena) override;
    void scale(const Vector& factors, Scene_Arena& arena) override;

    Vector normal1{0, 1, 0};
    Vector normal2{0, 1, 0};
    Vector normal3{0, 1, 0};
    // From p1 perpendicular toward the line through p2 and p3, divided by the distance to it.
    Vector perp_scaled;
    double edge_delta = 0.0;     // the component of p3 − p2 along edge_axis
    std::int16_t edge_axis = 0;  // the largest component of p3 − p2
};

Triangle* create_triangle(Scene_Arena& arena);
Smooth_Triangle* create_smooth_triangle(Scene_Arena& arena);

// Normal, distance, dominant axis and a counter-clockwise vertex order in the projection plane
// (swapping p1 and p2, with their normals, when needed), and for a smooth triangle its smooth
// data. False, changing nothing, when the triangle is degenerate.
bool compute_triangle(Triangle& triangle);
void find_dominant_axis(Triangle& triangle);
void compute_smooth_data(Smooth_Triangle& triangle);

// True on a hit, with its depth. Counts Triangle tests and Triangle succeeded.
bool intersect_triangle(const Ray& ray, const Triangle& triangle, double& depth);

}  // namespace lumiko
