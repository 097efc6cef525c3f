// Flat and smooth triangles: the plane and edge tests, winding, inversion, degenerate vertices,
// interpolated normals, the primary-ray cache and every transformation's re-computation.
#include "shapes/triangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/geometry_fixture.h"

namespace lumiko {
namespace {

class Triangle_Test : public Geometry_Test {
  protected:
    Triangle* triangle(const Vector& p1, const Vector& p2, const Vector& p3) {
        Triangle* t = create_triangle(arena);
        t->p1 = p1;
        t->p2 = p2;
        t->p3 = p3;
        EXPECT_TRUE(compute_triangle(*t));
        return t;
    }
    Smooth_Triangle* smooth(const Vector& p1, const Vector& n1, const Vector& p2, const Vector& n2,
                            const Vector& p3, const Vector& n3) {
        Smooth_Triangle* t = create_smooth_triangle(arena);
        t->p1 = p1;
        t->p2 = p2;
        t->p3 = p3;
        t->normal1 = normalize(n1);
        t->normal2 = normalize(n2);
        t->normal3 = normalize(n3);
        EXPECT_TRUE(compute_triangle(*t));
        return t;
    }
    // Depths of rays along −x through the points (5, y, z) of the x = 0 plane.
    std::vector<double> along_minus_x(Triangle& t, double y, double z) {
        return hit_depths(t, make_ray({5, y, z}, {-1, 0, 0}));
    }
};

const std::vector<double> depth_5{5.0};
const std::vector<double> none{};

TEST_F(Triangle_Test, FacetInTheXPlane) {
    Triangle* t = triangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    EXPECT_EQ(t->normal_vector, (Vector{-1, 0, 0}));
    EXPECT_EQ(t->dominant_axis, 0);
    EXPECT_EQ(t->p1, (Vector{0, 0, 0}));  // already counter-clockwise: no swap
    const auto hits = all_hits(*t, make_ray({5, 0.2, 0.2}, {-1, 0, 0}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].depth, 5.0);
    EXPECT_EQ(hits[0].point, (Vector{0, 0.2, 0.2}));
    EXPECT_EQ(along_minus_x(*t, 0.6, 0.6), none);
    EXPECT_EQ(along_minus_x(*t, 0.5, 0.5), depth_5);  // on the edge counts as inside
    EXPECT_EQ(trace().statistics.triangle_tests, 3);
    EXPECT_EQ(trace().statistics.triangle_succeeded, 2);
}

TEST_F(Triangle_Test, OtherWindingIsSwappedAndHitsAlike) {
    Triangle* t = triangle({0, 0, 1}, {0, 1, 0}, {0, 0, 0});
    EXPECT_EQ(t->normal_vector, (Vector{1, 0, 0}));
    EXPECT_EQ(t->p1, (Vector{0, 1, 0}));
    EXPECT_EQ(t->p2, (Vector{0, 0, 1}));
    EXPECT_EQ(along_minus_x(*t, 0.2, 0.2), depth_5);
    EXPECT_EQ(along_minus_x(*t, 0.6, 0.6), none);
}

TEST_F(Triangle_Test, InvertedTriangleIsItsPlaneWithAHole) {
    Triangle* t = triangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    t->invert();
    EXPECT_EQ(along_minus_x(*t, 0.2, 0.2), none);
    EXPECT_EQ(along_minus_x(*t, 0.6, 0.6), depth_5);
    // Parallel rays and hits behind the origin miss either way.
    EXPECT_TRUE(hit_depths(*t, make_ray({5, 0.6, 0.6}, {0, 1, 0})).empty());
    EXPECT_TRUE(hit_depths(*t, make_ray({5, 0.6, 0.6}, {1, 0, 0})).empty());
}

TEST_F(Triangle_Test, DegenerateVerticesAreRefusedAndChangeNothing) {
    for (const auto& p : {std::vector<Vector>{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
                          std::vector<Vector>{{0, 0, 0}, {0, 0, 0}, {0, 1, 0}}}) {
        Triangle* t = create_triangle(arena);
        t->p1 = p[0];
        t->p2 = p[1];
        t->p3 = p[2];
        EXPECT_FALSE(compute_triangle(*t));
        EXPECT_EQ(t->normal_vector, (Vector{0, 1, 0}));
    }
}

TEST_F(Triangle_Test, NothingIsInside) {
    Triangle* t = triangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    Smooth_Triangle* s = smooth({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0});
    for (Triangle* shape : {static_cast<Triangle*>(s), t}) {
        EXPECT_FALSE(shape->inside({0, 0.2, 0.2}));
        EXPECT_FALSE(shape->inside({-1, 0.2, 0.2}));
        shape->invert();
        EXPECT_FALSE(shape->inside({0, 0.2, 0.2}));
        EXPECT_FALSE(shape->inside({1, 0.2, 0.2}));
    }
}

TEST_F(Triangle_Test, PrimaryRayCacheIsPreparedAndDroppedByAChange) {
    Triangle* t = triangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    t->prepare_for_trace({{5, 0.2, 0.2}});
    EXPECT_EQ(t->cache.primary_cached, 1);
    EXPECT_EQ(t->cache.normal_dot_origin, 5.0);  // −(N · O + d), N = (−1, 0, 0)
    Ray primary;
    trace().primary_ray = &primary;
    primary.initial = {5, 0.2, 0.2};
    primary.direction = {-1, 0, 0};
    EXPECT_EQ(hit_depths(*t, primary), depth_5);
    t->cache.normal_dot_origin = 4.0;  // a value that shows whether it is read
    EXPECT_EQ(hit_depths(*t, primary), (std::vector<double>{4.0}));
    t->translate({-1, 0, 0}, arena);
    EXPECT_EQ(t->cache.primary_cached, 0);
    EXPECT_EQ(hit_depths(*t, primary), (std::vector<double>{6.0}));
}

TEST_F(Triangle_Test, FlatTransformations) {
    Triangle* t = triangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    t->translate({-2, 1, 0}, arena);
    EXPECT_EQ(t->distance, -2.0);  // −N · p1 with N = (−1, 0, 0), p1 = (−2, 1, 0)
    EXPECT_EQ(hit_depths(*t, make_ray({5, 1.2, 0.2}, {-1, 0, 0})), (std::vector<double>{7.0}));

    // SCALE keeps the vertex order and axis; the normal is scaled by the inverse factors.
    Triangle* s = triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    s->scale({2, 3, 4}, arena);
    EXPECT_EQ(s->p2, (Vector{2, 0, 0}));
    EXPECT_EQ(s->p3, (Vector{0, 3, 0}));
    EXPECT_EQ(s->normal_vector, (Vector{0, 0, -1}));
    EXPECT_EQ(s->dominant_axis, 2);
    EXPECT_EQ(hit_depths(*s, make_ray({1.5, 0.7, 5}, {0, 0, -1})), depth_5);

    // ROTATE turns the vertices and computes the rest again.
    Triangle* r = triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
    r->rotate({0, 90, 0}, arena);
    EXPECT_EQ(r->dominant_axis, 0);
    // The rotation's sines and cosines are rounded: 1e-9.
    const std::vector<double> rotated = hit_depths(*r, make_ray({5, 0.2, -0.2}, {-1, 0, 0}));
    ASSERT_EQ(rotated.size(), 1u);
    EXPECT_NEAR(rotated[0], 5.0, 1e-9);
}

TEST_F(Triangle_Test, MirroringScaleKeepsTheTriangleVisible) {
    // Mirrored in x the vertices wind clockwise: the edge tests would pass nowhere, and the
    // inverse would fill its whole plane, without the vertex order being put right.
    for (bool inverted : {false, true}) {
        Triangle* t = triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        if (inverted) t->invert();
        t->scale({-1, 1, 1}, arena);
        const bool hit_inside = !hit_depths(*t, make_ray({-0.25, 0.25, 5}, {0, 0, -1})).empty();
        const bool hit_outside = !hit_depths(*t, make_ray({0.25, 0.25, 5}, {0, 0, -1})).empty();
        EXPECT_EQ(hit_inside, !inverted);
        EXPECT_EQ(hit_outside, inverted);
    }
}

TEST_F(Triangle_Test, CopyIsIndependent) {
    Triangle* t = triangle({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    t->next_shape = t;
    Triangle* copy = t->copy(arena);
    EXPECT_EQ(copy->next_shape, nullptr);
    copy->translate({1, 0, 0}, arena);
    EXPECT_EQ(t->p1, (Vector{0, 0, 0}));
    Smooth_Triangle* s = smooth({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1});
    Smooth_Triangle* smooth_copy = s->copy(arena);
    EXPECT_EQ(smooth_copy->type, smooth_triangle_type);
    EXPECT_EQ(smooth_copy->normal({0, 0.5, 0.5}), s->normal({0, 0.5, 0.5}));
}

TEST_F(Triangle_Test, SmoothNormalsAreInterpolated) {
    const Vector n1 = normalize({1, 0, 0});
    const Vector n2 = normalize({1, 1, 0});
    const Vector n3 = normalize({1, 0, 1});
    Smooth_Triangle* s = smooth({0, 0, 0}, n1, {0, 1, 0}, n2, {0, 0, 1}, n3);
    // At each vertex its own normal; 1e-15 allows the rounding of the blend.
    for (const auto& [point, normal] :
         {std::pair{Vector{0, 0, 0}, n1}, std::pair{Vector{0, 1, 0}, n2},
          std::pair{Vector{0, 0, 1}, n3}}) {
        const Vector n = s->normal(point);
        EXPECT_NEAR(n.x, normal.x, 1e-15);
        EXPECT_NEAR(n.y, normal.y, 1e-15);
        EXPECT_NEAR(n.z, normal.z, 1e-15);
    }
    // Half way along the edge from p2 to p3: m = 1, t = 0.5, N = (n2 + n3) / 2 normalised.
    const Vector mid = s->normal({0, 0.5, 0.5});
    const Vector expected = normalize(n2 + n3);
    EXPECT_NEAR(mid.x, expected.x, 1e-15);
    EXPECT_NEAR(mid.y, expected.y, 1e-15);
    EXPECT_NEAR(mid.z, expected.z, 1e-15);
    // Equal vertex normals give that normal everywhere.
    Smooth_Triangle* flat =
        smooth({0, 0, 0}, {0.6, 0.8, 0}, {0, 1, 0}, {0.6, 0.8, 0}, {0, 0, 1}, {0.6, 0.8, 0});
    EXPECT_EQ(flat->normal({0, 0.25, 0.25}), (Vector{0.6, 0.8, 0}));
}

TEST_F(Triangle_Test, OppositeVertexNormalsFallBackToTheFaceNormal) {
    // Half way from p1 (normal +x) to p2 (normal −x) the blend cancels.
    Smooth_Triangle* s = smooth({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 1, 1}, {-1, 0, 0});
    EXPECT_EQ(s->normal({0, 0.5, 0}), s->normal_vector);
    EXPECT_EQ(s->normal({0, 0, 0}), (Vector{1, 0, 0}));
}

TEST_F(Triangle_Test, SmoothTransformationsComputeTheSmoothDataAgain) {
    Smooth_Triangle* s = smooth({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1});
    const Vector before = s->normal({0, 0.5, 0.5});
    s->translate({3, 0, 0}, arena);
    const Vector moved = s->normal({3, 0.5, 0.5});
    EXPECT_NEAR(moved.x, before.x, 1e-15);
    EXPECT_NEAR(moved.y, before.y, 1e-15);
    EXPECT_NEAR(moved.z, before.z, 1e-15);
    EXPECT_EQ(hit_depths(*s, make_ray({5, 0.2, 0.2}, {-1, 0, 0})), (std::vector<double>{2.0}));
    // Scaling moves the vertices but not their normals.
    s->scale({1, 2, 2}, arena);
    EXPECT_EQ(s->normal3, normalize(Vector{1, 0, 1}));
    EXPECT_EQ(hit_depths(*s, make_ray({5, 0.6, 0.6}, {-1, 0, 0})), (std::vector<double>{2.0}));
    // Rotating turns the vertex normals with the facet (1e-9 for the rounded rotation).
    s->rotate({0, 0, 90}, arena);
    EXPECT_NEAR(s->normal3.x, 0.0, 1e-9);
    EXPECT_NEAR(s->normal3.y, std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(s->normal3.z, std::sqrt(0.5), 1e-9);
}

}  // namespace
}  // namespace lumiko
