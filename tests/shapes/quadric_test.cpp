// Quadrics: hits against hand-computed depths, the planar and axis-parallel special cases, the
// primary-ray cache, inside and normal, and transformations through the matrix form.
#include "shapes/quadric.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/geometry_fixture.h"

namespace lumiko {
namespace {

class Quadric_Test : public Geometry_Test {
  protected:
    // QUADRIC <A B C> <D E F> <G H I> J, with the flag the scene reader sets.
    Quadric* quadric(const Vector& square, const Vector& mixed, const Vector& linear, double j) {
        Quadric* q = create_quadric(arena);
        q->square_terms = square;
        q->mixed_terms = mixed;
        q->linear_terms = linear;
        q->constant = j;
        q->non_zero_square_terms = square == Vector{} && mixed == Vector{} ? 0 : 1;
        return q;
    }
    Quadric* unit_sphere() { return quadric({1, 1, 1}, {}, {}, -1); }
};

TEST_F(Quadric_Test, UnitSphereGivesTheSphereDepths) {
    Quadric* q = unit_sphere();
    const Ray ray = make_ray({0, 0, -5}, {0, 0, 1});
    const auto hits = all_hits(*q, ray);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].depth, 4.0);
    EXPECT_EQ(hits[0].point, (Vector{0, 0, -1}));
    EXPECT_EQ(hits[1].depth, 6.0);
    EXPECT_EQ(hits[0].shape, q);
    Sphere* s = sphere({0, 0, 0}, 1);
    EXPECT_EQ(hit_depths(*s, ray), hit_depths(*q, ray));
    EXPECT_EQ(trace().statistics.quadric_tests, 2);
    EXPECT_EQ(trace().statistics.quadric_succeeded, 2);
}

TEST_F(Quadric_Test, FromInsideOneHit) {
    EXPECT_EQ(hit_depths(*unit_sphere(), make_ray({0, 0, 0.5}, {0, 0, 1})),
              (std::vector<double>{0.5}));
}

TEST_F(Quadric_Test, TangentRayHitsOnce) {
    // x² + y² + z² − 1 along z at x = 1: the discriminant is exactly 0.
    EXPECT_EQ(hit_depths(*unit_sphere(), make_ray({1, 0, -3}, {0, 0, 1})),
              (std::vector<double>{3.0}));
}

TEST_F(Quadric_Test, LinearQuadricIsAPlane) {
    Quadric* q = quadric({}, {}, {0, 1, 0}, -2);  // y = 2
    EXPECT_EQ(hit_depths(*q, make_ray({0, 5, 0}, {0, -1, 0})), (std::vector<double>{3.0}));
    EXPECT_TRUE(hit_depths(*q, make_ray({0, 5, 0}, {1, 0, 0})).empty());  // dy = 0
}

TEST_F(Quadric_Test, RayAlongACylinderAxisMisses) {
    Quadric* q = quadric({1, 0, 1}, {}, {}, -1);
    EXPECT_TRUE(hit_depths(*q, make_ray({0, -5, 0}, {0, 1, 0})).empty());
    EXPECT_EQ(trace().statistics.quadric_succeeded, 0);
    // Across the axis it is hit twice, 1 either side.
    EXPECT_EQ(hit_depths(*q, make_ray({-3, 7, 0}, {1, 0, 0})), (std::vector<double>{2.0, 4.0}));
}

TEST_F(Quadric_Test, MixedTermHitsWhereComputedByHand) {
    // xy = 1, a hyperbolic cylinder: only the mixed and constant terms.
    Quadric* q = quadric({0, 0, 0}, {1, 0, 0}, {}, -1);
    // From (−2, 0.5, 0) along +x: x · 0.5 = 1 at x = 2, depth 4.
    EXPECT_EQ(hit_depths(*q, make_ray({-2, 0.5, 0}, {1, 0, 0})), (std::vector<double>{4.0}));
}

TEST_F(Quadric_Test, PrimaryRayCacheIsPreparedForTheViewPoint) {
    Quadric* q = unit_sphere();
    q->prepare_for_trace({{0, 0, -5}});
    EXPECT_EQ(q->cache.primary_cached, 1);
    EXPECT_EQ(q->cache.constant_part, 24.0);
    Ray primary;
    trace().primary_ray = &primary;
    primary.initial = {0, 0, -5};
    primary.direction = {0, 0, 1};
    EXPECT_EQ(hit_depths(*q, primary), (std::vector<double>{4.0, 6.0}));
    // A value that disagrees with the view point shows that it is read: with k = 0 the origin
    // seems to lie on the surface, and only the far hit is left.
    q->cache.constant_part = 0.0;
    primary.direction = normalize({0.1, 0, 1});
    primary.quadric_terms_valid = 0;
    const std::vector<double> read = hit_depths(*q, primary);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_DOUBLE_EQ(read[0], 10.0 * primary.direction.z);
    // A primary ray from elsewhere, and a transformed quadric, compute afresh.
    primary.initial = {0, 0, -4};
    primary.quadric_terms_valid = 0;
    EXPECT_EQ(hit_depths(*q, primary), hit_depths(*q, make_ray({0, 0, -4}, {0.1, 0, 1})));
    q->translate({1, 0, 0}, arena);
    EXPECT_EQ(q->cache.primary_cached, 0);
}

