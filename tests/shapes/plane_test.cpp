// Planes: parallel and behind-the-origin misses, inside with its tolerance band, the
// primary-ray cache, transformations and copying.
#include "shapes/plane.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "geometry/geometry_fixture.h"
#include "textures/texture.h"

namespace lumiko {
namespace {

using Plane_Test = Geometry_Test;

// plane({0, 2, 0}, 2) stores the unnormalised normal (0, 2, 0) and distance -2, so the surface is
// 2y − 2 = 0; the ray from y = 5 going down meets it after 4 units, and the call counts as one
// test and one success.
TEST_F(Plane_Test, HitsOnceWithTheDepthAlongTheRay) {
    Plane* p = plane({0, 2, 0}, 2);  // y = 1
    const auto hits = all_hits(*p, make_ray({0, 5, 0}, {0, -1, 0}));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].depth, 4.0);
    EXPECT_EQ(hits[0].point, (Vector{0, 1, 0}));
    EXPECT_EQ(hits[0].shape, p);
    EXPECT_EQ(trace().statistics.plane_tests, 1);
    EXPECT_EQ(trace().statistics.plane_succeeded, 1);
}

struct Plane_Ray_Case {
    const char* name;
    Vector origin;
    Vector direction;
    bool hit;
};

void PrintTo(const Plane_Ray_Case& c, std::ostream* os) { *os << c.name; }

class Plane_Ray_Test : public Geometry_Test, public testing::WithParamInterface<Plane_Ray_Case> {};

// Every case uses the plane y = 0, and each call counts as exactly one test whether it hits or
// not.
TEST_P(Plane_Ray_Test, HitOrMiss) {
    const Plane_Ray_Case& c = GetParam();
    Plane* p = plane({0, 1, 0}, 0);
    EXPECT_EQ(hit_depths(*p, make_ray(c.origin, c.direction)).size(), c.hit ? 1u : 0u);
    EXPECT_EQ(trace().statistics.plane_tests, 1);
    EXPECT_EQ(trace().statistics.plane_succeeded, c.hit ? 1 : 0);
}

