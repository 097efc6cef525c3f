// Real roots of polynomials in one variable: closed forms for degrees 2 to 4, which return every
// real root, and a Sturm-sequence solver up to degree 7, which finds only the positive roots.
#pragma once

#include <cstdint>

namespace lumiko {

// Coefficient arrays list the leading coefficient first: c[0] tⁿ + c[1] tⁿ⁻¹ + … + c[n]. Root
// arrays are the caller's and hold at least as many doubles as the degree.

// Highest degree the Sturm solver takes.
inline constexpr int max_sturm_order = 7;

// Every real root of c[0] t² + c[1] t + c[2]; a double root comes back twice. With c[0] = 0 the
// linear equation's root, if any.
int solve_quadratic(const double* c, double* roots);
// 1 or 3 roots; with c[0] = 0 what solve_quadratic returns.
int solve_cubic(const double* c, double* roots);
// 0 to 4 roots, negative ones included.
int solve_quartic(const double* c, double* roots);
// The distinct roots greater than 0, in increasing order, for 1 ≤ n ≤ 7 and c[0] ≠ 0. A root
// repeated too closely to be separated is returned once per multiplicity at one value.
int solve_sturm(int n, const double* c, double* roots);

// One member of a Sturm sequence; coef[k] is the coefficient of t^k, constant first.
struct Univariate_Poly {
    std::int16_t order = 0;
    double coef[max_sturm_order + 1] = {};
};

// A polynomial, its scaled derivative and the scaled negated remainders.
using Sturm_Sequence = Univariate_Poly[max_sturm_order + 1];

// The pieces of the Sturm solver, exposed for tests.
double evaluate_univariate(const Univariate_Poly& p, double t);
int poly_remainder(const Univariate_Poly& u, const Univariate_Poly& v, Univariate_Poly& r);
// s[0] holds the polynomial; returns the index of the sequence's last entry.
int build_sturm(int n, Sturm_Sequence& s);
// at_zero − at_infinity: the number of distinct real roots greater than 0.
int count_positive_roots(int np, const Sturm_Sequence& s, int& at_zero, int& at_infinity);
int sign_changes(int np, const Sturm_Sequence& s, double t);
// Illinois false position on [a, b]; true with the root when it converged.
bool regula_falsi(const Univariate_Poly& p, double a, double b, double& root);
// The at_min − at_max roots in (min, max], in increasing order.
void bisect_roots(int np, const Sturm_Sequence& s, int at_min, int at_max, double min, double max,
                  double* roots);

}  // namespace lumiko