TEST_F(Quadric_Test, InsideAndInverse) {
    Quadric* q = unit_sphere();
    EXPECT_TRUE(q->inside({0, 0.5, 0}));
    EXPECT_FALSE(q->inside({0, 1.5, 0}));
    EXPECT_TRUE(q->inside({0, 1.0004, 0}));  // Q = 0.0008 is still below 0.001
    q->invert();
    EXPECT_EQ(q->constant, 1.0);
    EXPECT_EQ(q->square_terms, (Vector{-1, -1, -1}));
    EXPECT_FALSE(q->inside({0, 0.5, 0}));
    EXPECT_TRUE(q->inside({0, 1.5, 0}));
}

TEST_F(Quadric_Test, NormalIsTheGradientOrTheFallback) {
    Quadric* q = unit_sphere();
    EXPECT_EQ(q->normal({0, 1, 0}), (Vector{0, 1, 0}));
    EXPECT_EQ(q->normal({0.6, 0, 0.8}), (Vector{0.6, 0, 0.8}));
    // The apex of the cone x² + y² − z² = 0 has no gradient.
    EXPECT_EQ(quadric({1, 1, -1}, {}, {}, 0)->normal({0, 0, 0}), (Vector{1, 0, 0}));
    // xy = 1 at (2, 0.5, 0): gradient (y, x, 0) = (0.5, 2, 0).
    const Vector n = quadric({}, {1, 0, 0}, {}, -1)->normal({2, 0.5, 0});
    EXPECT_DOUBLE_EQ(n.x, 0.5 / std::sqrt(4.25));
    EXPECT_DOUBLE_EQ(n.y, 2.0 / std::sqrt(4.25));
}

TEST_F(Quadric_Test, MatrixFormFoldsBothTriangles) {
    Quadric* q = quadric({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, 10);
    Matrix m;
    quadric_to_matrix(*q, m);
    EXPECT_EQ(m(0, 1), 4.0);
    EXPECT_EQ(m(1, 0), 0.0);
    m(1, 0) = 0.5;  // a lower-triangle entry adds to its mirror
    Quadric* back = create_quadric(arena);
    matrix_to_quadric(m, *back);
    EXPECT_EQ(back->square_terms, (Vector{1, 2, 3}));
    EXPECT_EQ(back->mixed_terms, (Vector{4.5, 5, 6}));
    EXPECT_EQ(back->linear_terms, (Vector{7, 8, 9}));
    EXPECT_EQ(back->constant, 10.0);
}

TEST_F(Quadric_Test, TranslationScaleAndRotationMoveTheSurface) {
    Quadric* q = unit_sphere();
    q->translate({1, 0, 0}, arena);
    // (x − 1)² + y² + z² − 1 = x² − 2x + y² + z².
    EXPECT_EQ(q->square_terms, (Vector{1, 1, 1}));
    EXPECT_EQ(q->mixed_terms, (Vector{0, 0, 0}));
    EXPECT_EQ(q->linear_terms, (Vector{-2, 0, 0}));
    EXPECT_EQ(q->constant, 0.0);

    Quadric* e = unit_sphere();
    e->scale({2, 1, 1}, arena);  // x²/4 + y² + z² = 1
    EXPECT_EQ(e->square_terms, (Vector{0.25, 1, 1}));
    EXPECT_EQ(hit_depths(*e, make_ray({-5, 0, 0}, {1, 0, 0})), (std::vector<double>{3.0, 7.0}));

    // The cylinder about y rotated 90° about z lies along x.
    Quadric* c = quadric({1, 0, 1}, {}, {}, -1);
    c->rotate({0, 0, 90}, arena);
    EXPECT_NEAR(c->square_terms.x, 0.0, 1e-15);
    EXPECT_NEAR(c->square_terms.y, 1.0, 1e-15);
    EXPECT_TRUE(hit_depths(*c, make_ray({-5, 0, 0}, {1, 0, 0})).empty());
    EXPECT_EQ(hit_depths(*c, make_ray({0, -5, 0}, {0, 1, 0})).size(), 2u);
}

TEST_F(Quadric_Test, CopyIsIndependent) {
    Quadric* q = unit_sphere();
    q->next_shape = q;
    Quadric* copy = q->copy(arena);
    EXPECT_EQ(copy->next_shape, nullptr);
    copy->translate({1, 0, 0}, arena);
    EXPECT_EQ(q->constant, -1.0);
    EXPECT_EQ(copy->non_zero_square_terms, 1);
}

}  // namespace
}  // namespace lumiko
