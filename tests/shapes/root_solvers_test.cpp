// Root solvers on polynomials with known factors: the closed forms return every real root in
// their own order, the Sturm solver the positive ones in increasing order.
#include "shapes/root_solvers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

namespace lumiko {
namespace {

// The closed forms lose a few digits to cancellation and the Sturm solver stops within 1e-10
// relative; 1e-9 relative (absolute near 0) covers both and still tells neighbouring roots
// apart.
// A double root is found only to about the square root of the arithmetic's precision: 1e-7.
void expect_roots(const std::vector<double>& got, const std::vector<double>& expected,
                  double tolerance = 1e-9) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], expected[i], tolerance * std::max(1.0, std::fabs(expected[i])))
            << "root " << i;
    }
}

std::vector<double> sorted(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// The coefficients of Π (t − root), leading first, times `scale`.
std::vector<double> from_roots(const std::vector<double>& roots, double scale = 1.0) {
    std::vector<double> c{scale};
    for (double r : roots) {
        c.push_back(0.0);
        for (std::size_t i = c.size() - 1; i > 0; --i) c[i] -= r * c[i - 1];
    }
    return c;
}

std::vector<double> quadratic(std::vector<double> c) {
    double roots[2];
    return std::vector<double>(roots, roots + solve_quadratic(c.data(), roots));
}
std::vector<double> cubic(std::vector<double> c) {
    double roots[3];
    return std::vector<double>(roots, roots + solve_cubic(c.data(), roots));
}
std::vector<double> quartic(std::vector<double> c) {
    double roots[4];
    return std::vector<double>(roots, roots + solve_quartic(c.data(), roots));
}
std::vector<double> sturm(std::vector<double> c) {
    double roots[max_sturm_order];
    const int n = static_cast<int>(c.size()) - 1;
    return std::vector<double>(roots, roots + solve_sturm(n, c.data(), roots));
}

TEST(Solve_Quadratic, RootsAndTheirOrder) {
    expect_roots(quadratic({1, -10, 24}), {6, 4});
    expect_roots(quadratic({1, -4, 4}), {2, 2});  // a double root comes back twice
    expect_roots(quadratic({-2, 0, 8}), {-2, 2});
    expect_roots(quadratic({0, 2, -4}), {2});  // linear
    expect_roots(quadratic({0, 0, 5}), {});
    expect_roots(quadratic({1, 0, 1}), {});
}

TEST(Solve_Cubic, ThreeRealRootsOneRealRootAndTheTripleRoot) {
    expect_roots(sorted(cubic({1, -6, 11, -6})), {1, 2, 3});
    expect_roots(sorted(cubic(from_roots({-4, 0.5, 7}, 3.0))), {-4, 0.5, 7});
    expect_roots(cubic({1, 0, 0, -8}), {2});
    expect_roots(cubic({2, -2, 2, -2}), {1});  // 2 (t − 1)(t² + 1)
    expect_roots(cubic({0, 1, -10, 24}), {6, 4});
    // (t − 1)³: Q = R = 0, one root rather than 0 / 0.
    const std::vector<double> triple = cubic({1, -3, 3, -1});
    ASSERT_EQ(triple.size(), 1u);
    EXPECT_EQ(triple[0], 1.0);
}

TEST(Solve_Quartic, RootsInTheOrderOfTheTwoQuadratics) {
    expect_roots(quartic({1, -10, 35, -50, 24}), {2, 1, 4, 3});
    // A zero constant: the root 0 first, then the cubic's.
    const std::vector<double> with_zero = quartic({1, -6, 11, -6, 0});
    ASSERT_EQ(with_zero.size(), 4u);
    EXPECT_EQ(with_zero[0], 0.0);
    expect_roots(sorted({with_zero.begin() + 1, with_zero.end()}), {1, 2, 3});
    // Negative roots are returned too.
    expect_roots(sorted(quartic({1, 0, -5, 0, 4})), {-2, -1, 1, 2});
    expect_roots(sorted(quartic(from_roots({-3, 0.25, 1, 6}, -2.0))), {-3, 0.25, 1, 6});
    expect_roots(quartic({1, 0, 0, 0, 1}), {});         // no real root
    expect_roots(sorted(quartic({1, 0, -1, 0, 0.25})),  // (t² − ½)²: two double roots
                 {-std::sqrt(0.5), -std::sqrt(0.5), std::sqrt(0.5), std::sqrt(0.5)}, 1e-7);
    expect_roots(sorted(quartic({0, 1, -6, 11, -6})), {1, 2, 3});
}

struct Sturm_Case {
    const char* name;
    std::vector<double> coefficients;
    std::vector<double> roots;  // increasing
    double tolerance = 1e-9;
};

void PrintTo(const Sturm_Case& c, std::ostream* os) { *os << c.name; }

class Solve_Sturm : public ::testing::TestWithParam<Sturm_Case> {};

TEST_P(Solve_Sturm, FindsThePositiveRootsInIncreasingOrder) {
    expect_roots(sturm(GetParam().coefficients), GetParam().roots, GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Solve_Sturm,
    ::testing::Values(
        Sturm_Case{"TwoRoots", {1, -10, 24}, {4, 6}},
        Sturm_Case{"NegativeRootNeverSought", {1, 0, -4}, {2}},
        Sturm_Case{"Linear", {2, -3}, {1.5}},
        Sturm_Case{"NoPositiveRoot", from_roots({-1, -2, -3}), {}},
        Sturm_Case{
            "RootsBeyondOneEnlargeTheInterval", from_roots({20, 300, 4000}), {20, 300, 4000}},
        Sturm_Case{"RootsNearZero", from_roots({1e-4, 2e-4, 3}), {1e-4, 2e-4, 3}},
        // A constant of exactly 0 counts as a sign change at 0, so the root at 0 comes back too
        // (the polynomial surfaces drop it with every depth below 0.001).
        Sturm_Case{"RootAtZeroIsCounted", from_roots({0, 1, 2}), {0, 1, 2}},
        // Distinct roots: the double root at 3 is counted once.
        Sturm_Case{"DoubleRoot", from_roots({3, 3, 7}), {3, 7}, 1e-7},
        Sturm_Case{"Quartic", {1, -10, 35, -50, 24}, {1, 2, 3, 4}},
        Sturm_Case{"SeventhDegree",
                   from_roots({0.3, 1.1, 2.2, 3.3, 4.4, 5.5, 6.6}),
                   {0.3, 1.1, 2.2, 3.3, 4.4, 5.5, 6.6}},
        Sturm_Case{"MixedSigns", from_roots({-5, -0.5, 0.75, 9}, -3.0), {0.75, 9}},
        // 10^33 lies beyond the 32 enlargements: only the root at 1 comes back.
        Sturm_Case{"RootBeyondTenToThe32", from_roots({1, 1e33}), {1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Sturm_Sequence, DerivativeAndRemaindersOfAKnownPolynomial) {
    // t³ − 6t² + 11t − 6, constant first.
    Sturm_Sequence s;
    s[0].coef[0] = -6;
    s[0].coef[1] = 11;
    s[0].coef[2] = -6;
    s[0].coef[3] = 1;
    const int np = build_sturm(3, s);
    EXPECT_EQ(np, 3);
    EXPECT_EQ(s[1].order, 2);
    // The derivative 3t² − 12t + 11 divided by |3 · 1|.
    EXPECT_DOUBLE_EQ(s[1].coef[2], 1.0);
    EXPECT_DOUBLE_EQ(s[1].coef[1], -4.0);
    EXPECT_DOUBLE_EQ(s[1].coef[0], 11.0 / 3.0);
    int at_zero;
    int at_infinity;
    EXPECT_EQ(count_positive_roots(np, s, at_zero, at_infinity), 3);
    EXPECT_EQ(sign_changes(np, s, 1.5), at_zero - 1);  // one root below 1.5
    EXPECT_EQ(sign_changes(np, s, 2.5), at_zero - 2);
}

TEST(Regula_Falsi, ConvergesOrRefusesAnIntervalWithoutASignChange) {
    Univariate_Poly p;  // t² − 2
    p.order = 2;
    p.coef[0] = -2;
    p.coef[2] = 1;
    double root = 0;
    ASSERT_TRUE(regula_falsi(p, 0, 2, root));
    EXPECT_NEAR(root, std::sqrt(2.0), 1e-9);
    EXPECT_FALSE(regula_falsi(p, 2, 3, root));
    p.coef[0] = -4;  // t² − 4: an end on the root is taken as it is
    ASSERT_TRUE(regula_falsi(p, 2, 3, root));
    EXPECT_EQ(root, 2.0);
}

}  // namespace
}  // namespace lumiko
