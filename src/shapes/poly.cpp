// Polynomial surfaces.
//
//   POLY order <coefficients>      (CUBIC <20 coefficients>, QUARTIC <35 coefficients>)
//       [STURM] [COLOUR ...] [TEXTURE ... END_TEXTURE]  (only the first layer is kept)
//       [TRANSLATE <v>] [ROTATE <v>] [SCALE <v>] [INVERSE]
//   END_POLY  (or END_CUBIC or END_QUARTIC)
#include "shapes/poly.h"

#include <algorithm>

#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "run/trace_state.h"
#include "shapes/root_solvers.h"

namespace lumiko {

namespace {

constexpr double tiny = 1e-20;

// C(m, r) for m ≤ 10, 0 when m < r.
constexpr int binomial(int m, int r) {
    if (r < 0 || m < r) return 0;
    int value = 1;
    for (int i = 1; i <= r; ++i) value = value * (m - r + i) / i;
    return value;
}

constexpr std::int16_t factorial[max_poly_order + 1] = {1, 1, 2, 6, 24, 120, 720, 5040};

double clear_tiny(double v) { return v > -tiny && v < tiny ? 0.0 : v; }

// Powers 0 to `order` of a value; a power with exponent 0 is 1.
void fill_powers(double value, int order, double* powers) {
    powers[0] = 1.0;
    for (int e = 1; e <= order; ++e) powers[e] = powers[e - 1] * value;
}

// One term of the expansion of (a X + b Y + c Z + d W)^e: X^p Y^q Z^r W^s with its factor.
struct Sub_Term {
    std::int8_t p, q, r;
    double factor;
};

// Every sub-term of the column's linear form raised to `e` whose factor is not 0.
int expand_power(int e, const double (&powers)[4][max_poly_order + 1], Sub_Term* out) {
    int count = 0;
    for (int p = e; p >= 0; --p) {
        for (int q = e - p; q >= 0; --q) {
            for (int r = e - p - q; r >= 0; --r) {
                const int s = e - p - q - r;
                const std::int16_t multinomial = static_cast<std::int16_t>(
                    factorial[e] / (factorial[p] * factorial[q] * factorial[r] * factorial[s]));
                const double factor =
                    multinomial * powers[0][p] * powers[1][q] * powers[2][r] * powers[3][s];
                if (factor == 0.0) continue;
                out[count++] = {static_cast<std::int8_t>(p), static_cast<std::int8_t>(q),
                                static_cast<std::int8_t>(r), factor};
            }
        }
    }
    return count;
}

// Calls visit(index, i, j, k) for every term in term order.
template <class Visit>
void for_each_term(int order, Visit visit) {
    int index = 0;
    for (int i = order; i >= 0; --i) {
        for (int j = order - i; j >= 0; --j) {
            for (int k = order - i - j; k >= 0; --k) visit(index++, i, j, k);
        }
    }
}

}  // namespace

int term_count(int order) { return binomial(order + 3, 3); }

int term_index(int order, int i, int j, int k) {
    return binomial(order - i + 2, 3) + binomial(order - i - j + 1, 2) + (order - i - j - k);
}

Term_Exponents term_exponents(int order, int index) {
    int g = 0;
    while (binomial(g + 3, 3) <= index) ++g;
    const int p = index - binomial(g + 2, 3);
    int e = 0;
    while (binomial(e + 2, 2) <= p) ++e;
    Term_Exponents t;
    t.i = order - g;
    t.j = g - e;
    t.k = e - (p - binomial(e + 1, 2));
    t.l = order - t.i - t.j - t.k;
    return t;
}

Poly::Poly(int order)
    : Shape(poly_type),
      order(static_cast<std::int16_t>(order)),
      coefficients(static_cast<std::size_t>(term_count(order)), 0.0) {}

Poly* create_poly(Scene_Arena& arena, int order) { return arena.make<Poly>(order); }

void poly_transform(int order, const Matrix& matrix, double* coefficients) {
    // powers[column][row][e]: the entry N[row][column] to the power e.
    double powers[3][4][max_poly_order + 1];
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 4; ++row) {
            fill_powers(clear_tiny(matrix(row, column)), order, powers[column][row]);
        }
    }
    double b[max_poly_terms] = {};
    Sub_Term xs[max_poly_terms];
    Sub_Term ys[max_poly_terms];
    Sub_Term zs[max_poly_terms];
    for_each_term(order, [&](int t, int i, int j, int k) {
        const double a = coefficients[t];
        if (a == 0.0) return;
        const int x_count = expand_power(i, powers[0], xs);
        const int y_count = expand_power(j, powers[1], ys);
        const int z_count = expand_power(k, powers[2], zs);
        for (int u = 0; u < x_count; ++u) {
            for (int v = 0; v < y_count; ++v) {
                for (int w = 0; w < z_count; ++w) {
                    const double product = xs[u].factor * ys[v].factor * zs[w].factor;
                    if (product == 0.0) continue;
                    b[term_index(order, xs[u].p + ys[v].p + zs[w].p, xs[u].q + ys[v].q + zs[w].q,
                                 xs[u].r + ys[v].r + zs[w].r)] += a * product;
                }
            }
        }
    });
    const int count = term_count(order);
    for (int t = 0; t < count; ++t) coefficients[t] = clear_tiny(b[t]);
}

