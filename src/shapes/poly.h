// Polynomial surfaces of total degree 2 to 7 (POLY, CUBIC, QUARTIC): P(x, y, z) = 0 given by all
// of its coefficients, the solid where P < 0.001. Transformations expand the polynomial under
// the affine change of variables; the texture is never moved by them.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/shape.h"

namespace lumiko {

inline constexpr int min_poly_order = 2;
inline constexpr int max_poly_order = 7;
// term_count(7): the most coefficients a polynomial surface has.
inline constexpr int max_poly_terms = 120;

// Terms x^i y^j z^k (i + j + k ≤ n) in this order: i from n down to 0, for each i j from n − i
// down to 0, for each j k from n − i − j down to 0. Term 0 is xⁿ, the last term the constant.
int term_count(int order);
int term_index(int order, int i, int j, int k);
struct Term_Exponents {
    int i, j, k, l;  // l = n − i − j − k, the power of the homogenising constant
};
Term_Exponents term_exponents(int order, int index);

struct Poly : Shape {
    explicit Poly(int order);
    Poly(const Poly&) = default;

    bool all_intersections(const Ray& ray, Prioq& queue) override;
    bool inside(const Vector& point) const override;
    Vector normal(const Vector& point) const override;
    // Shares the texture and colour; keeps the STURM setting.
    Poly* copy(Scene_Arena& arena) const override;
    void translate(const Vector& v, Scene_Arena& arena) override;
    void rotate(const Vector& angles, Scene_Arena& arena) override;
    void scale(const Vector& factors, Scene_Arena& arena) override;
    // Negates every coefficient.
    void invert() override;

    std::int16_t order;
    // Order 4 only: the Sturm solver rather than the closed-form quartic.
    std::int16_t sturm = 0;
    std::vector<double> coefficients;  // term_count(order), in term order
};

// A polynomial surface of order 2 to 7 with all coefficients 0. Throws std::bad_alloc when no
// memory is left for them.
Poly* create_poly(Scene_Arena& arena, int order);

// Replaces the polynomial by its image under (x, y, z) = (X, Y, Z, W)·N, w = W; N's last column
// is taken as (0, 0, 0, 1). Entries and results within 1e-20 of 0 become 0.
void poly_transform(int order, const Matrix& n, double* coefficients);

// The roots along the ray of the general path (every order but 4); `roots` holds at least 16.
int poly_intersect(int order, const Ray& ray, const double* coefficients, double* roots);
// The order-4 path: every real root of the closed-form quartic, or the positive ones of the
// Sturm solver when poly.sturm is set.
int intersect_quartic_poly(const Ray& ray, const Poly& poly, double* roots);

// P(point); within 1e-5 of 0 it is 0.
double evaluate_poly(int order, const double* coefficients, const Vector& point);
// The normalised gradient; (1, 0, 0) where it is zero.
Vector poly_normal(int order, const double* coefficients, const Vector& point);

}  // namespace lumiko
