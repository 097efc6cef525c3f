// Vectors, colours, 4x4 matrices and the paired forward/inverse transformations that every
// shape, texture and the view point share. Points are row vectors multiplied on the left.
#pragma once

#include <cmath>

namespace lumiko {

struct Vector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    friend constexpr bool operator==(const Vector&, const Vector&) = default;
};

constexpr Vector operator+(const Vector& a, const Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vector operator-(const Vector& a, const Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vector operator-(const Vector& a) { return {-a.x, -a.y, -a.z}; }
constexpr Vector operator*(const Vector& a, double k) { return {a.x * k, a.y * k, a.z * k}; }
constexpr Vector operator*(double k, const Vector& a) { return {a.x * k, a.y * k, a.z * k}; }
constexpr Vector operator/(const Vector& a, double k) { return {a.x / k, a.y / k, a.z / k}; }
constexpr Vector& operator+=(Vector& a, const Vector& b) { return a = a + b; }
constexpr Vector& operator-=(Vector& a, const Vector& b) { return a = a - b; }
constexpr Vector& operator*=(Vector& a, double k) { return a = a * k; }

constexpr double dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vector cross(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Component-wise product, used for scale factors.
// Component `axis` of v: x for 0, y for 1, z for 2.
constexpr double component(const Vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

constexpr Vector multiply_components(const Vector& a, const Vector& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
// A sum of squares is never negative, so this square root needs no error check.
inline double length(const Vector& a) { return std::sqrt(dot(a, a)); }
// Divides by the length; a zero vector gives non-finite components, as the callers expect to
// guard against degenerate input themselves.
inline Vector normalize(const Vector& a) { return a / length(a); }

// Intensities in 0..1 (more while light is summed); alpha is transparency, 0 = opaque.
struct Colour {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 0.0;
    friend constexpr bool operator==(const Colour&, const Colour&) = default;
};

// Four rows of four; row 3 holds the translation.
struct Matrix {
    double m[4][4] = {};
    constexpr double& operator()(int r, int c) { return m[r][c]; }
    constexpr double operator()(int r, int c) const { return m[r][c]; }
};

// forward maps object space to world space, inverse the other way; every operation below keeps
// them inverse to each other by construction.
struct Transformation {
    Matrix forward;
    Matrix inverse;
};

void make_zero_matrix(Matrix& m);
void make_identity_matrix(Matrix& m);
// result may be the same matrix as a or b.
void multiply_matrices(Matrix& result, const Matrix& a, const Matrix& b);
void transpose_matrix(Matrix& result, const Matrix& m);

Vector transform_point(const Vector& v, const Transformation& t);
Vector inverse_transform_point(const Vector& v, const Transformation& t);

// A zero factor is accepted: the forward matrix flattens that axis and the inverse holds an
// infinity there (1/0), so inverse-transformed points get infinite or NaN components. The scene
// reader refuses a zero scale before it gets this far, and code that scales internally never
// passes one.
Transformation make_scaling_transformation(const Vector& s);
Transformation make_translation_transformation(const Vector& v);
// Angles in degrees: first about x, then y, then z.
Transformation make_rotation_transformation(const Vector& angles);
// Appends `more` after `t`.
void compose_transformations(Transformation& t, const Transformation& more);

}  // namespace lumiko
