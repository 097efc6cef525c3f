// Matrix and transformation arithmetic.
#include "geometry/vector.h"

#include "platform/math_errors.h"

namespace lumiko {

// Value-initializing Matrix zeroes all sixteen entries through the member's = {} initializer.
void make_zero_matrix(Matrix& m) { m = Matrix{}; }

void make_identity_matrix(Matrix& m) {
    m = Matrix{};
    for (int i = 0; i < 4; ++i) m(i, i) = 1.0;
}

// Sums go into the temporary t and are copied out last; writing into result directly would, when
// it aliases a or b, overwrite entries that later sums still read.
void multiply_matrices(Matrix& result, const Matrix& a, const Matrix& b) {
    Matrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += a(r, k) * b(k, c);
            t(r, c) = sum;
        }
    result = t;
}

// Also through t, so result may be m; in place, the later reads would see entries already swapped.
void transpose_matrix(Matrix& result, const Matrix& m) {
    Matrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t(r, c) = m(c, r);
    result = t;
}

namespace {

// Row vector times matrix with an implied fourth component of 1, so row 3 adds the translation and
// column 3 is never read; e.g. translating by (1,2,3) maps (0,0,0) to (1,2,3).
Vector apply(const Vector& v, const Matrix& f) {
    return {v.x * f(0, 0) + v.y * f(1, 0) + v.z * f(2, 0) + f(3, 0),
            v.x * f(0, 1) + v.y * f(1, 1) + v.z * f(2, 1) + f(3, 1),
            v.x * f(0, 2) + v.y * f(1, 2) + v.z * f(2, 2) + f(3, 2)};
}

}  // namespace

Vector transform_point(const Vector& v, const Transformation& t) { return apply(v, t.forward); }

Vector inverse_transform_point(const Vector& v, const Transformation& t) {
    return apply(v, t.inverse);
}

Transformation make_scaling_transformation(const Vector& s) {
    Transformation t;
    make_identity_matrix(t.forward);
    t.forward(0, 0) = s.x;
    t.forward(1, 1) = s.y;
    t.forward(2, 2) = s.z;
    make_identity_matrix(t.inverse);
    // Each reciprocal undoes its factor: a scale of 2 on x has 0.5 there in the inverse.
    t.inverse(0, 0) = 1.0 / s.x;
    t.inverse(1, 1) = 1.0 / s.y;
    t.inverse(2, 2) = 1.0 / s.z;
    return t;
}

Transformation make_translation_transformation(const Vector& v) {
    Transformation t;
    make_identity_matrix(t.forward);
    t.forward(3, 0) = v.x;
    t.forward(3, 1) = v.y;
    t.forward(3, 2) = v.z;
    make_identity_matrix(t.inverse);
    // Negated offsets undo the move: forward sends (0,0,0) to (1,2,3) and inverse brings it back.
    t.inverse(3, 0) = -v.x;
    t.inverse(3, 1) = -v.y;
    t.inverse(3, 2) = -v.z;
    return t;
}

Transformation make_rotation_transformation(const Vector& angles) {
    // The degree-to-radian factor is the system's own constant, kept so that rotated scenes
    // come out bit for bit the same.
    constexpr double to_radians = 0.01745329252049885;
    const double ax = angles.x * to_radians;
    const double ay = angles.y * to_radians;
    const double az = angles.z * to_radians;
    const double cx = checked_cos(ax), sx = checked_sin(ax);
    const double cy = checked_cos(ay), sy = checked_sin(ay);
    const double cz = checked_cos(az), sz = checked_sin(az);

    Transformation t;
    Matrix r;
    make_identity_matrix(r);
    // Rotation about x; the row vector (0,1,0) maps to (0,cx,sx), so at 90 degrees y turns into z.
    r(1, 1) = cx;
    r(1, 2) = sx;
    r(2, 1) = -sx;
    r(2, 2) = cx;
    t.forward = r;
    // A rotation matrix is orthogonal, so its transpose is its inverse and no division is needed.
    transpose_matrix(t.inverse, r);

    make_identity_matrix(r);
    r(0, 0) = cy;
    r(0, 2) = -sy;
    r(2, 0) = sy;
    r(2, 2) = cy;
    // The new factor goes on the right: with row vectors the x rotation acts first, then y.
    multiply_matrices(t.forward, t.forward, r);
    Matrix rt;
    transpose_matrix(rt, r);
    // The inverse takes the factor on the left, since the inverse of Rx·Ry is Ryᵀ·Rxᵀ, undoing y
    // before x.
    multiply_matrices(t.inverse, rt, t.inverse);

    make_identity_matrix(r);
    r(0, 0) = cz;
    r(0, 1) = sz;
    r(1, 0) = -sz;
    r(1, 1) = cz;
    // Same for z, giving forward Rx·Ry·Rz and inverse Rzᵀ·Ryᵀ·Rxᵀ.
    multiply_matrices(t.forward, t.forward, r);
    transpose_matrix(rt, r);
    multiply_matrices(t.inverse, rt, t.inverse);
    return t;
}

void compose_transformations(Transformation& t, const Transformation& more) {
    // With row vectors, t.forward·more.forward applies t first and then more; the inverse is
    // multiplied the other way round so that it undoes more before t.
    multiply_matrices(t.forward, t.forward, more.forward);
    multiply_matrices(t.inverse, more.inverse, t.inverse);
}

}  // namespace lumiko
