// Closed-form quadratic, cubic and quartic solutions, and the Sturm-sequence solver with false
// position and bisection. Every figure here (the 1e-10 tolerance, 50 rounds, 32 enlargements)
// decides which roots a polynomial surface shows, so they stay as they are.
#include "shapes/root_solvers.h"

#include <cmath>

#include "platform/math_errors.h"

namespace lumiko {

namespace {

// Used to clamp the quartic's slightly negative d, to drop small remainder coefficients, and as
// the convergence test in regula_falsi and interval_small.
constexpr double tolerance = 1e-10;
constexpr int max_rounds = 50;
// Each enlargement multiplies the search bound by 10, from 1 up to 10^32.
constexpr int max_enlargements = 32;
constexpr double two_pi_over_3 = 2.0943951023931954923;
constexpr double four_pi_over_3 = 4.1887902047863909846;

}  // namespace

// Coefficients run from t² down to the constant. For {1, −3, 2}: b = 3, disc = 1, and the roots
// are 2 and 1. A zero discriminant still returns 2, giving the double root twice.
int solve_quadratic(const double* c, double* roots) {
    const double a = c[0];
    const double b = -c[1];
    const double k = c[2];
    if (a == 0.0) {
        if (c[1] == 0.0) return 0;
        roots[0] = -c[2] / c[1];
        return 1;
    }
    const double disc = b * b - 4.0 * a * k;
    if (disc < 0.0) return 0;
    const double s = std::sqrt(disc);
    roots[0] = (b + s) / (2.0 * a);
    roots[1] = (b - s) / (2.0 * a);
    return 2;
}

int solve_cubic(const double* c, double* roots) {
    // A zero leading coefficient falls back to the quadratic on the remaining three coefficients.
    if (c[0] == 0.0) return solve_quadratic(c + 1, roots);
    double a1 = c[1];
    double a2 = c[2];
    double a3 = c[3];
    // Dividing by c[0] makes the cubic monic: t³ + a1 t² + a2 t + a3.
    if (c[0] != 1.0) {
        a1 = c[1] / c[0];
        a2 = c[2] / c[0];
        a3 = c[3] / c[0];
    }
    const double q = (-3.0 * a2 + a1 * a1) * (1.0 / 9.0);
    const double r = ((2.0 * a1 * a1 - 9.0 * a2) * a1 + 27.0 * a3) * (1.0 / 54.0);
    const double an = a1 / 3.0;
    // A triple root: the angle below would be 0 / 0.
    if (q == 0.0 && r == 0.0) {
        roots[0] = -an;
        return 1;
    }
    const double q3 = q * q * q;
    // Q³ ≥ R² means three real roots, given by the trigonometric form; otherwise there is one real
    // root, from the cube root below.
    if (q3 - r * r >= 0.0) {
        // |R| ≤ √(Q³) holds exactly, but the quotient may round just past 1.
        double cosine = r / std::sqrt(q3);
        if (cosine > 1.0) cosine = 1.0;
        if (cosine < -1.0) cosine = -1.0;
        const double theta = std::acos(cosine) / 3.0;
        const double m = -2.0 * std::sqrt(q);
        roots[0] = m * std::cos(theta) - an;
        roots[1] = m * std::cos(theta + two_pi_over_3) - an;
        roots[2] = m * std::cos(theta + four_pi_over_3) - an;
        return 3;
    }
    const double a = std::cbrt(std::sqrt(r * r - q3) + std::fabs(r));
    // A is built from |r|, so the branch on r's sign restores the sign of the real root's
    // cube-root term.
    roots[0] = r >= 0.0 ? -(a + q / a + an) : a + q / a - an;
    return 1;
}

int solve_quartic(const double* c, double* roots) {
    // A zero constant factors out t, which gives the root 0 plus the roots of the cubic in
    // c[0..3].
    if (c[0] == 0.0) return solve_cubic(c + 1, roots);
    if (c[4] == 0.0) {
        roots[0] = 0.0;
        return 1 + solve_cubic(c, roots + 1);
    }
    double c1 = c[1];
    double c2 = c[2];
    double c3 = c[3];
    double c4 = c[4];
    if (c[0] != 1.0) {
        c1 /= c[0];
        c2 /= c[0];
        c3 /= c[0];
        c4 /= c[0];
    }
    // The resolvent cubic; its largest root splits the quartic into two quadratics.
    const double resolvent[4] = {1.0, -c2, c1 * c3 - 4.0 * c4,
                                 4.0 * c2 * c4 - c1 * c1 * c4 - c3 * c3};
    double cubic_roots[3];
    const int cubic_count = solve_cubic(resolvent, cubic_roots);
    // With one real root only cubic_roots[0] is filled, so the maximum is taken only when there
    // are three.
    double y = cubic_roots[0];
    if (cubic_count == 3) {
        if (cubic_roots[1] > y) y = cubic_roots[1];
        if (cubic_roots[2] > y) y = cubic_roots[2];
    }
    const double a = c1 / 2.0;
    const double b = y / 2.0;
    double d = a * a + y - c2;
    // Rounding can push d slightly below 0; within the tolerance it is taken as 0, and below that
    // the quartic is given no real roots.
    if (d < 0.0) {
        if (d > -tolerance) {
            d = 0.0;
        } else {
            return 0;
        }
    }
    double e;
    double f;
    if (d == 0.0) {
        const double f2 = b * b - c4;
        if (f2 < 0.0) return 0;
        e = 0.0;
        f = std::sqrt(f2);
    } else {
        e = std::sqrt(d);
        f = (a * y - c3) / (2.0 * e);
    }
    // Each quadratic factor adds two roots or none, so 0, 2 or 4 are returned, possibly repeated
    // and of any sign; Poly::all_intersections drops repeats and those below the depth window.
    int count = 0;
    double g = -(e + a);
    double disc = g * g - 4.0 * (b + f);
    if (disc >= 0.0) {
        const double s = std::sqrt(disc);
        roots[count++] = (g + s) / 2.0;
        roots[count++] = (g - s) / 2.0;
    }
    g = e - a;
    disc = g * g - 4.0 * (b - f);
    if (disc >= 0.0) {
        const double s = std::sqrt(disc);
        roots[count++] = (g + s) / 2.0;
        roots[count++] = (g - s) / 2.0;
    }
    return count;
}

double evaluate_univariate(const Univariate_Poly& p, double t) {
    // Horner's rule; coef[k] is the coefficient of t^k, lowest first, the reverse of the order the
    // closed-form solvers take.
    double value = p.coef[p.order];
    for (int k = p.order - 1; k >= 0; --k) value = value * t + p.coef[k];
    return value;
}

// v's leading coefficient is +1 or −1, as build_sturm scales every member.
int poly_remainder(const Univariate_Poly& u, const Univariate_Poly& v, Univariate_Poly& r) {
    // With v's leading coefficient ±1 no quotient division is needed: each step subtracts a
    // shifted multiple of v from r, which starts as u.
    r = u;
    const int shift = u.order - v.order;
    if (v.coef[v.order] < 0.0) {
        for (int k = shift - 1; k >= 0; k -= 2) r.coef[k] = -r.coef[k];
        for (int k = shift; k >= 0; --k) {
            for (int j = v.order + k - 1; j >= k; --j) {
                r.coef[j] = -(r.coef[j] + r.coef[v.order + k] * v.coef[j - k]);
            }
        }
    } else {
        for (int k = shift; k >= 0; --k) {
            for (int j = v.order + k - 1; j >= k; --j) {
                r.coef[j] -= r.coef[v.order + k] * v.coef[j - k];
            }
        }
    }
    // Leading coefficients below the tolerance are zeroed and dropped; the order left is that of
    // the highest remaining one, or 0, which ends build_sturm's loop.
    int k = v.order - 1;
    while (k >= 0 && std::fabs(r.coef[k]) < tolerance) {
        r.coef[k] = 0.0;
        --k;
    }
    r.order = static_cast<std::int16_t>(k < 0 ? 0 : k);
    return r.order;
}

int build_sturm(int n, Sturm_Sequence& s) {
    s[0].order = static_cast<std::int16_t>(n);
    s[1].order = static_cast<std::int16_t>(n - 1);
    // s[1] is p′ scaled to a leading coefficient of ±1: for p = 2t² + …, f = 4 and s[1]'s t
    // coefficient is 2·2/4 = 1.
    const double f = std::fabs(s[0].coef[n] * n);
    for (int i = 1; i <= n; ++i) s[1].coef[i - 1] = s[0].coef[i] * i / f;
    // Orders fall by at least one per member, so a remainder of order 0 comes by entry n (entry
    // 2 for a linear polynomial); the bound only keeps the indexing visibly inside the array.
    int k = 2;
    while (poly_remainder(s[k - 2], s[k - 1], s[k]) != 0 && k < max_sturm_order) {
        // Dividing by minus the magnitude negates the remainder, as a Sturm sequence needs, and
        // leaves its leading coefficient −1 for the next division.
        const double scale = -std::fabs(s[k].coef[s[k].order]);
        for (int i = s[k].order; i >= 0; --i) s[k].coef[i] /= scale;
        ++k;
    }
    // The constant member leaves the loop unscaled, so it is negated here to follow the same rule;
    // k, returned as np, is its index.
    s[k].coef[0] = -s[k].coef[0];
    return k;
}

namespace {

// A change between neighbours when the earlier value is exactly 0 or their signs differ.
template <class Value_Of>
int count_changes(int np, Value_Of value_of) {
    int changes = 0;
    double last = value_of(0);
    for (int k = 1; k <= np; ++k) {
        const double value = value_of(k);
        if (last == 0.0 || last * value < 0.0) ++changes;
        last = value;
    }
    return changes;
}

}  // namespace

int count_positive_roots(int np, const Sturm_Sequence& s, int& at_zero, int& at_infinity) {
    // At +∞ each member's sign is that of its leading coefficient, and at 0 that of its constant;
    // the difference counts the distinct roots in (0, ∞).
    at_infinity = count_changes(np, [&s](int k) { return s[k].coef[s[k].order]; });
    at_zero = count_changes(np, [&s](int k) { return s[k].coef[0]; });
    return at_zero - at_infinity;
}

int sign_changes(int np, const Sturm_Sequence& s, double t) {
    return count_changes(np, [&s, t](int k) { return evaluate_univariate(s[k], t); });
}

bool regula_falsi(const Univariate_Poly& p, double a, double b, double& root) {
    double fa = evaluate_univariate(p, a);
    double fb = evaluate_univariate(p, b);
    // The ends must bracket a sign change; otherwise, or after max_rounds, false leaves the root
    // to bisection.
    if (fa * fb > 0.0) return false;
    if (std::fabs(fa) < tolerance) {
        root = a;
        return true;
    }
    if (std::fabs(fb) < tolerance) {
        root = b;
        return true;
    }
    double last = fa;
    for (int round = 0; round < max_rounds; ++round) {
        const double x = (fb * a - fa * b) / (fb - fa);
        const double fx = evaluate_univariate(p, x);
        // The residual is taken relative to x (|f(x)/x|) away from 0 and as an absolute value near
        // 0.
        if (std::fabs(x) > tolerance ? std::fabs(fx / x) < tolerance : std::fabs(fx) < tolerance) {
            root = x;
            return true;
        }
        // The end that stays twice in a row has its value halved (the Illinois step).
        if ((fa < 0.0 && fx < 0.0) || (fa >= 0.0 && fx >= 0.0)) {
            a = x;
            fa = fx;
            if (last * fx > 0.0) fb /= 2.0;
        } else {
            b = x;
            fb = fx;
            if (last * fx > 0.0) fa /= 2.0;
        }
        if (std::fabs(b - a) < tolerance) {
            root = x;
            return true;
        }
        last = fx;
    }
    return false;
}

namespace {

bool interval_small(double min, double max, double mid) {
    return std::fabs(mid) > tolerance ? std::fabs((max - min) / mid) < tolerance
                                      : std::fabs(max - min) < tolerance;
}

}  // namespace

void bisect_roots(int np, const Sturm_Sequence& s, int at_min, int at_max, double min, double max,
                  double* roots) {
    // at_min and at_max are the sign changes at min and max, so their difference counts the roots
    // in (min, max].
    const int count = at_min - at_max;
    if (count < 1) return;
    double mid = min;
    if (count == 1) {
        if (regula_falsi(s[0], min, max, roots[0])) return;
        for (int round = 0; round < max_rounds; ++round) {
            mid = (min + max) * 0.5;
            const int changes = sign_changes(np, s, mid);
            if (interval_small(min, max, mid)) {
                roots[0] = mid;
                return;
            }
            // The same change count as at min means no root in (min, mid], so the root lies above
            // mid.
            if (changes == at_min) {
                min = mid;
            } else {
                max = mid;
            }
        }
        roots[0] = mid;
        return;
    }
    for (int round = 0; round < max_rounds; ++round) {
        mid = (min + max) * 0.5;
        int changes = sign_changes(np, s, mid);
        // Counts are monotone in exact arithmetic; held to the interval's own so that a split
        // never hands out more roots than the caller's array takes.
        if (changes > at_min) changes = at_min;
        if (changes < at_max) changes = at_max;
        const int below = at_min - changes;
        const int above = changes - at_max;
        if (below == 0) {
            min = mid;
        } else if (above == 0) {
            max = mid;
        } else {
            // The lower half's roots fill the array first, so the roots come out ascending.
            bisect_roots(np, s, at_min, changes, min, mid, roots);
            bisect_roots(np, s, changes, at_max, mid, max, roots + below);
            return;
        }
    }
    // Still unseparated: a multiple root.
    for (int i = 0; i < count; ++i) roots[i] = mid;
}

int solve_sturm(int n, const double* c, double* roots) {
    Sturm_Sequence s;
    // The caller's c runs from the highest power down; the sequence stores the lowest first.
    for (int i = 0; i <= n; ++i) s[0].coef[n - i] = c[i];
    const int np = build_sturm(n, s);
    int at_zero;
    int at_infinity;
    // Only roots above 0 are sought; when there are none, no search is made.
    if (count_positive_roots(np, s, at_zero, at_infinity) == 0) return 0;
    double max = 1.0;
    int changes = sign_changes(np, s, max);
    // The bound grows until it holds every positive root: for a single root at 250, the counts at
    // 1, 10 and 100 still differ from at_infinity, and 1000 matches.
    for (int i = 0; i < max_enlargements && changes != at_infinity; ++i) {
        max *= 10.0;
        changes = sign_changes(np, s, max);
    }
    // Roots beyond 10^32 are given up.
    if (changes != at_infinity) at_infinity = changes;
    const int count = at_zero - at_infinity;
    if (count < 1) return 0;
    // bisect_roots fills roots[0] to roots[count − 1], starting from the interval (0, max].
    bisect_roots(np, s, at_zero, at_infinity, 0.0, max, roots);
    return count;
}

}  // namespace lumiko
