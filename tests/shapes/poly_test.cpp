// Polynomial surfaces: the term order, poly_transform against hand-expanded polynomials, the
// general and order-4 paths on surfaces with known hits, the depth window, inside, normal,
// inversion and copying.
#include "shapes/poly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "geometry/geometry_fixture.h"
#include "geometry/object.h"
#include "textures/texture.h"

namespace lumiko {
namespace {

struct Term {
    int i, j, k;
    double a;
};

class Poly_Test : public Geometry_Test {
  protected:
    Poly* poly(int order, std::initializer_list<Term> terms) {
        Poly* p = create_poly(arena, order);
        for (const Term& t : terms) p->coefficients[term_index(order, t.i, t.j, t.k)] = t.a;
        return p;
    }
    // x² + y² + z² − 1
    Poly* unit_sphere() {
        return poly(2, {{2, 0, 0, 1}, {0, 2, 0, 1}, {0, 0, 2, 1}, {0, 0, 0, -1}});
    }
    // (x² + y² + z² + R² − r²)² − 4R²(x² + z²) with R = 1, r = 0.4: a ring about the y axis.
    Poly* torus() {
        const double k = 1.0 - 0.16;
        return poly(4, {{4, 0, 0, 1},
                        {0, 4, 0, 1},
                        {0, 0, 4, 1},
                        {2, 2, 0, 2},
                        {2, 0, 2, 2},
                        {0, 2, 2, 2},
                        {2, 0, 0, 2 * k - 4},
                        {0, 2, 0, 2 * k},
                        {0, 0, 2, 2 * k - 4},
                        {0, 0, 0, k * k}});
    }
    // The coefficients as (index, value) pairs of the non-zero ones.
    static std::vector<std::tuple<int, int, int, double>> non_zero(const Poly& p) {
        std::vector<std::tuple<int, int, int, double>> found;
        for (int t = 0; t < term_count(p.order); ++t) {
            if (p.coefficients[t] == 0.0) continue;
            const Term_Exponents e = term_exponents(p.order, t);
            found.emplace_back(e.i, e.j, e.k, p.coefficients[t]);
        }
        return found;
    }
};

TEST(Poly_Terms, CountsAndTheOrderOfTerms) {
    const int counts[] = {1, 4, 10, 20, 35, 56, 84, 120};
    for (int n = 0; n <= max_poly_order; ++n) EXPECT_EQ(term_count(n), counts[n]);
    EXPECT_EQ(term_index(2, 1, 0, 1), 2);  // x², xy, xz, ...
    const Term_Exponents e = term_exponents(3, 19);
    EXPECT_EQ(std::tie(e.i, e.j, e.k, e.l), std::make_tuple(0, 0, 0, 3));
    // Order 2: x², xy, xz, x, y², yz, y, z², z, 1.
    const int order2[10][3] = {{2, 0, 0}, {1, 1, 0}, {1, 0, 1}, {1, 0, 0}, {0, 2, 0},
                               {0, 1, 1}, {0, 1, 0}, {0, 0, 2}, {0, 0, 1}, {0, 0, 0}};
    for (int t = 0; t < 10; ++t) {
        const Term_Exponents x = term_exponents(2, t);
        EXPECT_EQ(std::tie(x.i, x.j, x.k), std::tie(order2[t][0], order2[t][1], order2[t][2]));
    }
}

TEST(Poly_Terms, IndexAndExponentsAreInverseForEveryOrder) {
    for (int n = 0; n <= max_poly_order; ++n) {
        int expected = 0;
        for (int i = n; i >= 0; --i) {
            for (int j = n - i; j >= 0; --j) {
                for (int k = n - i - j; k >= 0; --k) {
                    ASSERT_EQ(term_index(n, i, j, k), expected) << n << ": " << i << j << k;
                    const Term_Exponents e = term_exponents(n, expected);
                    ASSERT_EQ(std::tie(e.i, e.j, e.k, e.l),
                              std::make_tuple(i, j, k, n - i - j - k));
                    ++expected;
                }
            }
        }
        EXPECT_EQ(expected, term_count(n));
    }
}

TEST_F(Poly_Test, TranslationsMatchTheHandExpansion) {
    Poly* s = unit_sphere();
    s->translate({1, 0, 0}, arena);
    // (x − 1)² + y² + z² − 1 = x² − 2x + y² + z².
    EXPECT_EQ(non_zero(*s), (std::vector<std::tuple<int, int, int, double>>{
                                {2, 0, 0, 1}, {1, 0, 0, -2}, {0, 2, 0, 1}, {0, 0, 2, 1}}));
    Poly* cube = poly(3, {{3, 0, 0, 1}});
    cube->translate({1, 0, 0}, arena);
    // (x − 1)³.
    EXPECT_EQ(non_zero(*cube), (std::vector<std::tuple<int, int, int, double>>{
                                   {3, 0, 0, 1}, {2, 0, 0, -3}, {1, 0, 0, 3}, {0, 0, 0, -1}}));
    Poly* saddle = poly(2, {{0, 1, 1, 1}});
    saddle->translate({0, 2, 3}, arena);
    // (y − 2)(z − 3) = yz − 3y − 2z + 6.
    EXPECT_EQ(non_zero(*saddle), (std::vector<std::tuple<int, int, int, double>>{
                                     {0, 1, 1, 1}, {0, 1, 0, -3}, {0, 0, 1, -2}, {0, 0, 0, 6}}));
    Poly* quartic = poly(4, {{2, 1, 1, 1}});
    quartic->translate({-1, 1, 0}, arena);
    // (x + 1)² (y − 1) z = x²yz − x²z + 2xyz − 2xz + yz − z.
    EXPECT_EQ(non_zero(*quartic), (std::vector<std::tuple<int, int, int, double>>{{2, 1, 1, 1},
                                                                                  {2, 0, 1, -1},
                                                                                  {1, 1, 1, 2},
                                                                                  {1, 0, 1, -2},
                                                                                  {0, 1, 1, 1},
                                                                                  {0, 0, 1, -1}}));
}

TEST_F(Poly_Test, ScaleAndRotateMoveTheSurface) {
    Poly* s = unit_sphere();
    s->scale({2, 2, 2}, arena);
    EXPECT_EQ(non_zero(*s), (std::vector<std::tuple<int, int, int, double>>{
                                {2, 0, 0, 0.25}, {0, 2, 0, 0.25}, {0, 0, 2, 0.25}, {0, 0, 0, -1}}));
    Poly* plane = poly(2, {{1, 0, 0, 1}});  // x = 0
    plane->rotate({0, 0, 90}, arena);       // becomes y = 0, up to the rotation's rounding (1e-9)
    EXPECT_NEAR(plane->coefficients[term_index(2, 1, 0, 0)], 0.0, 1e-9);
    EXPECT_NEAR(std::fabs(plane->coefficients[term_index(2, 0, 1, 0)]), 1.0, 1e-9);
    const std::vector<double> depths = hit_depths(*plane, make_ray({0, -3, 0}, {0, 1, 0}));
    ASSERT_EQ(depths.size(), 1u);
    EXPECT_NEAR(depths[0], 3.0, 1e-9);
}

TEST_F(Poly_Test, OrderTwoSphereHitsLikeTheSphere) {
    Poly* p = unit_sphere();
    Object* owner = create_object(arena, nullptr);
    p->parent_object = owner;
    const auto hits = all_hits(*p, make_ray({0, 0, -5}, {0, 0, 1}));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].depth, 4.0);
    EXPECT_EQ(hits[1].depth, 6.0);
    EXPECT_EQ(hits[0].point, (Vector{0, 0, -1}));
    EXPECT_EQ(hits[0].shape, p);
    EXPECT_EQ(hits[0].object, owner);
    // From inside the negative root is dropped, and the test still counts as succeeded.
    EXPECT_EQ(hit_depths(*p, make_ray({0, 0, 0}, {0, 0, 1})), (std::vector<double>{1.0}));
    EXPECT_EQ(trace().statistics.poly_tests, 2);
    EXPECT_EQ(trace().statistics.poly_succeeded, 2);
}