int poly_intersect(int order, const Ray& ray, const double* coefficients, double* roots) {
    // On the stack: this runs for every ray.
    double copy[max_poly_terms];
    std::copy(coefficients, coefficients + term_count(order), copy);
    // x = ox + X·dx and so on, X standing for the depth and W for 1.
    Matrix m;
    m(0, 0) = ray.direction.x;
    m(0, 1) = ray.direction.y;
    m(0, 2) = ray.direction.z;
    m(3, 0) = ray.initial.x;
    m(3, 1) = ray.initial.y;
    m(3, 2) = ray.initial.z;
    poly_transform(order, m, copy);
    // Only the terms X^(n−m) W^m are left; c[m] is the coefficient of t^(n−m).
    double c[max_poly_order + 1];
    for (int power = 0; power <= order; ++power) {
        c[power] = clear_tiny(copy[binomial(power + 3, 3) - 1]);
    }
    int lead = 0;
    while (lead <= order && c[lead] == 0.0) ++lead;
    const int degree = order - lead;
    if (degree > 2) return solve_sturm(degree, c + lead, roots);
    if (degree == 2) return solve_quadratic(c + lead, roots);
    if (degree == 1) {
        roots[0] = -c[lead + 1] / c[lead];
        return 1;
    }
    return 0;
}

int intersect_quartic_poly(const Ray& ray, const Poly& poly, double* roots) {
    // The powers of (o + d·t) on each axis as polynomials in t: px[i][e] is the coefficient of
    // t^e in (ox + dx·t)^i.
    double px[5][5] = {};
    double py[5][5] = {};
    double pz[5][5] = {};
    px[0][0] = py[0][0] = pz[0][0] = 1.0;
    for (int i = 1; i <= 4; ++i) {
        for (int e = 0; e <= i; ++e) {
            px[i][e] =
                px[i - 1][e] * ray.initial.x + (e > 0 ? px[i - 1][e - 1] * ray.direction.x : 0.0);
            py[i][e] =
                py[i - 1][e] * ray.initial.y + (e > 0 ? py[i - 1][e - 1] * ray.direction.y : 0.0);
            pz[i][e] =
                pz[i - 1][e] * ray.initial.z + (e > 0 ? pz[i - 1][e - 1] * ray.direction.z : 0.0);
        }
    }
    double by_power[5] = {};  // by_power[e]: the coefficient of t^e
    const double* coefficients = poly.coefficients.data();
    for_each_term(4, [&](int t, int i, int j, int k) {
        const double a = coefficients[t];
        if (a == 0.0) return;
        double xy[5] = {};
        for (int e1 = 0; e1 <= i; ++e1) {
            for (int e2 = 0; e2 <= j; ++e2) xy[e1 + e2] += px[i][e1] * py[j][e2];
        }
        for (int e = 0; e <= i + j; ++e) {
            for (int e3 = 0; e3 <= k; ++e3) by_power[e + e3] += a * xy[e] * pz[k][e3];
        }
    });
    const double c[5] = {by_power[4], by_power[3], by_power[2], by_power[1], by_power[0]};
    if (poly.sturm == 0) return solve_quartic(c, roots);
    if (c[0] != 0.0) return solve_sturm(4, c, roots);
    if (c[1] != 0.0) return solve_sturm(3, c + 1, roots);
    return solve_quadratic(c + 2, roots);
}