// LeavingThePlane starts on the plane, so its only root is depth 0, which is no hit; PointingAway
// gives a negative depth; BeyondTheFarLimit's root at 2e7 lies outside the depth window.
INSTANTIATE_TEST_SUITE_P(
    Cases, Plane_Ray_Test,
    testing::Values(
        // |N · D| just under 0.001 counts as parallel although the plane is ~1000 away.
        Plane_Ray_Case{"NearlyParallel", {0, 1, 0}, {1, -0.000999, 0}, false},
        Plane_Ray_Case{"JustSteepEnough", {0, 1, 0}, {1, -0.00101, 0}, true},
        Plane_Ray_Case{"LeavingThePlane", {3, 0, 0}, {0, 1, 1}, false},
        Plane_Ray_Case{"PointingAway", {0, 1, 0}, {0, 1, 0}, false},
        Plane_Ray_Case{"BeyondTheFarLimit", {0, 2.0e7, 0}, {0, -1, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// normal returns the stored vector as given, unnormalised; scaling, even by 1, rewrites it as (0,
// 1, 0) and divides the distance by the same length 2.
TEST_F(Plane_Test, NormalIsStoredUntilScaled) {
    Plane* p = plane({0, 2, 0}, 2);
    EXPECT_EQ(p->normal({5, 1, 7}), (Vector{0, 2, 0}));
    p->scale({1, 1, 1}, arena);
    EXPECT_EQ(p->normal_vector, (Vector{0, 1, 0}));
    EXPECT_EQ(p->distance, -1.0);
}

// The points (2, 0, 0) and (0, 1, 0) lie on x/2 + y = 1, so both must give N·P + distance = 0 with
// N still of length 1.
TEST_F(Plane_Test, UnevenScaleKeepsAUnitNormal) {
    Plane* p = plane({1, 1, 0}, 1);  // x + y = 1
    p->scale({2, 1, 1}, arena);      // now x/2 + y = 1
    EXPECT_NEAR(length(p->normal_vector), 1.0, 1e-15);
    EXPECT_NEAR(dot(p->normal_vector, {2, 0, 0}) + p->distance, 0.0, 1e-15);
    EXPECT_NEAR(dot(p->normal_vector, {0, 1, 0}) + p->distance, 0.0, 1e-15);
}

// Points within 0.001 of the plane count as inside both the plane and its inverse; beyond that
// band the two disagree.
TEST_F(Plane_Test, InverseSwapsSidesOutsideTheToleranceBand) {
    Plane* p = plane({0, 1, 0}, 0);
    Plane* inverse = plane({0, 1, 0}, 0);
    inverse->invert();
    struct Case {
        double y;
        bool inside_plane;
        bool inside_inverse;
    };
    for (const Case c : {Case{-1, true, false}, Case{1, false, true}, Case{0.001, true, true},
                         Case{-0.001, true, true}, Case{0.0011, false, true}}) {
        EXPECT_EQ(p->inside({0, c.y, 0}), c.inside_plane) << c.y;
        EXPECT_EQ(inverse->inside({0, c.y, 0}), c.inside_inverse) << c.y;
    }
}

// Only the part of the move along the normal changes the distance, here 0 − 3 = −3, so a ray from
// y = 10 going down hits at depth 7; the x step has no effect.
TEST_F(Plane_Test, TranslateMovesAlongTheNormal) {
    Plane* p = plane({0, 1, 0}, 0);
    p->translate({5, 3, 0}, arena);
    EXPECT_EQ(p->distance, -3.0);
    EXPECT_EQ(hit_depths(*p, make_ray({0, 10, 0}, {0, -1, 0})), (std::vector<double>{7}));
}

TEST_F(Plane_Test, RotateTurnsTheNormal) {
    Plane* p = plane({0, 1, 0}, 2);
    p->rotate({0, 0, 90}, arena);
    // The degree factor is a little off π/180: cos 90° comes out about 5e-11.
    EXPECT_NEAR(p->normal_vector.x, -1.0, 1e-9);
    EXPECT_NEAR(p->normal_vector.y, 0.0, 1e-9);
    EXPECT_EQ(p->distance, -2.0);
}

// The cache is prepared for (0, 5, 0); the loop checks one origin equal to that point and one off
// it against a fresh ray.
TEST_F(Plane_Test, PrimaryCacheAgreesWithAFreshComputation) {
    Plane* p = plane({0, 1, 0}, 0);
    p->prepare_for_trace({{0, 5, 0}});
    Ray primary;
    trace().primary_ray = &primary;
    primary.direction = {0, -1, 0};
    for (const Vector origin : {Vector{0, 5, 0}, Vector{0, 8, 0}}) {
        primary.initial = origin;
        EXPECT_EQ(hit_depths(*p, primary), hit_depths(*p, make_ray(origin, {0, -1, 0})));
    }
    // Inverting changes the numbers the cache was computed from: it is dropped.
    p->invert();
    // The primary ray's origin is still (0, 8, 0) from the last loop pass, so the hit on y = 0 is
    // 8 away.
    EXPECT_EQ(hit_depths(*p, primary), (std::vector<double>{8}));
    EXPECT_EQ(p->cache.primary_cached, 0);
}

TEST_F(Plane_Test, CopyIsDeepForTexture) {
    Plane* p = plane({0, 0, 1}, 3);
    p->shape_texture = create_texture(arena);
    // The self-link makes a copied next_shape visible; the copy must come out with nullptr.
    p->next_shape = p;
    Plane* copy = p->copy(arena);
    EXPECT_EQ(copy->normal_vector, (Vector{0, 0, 1}));
    EXPECT_EQ(copy->distance, -3.0);
    EXPECT_EQ(copy->next_shape, nullptr);
    EXPECT_NE(copy->shape_texture, p->shape_texture);
    EXPECT_EQ(copy->type, plane_type);
}

}  // namespace
}  // namespace lumiko