TEST_F(Poly_Test, RootsBelowTheDepthWindowAreNotHits) {
    // A ray leaving the surface it starts on: roots 0 (or a rounding speck) and 2.
    EXPECT_EQ(hit_depths(*unit_sphere(), make_ray({0, 0, -1}, {0, 0, 1})),
              (std::vector<double>{2.0}));
    // Leaving it outward: only the speck, which is no hit, though the test succeeded.
    EXPECT_TRUE(hit_depths(*unit_sphere(), make_ray({0, 0, -1}, {0, 0, -1})).empty());
    EXPECT_EQ(trace().statistics.poly_succeeded, 2);
}

TEST_F(Poly_Test, LinearTermsOnlyGiveOneRoot) {
    Poly* p = poly(2, {{0, 1, 0, 1}, {0, 0, 0, -2}});  // y = 2
    EXPECT_EQ(hit_depths(*p, make_ray({0, 5, 0}, {0, -1, 0})), (std::vector<double>{3.0}));
    EXPECT_TRUE(hit_depths(*p, make_ray({0, 5, 0}, {1, 0, 0})).empty());
    EXPECT_EQ(trace().statistics.poly_succeeded, 1);
}

TEST_F(Poly_Test, HigherOrdersGoThroughTheSturmSolver) {
    // (x − 1)(x − 2)(x − 3): three planes across x; and the same with (x − 4)(x − 5) for order 5.
    Poly* cubic = poly(3, {{3, 0, 0, 1}, {2, 0, 0, -6}, {1, 0, 0, 11}, {0, 0, 0, -6}});
    const std::vector<double> three = hit_depths(*cubic, make_ray({0, 0.3, 0.2}, {1, 0, 0}));
    ASSERT_EQ(three.size(), 3u);
    for (int r = 0; r < 3; ++r) EXPECT_NEAR(three[r], r + 1.0, 1e-9);
    Poly* quintic = poly(5, {{5, 0, 0, 1},
                             {4, 0, 0, -15},
                             {3, 0, 0, 85},
                             {2, 0, 0, -225},
                             {1, 0, 0, 274},
                             {0, 0, 0, -120}});
    // Depths that no bisection midpoint lands on exactly (an exact root at a midpoint is
    // reported twice by the solver and the root below it lost).
    const std::vector<double> five = hit_depths(*quintic, make_ray({0.3, 7, -2}, {1, 0, 0}));
    ASSERT_EQ(five.size(), 5u);
    for (int r = 0; r < 5; ++r) EXPECT_NEAR(five[r], r + 0.7, 1e-9);
}