bool Poly::all_intersections(const Ray& ray, Prioq& queue) {
    ++trace().statistics.poly_tests;
    double roots[16];
    const int count = order == 4 ? intersect_quartic_poly(ray, *this, roots)
                                 : poly_intersect(order, ray, coefficients.data(), roots);
    if (count > 0) ++trace().statistics.poly_succeeded;
    bool pushed = false;
    for (int r = 0; r < count; ++r) {
        const double depth = roots[r];
        // Below the depth window is the surface a refracted or reflected ray starts on (and
        // everything behind it); a NaN from a degenerate ray is no hit either.
        if (!(depth >= depth_tolerance)) continue;
        if (std::find(roots, roots + r, depth) != roots + r) continue;
        push_prioq(queue, {depth, parent_object, ray.initial + depth * ray.direction, this});
        pushed = true;
    }
    return pushed;
}

double evaluate_poly(int order, const double* coefficients, const Vector& point) {
    double x[max_poly_order + 1];
    double y[max_poly_order + 1];
    double z[max_poly_order + 1];
    fill_powers(point.x, order, x);
    fill_powers(point.y, order, y);
    fill_powers(point.z, order, z);
    double value = 0.0;
    for_each_term(
        order, [&](int t, int i, int j, int k) { value += coefficients[t] * x[i] * y[j] * z[k]; });
    return value > -1e-5 && value < 1e-5 ? 0.0 : value;
}

Vector poly_normal(int order, const double* coefficients, const Vector& point) {
    double x[max_poly_order + 1];
    double y[max_poly_order + 1];
    double z[max_poly_order + 1];
    fill_powers(point.x, order, x);
    fill_powers(point.y, order, y);
    fill_powers(point.z, order, z);
    Vector gradient;
    for_each_term(order, [&](int t, int i, int j, int k) {
        const double a = coefficients[t];
        if (a == 0.0) return;
        if (i > 0) gradient.x += a * i * x[i - 1] * y[j] * z[k];
        if (j > 0) gradient.y += a * j * x[i] * y[j - 1] * z[k];
        if (k > 0) gradient.z += a * k * x[i] * y[j] * z[k - 1];
    });
    const double l = length(gradient);
    if (l > 0.0) return gradient / l;
    return Vector{1, 0, 0};
}

bool Poly::inside(const Vector& point) const {
    return evaluate_poly(order, coefficients.data(), point) < depth_tolerance;
}

Vector Poly::normal(const Vector& point) const {
    return poly_normal(order, coefficients.data(), point);
}

Poly* Poly::copy(Scene_Arena& arena) const {
    Poly* copy = arena.make<Poly>(*this);
    copy->next_shape = nullptr;
    copy->parent_object = nullptr;
    return copy;
}

void Poly::translate(const Vector& v, Scene_Arena&) {
    poly_transform(order, make_translation_transformation(v).inverse, coefficients.data());
}

void Poly::rotate(const Vector& angles, Scene_Arena&) {
    poly_transform(order, make_rotation_transformation(angles).inverse, coefficients.data());
}

void Poly::scale(const Vector& factors, Scene_Arena&) {
    poly_transform(order, make_scaling_transformation(factors).inverse, coefficients.data());
}

void Poly::invert() {
    for (double& c : coefficients) c = -c;
}

}  // namespace lumiko
