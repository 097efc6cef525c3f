// The quadric: A x² + B y² + C z² + D xy + E xz + F yz + G x + H y + I z + J = 0, kept in world
// coordinates as its ten coefficients; the solid is where the polynomial is below 0.001.
#pragma once

#include <cstdint>

#include "geometry/shape.h"

namespace lumiko {

// A x0² + B y0² + C z0² + G x0 + H y0 + I z0 + J for the view point, computed before tracing and
// only read afterwards, for the primary ray record starting at that same `origin`.
struct Quadric_Primary_Cache {
    Vector origin;
    double constant_part = 0.0;
    std::int16_t primary_cached = 0;
};

struct Quadric : Shape {
    Quadric() : Shape(quadric_type) {}
    Quadric(const Quadric&) = default;

    bool all_intersections(const Ray& ray, Prioq& queue) override;
    bool inside(const Vector& point) const override;
    // The normalised gradient; (1, 0, 0) where the gradient is zero.
    Vector normal(const Vector& point) const override;
    Quadric* copy(Scene_Arena& arena) const override;
    void translate(const Vector& v, Scene_Arena& arena) override;
    void rotate(const Vector& angles, Scene_Arena& arena) override;
    void scale(const Vector& factors, Scene_Arena& arena) override;
    // Negates the coefficients: there is no inverted flag.
    void invert() override;
    void prepare_for_trace(const Trace_Preparation& preparation) override;

    Vector square_terms{1, 1, 1};  // A, B, C
    Vector mixed_terms{0, 0, 0};   // D (xy), E (xz), F (yz)
    Vector linear_terms{0, 0, 0};  // G, H, I
    double constant = 1.0;         // J
    Quadric_Primary_Cache cache;
    // 0 when A to F are all zero, so the ray's squared terms are never evaluated. Set by the
    // scene reader; transformations keep a zero second-degree part zero.
    std::int16_t non_zero_square_terms = 0;
};

Quadric* create_quadric(Scene_Arena& arena);

// True on a hit, with both accepted depths (equal when only one lies in the depth window).
// Counts Quadric tests and Quadric succeeded.
bool intersect_quadric(const Ray& ray, const Quadric& quadric, double& depth1, double& depth2);

// The symmetric form Q = p·M·pᵀ for p = (x, y, z, 1), filled in the upper triangle only, and
// its inverse, which folds both triangles back into the coefficients.
void quadric_to_matrix(const Quadric& quadric, Matrix& matrix);
void matrix_to_quadric(const Matrix& matrix, Quadric& quadric);
void transform_quadric(Quadric& quadric, const Transformation& transformation);

}  // namespace lumiko