TEST_F(Poly_Test, TorusIsHitFourTimesOnBothQuarticPaths) {
    for (std::int16_t sturm : {0, 1}) {
        Poly* t = torus();
        t->sturm = sturm;
        // Along x through the ring's centre: the tube is crossed at x = ±0.6 and ±1.4. The
        // closed form loses a few digits to cancellation: 1e-9.
        const std::vector<double> depths = hit_depths(*t, make_ray({-5, 0, 0}, {1, 0, 0}));
        ASSERT_EQ(depths.size(), 4u) << "sturm " << sturm;
        const double expected[] = {3.6, 4.4, 5.6, 6.4};
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(depths[r], expected[r], 1e-9) << sturm;
        // Through the hole along y, and from inside the tube (one hit left ahead, at 0.8).
        EXPECT_TRUE(hit_depths(*t, make_ray({0, -5, 0}, {0, 1, 0})).empty());
        const std::vector<double> inside = hit_depths(*t, make_ray({1, 0, 0}, {1, 0, 0}));
        ASSERT_EQ(inside.size(), 1u);
        EXPECT_NEAR(inside[0], 0.4, 1e-9);
    }
}

TEST_F(Poly_Test, InsideNormalAndInverse) {
    Poly* p = unit_sphere();
    EXPECT_TRUE(p->inside({0, 0.5, 0}));
    EXPECT_FALSE(p->inside({0, 1.5, 0}));
    EXPECT_EQ(evaluate_poly(2, p->coefficients.data(), {0, 1.000004, 0}), 0.0);  // within 1e-5
    EXPECT_EQ(p->normal({0, 1, 0}), (Vector{0, 1, 0}));
    EXPECT_EQ(p->normal({0.6, 0, -0.8}), (Vector{0.6, 0, -0.8}));
    EXPECT_EQ(p->normal({0, 0, 0}), (Vector{1, 0, 0}));  // no gradient at the centre
    EXPECT_EQ(torus()->normal({1.4, 0, 0}), (Vector{1, 0, 0}));
    EXPECT_EQ(torus()->normal({0, 0.4, 1}), (Vector{0, 1, 0}));
    p->invert();
    EXPECT_EQ(p->coefficients[term_index(2, 0, 0, 0)], 1.0);
    EXPECT_FALSE(p->inside({0, 0.5, 0}));
    EXPECT_TRUE(p->inside({0, 1.5, 0}));
}

TEST_F(Poly_Test, CopyKeepsSturmAndSharesTheTexture) {
    Poly* t = torus();
    t->sturm = 1;
    t->next_shape = t;
    Texture texture;
    t->shape_texture = &texture;
    Poly* copy = t->copy(arena);
    EXPECT_EQ(copy->sturm, 1);
    EXPECT_EQ(copy->shape_texture, &texture);
    EXPECT_EQ(copy->next_shape, nullptr);
    EXPECT_EQ(copy->coefficients, t->coefficients);
    copy->translate({1, 0, 0}, arena);
    EXPECT_NE(copy->coefficients, t->coefficients);
}

}  // namespace
}  // namespace lumiko
