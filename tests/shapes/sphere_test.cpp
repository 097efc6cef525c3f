// Spheres: hit depths and counts, the misses of the depth window, inside with its tolerance,
// the primary-ray cache, transformations and copying.
#include "shapes/sphere.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

#include "geometry/geometry_fixture.h"
#include "geometry/object.h"
#include "run/exit_request.h"
#include "textures/texture.h"

namespace lumiko {
namespace {

using Sphere_Test = Geometry_Test;

TEST_F(Sphere_Test, RayThroughTheCentreHitsTwice) {
    Sphere* s = sphere({0, 0, 5}, 1);
    Object* owner = create_object(arena, nullptr);
    s->parent_object = owner;
    const auto hits = all_hits(*s, make_ray({0, 0, 0}, {0, 0, 1}));
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].depth, 4.0);
    EXPECT_EQ(hits[0].point, (Vector{0, 0, 4}));
    EXPECT_EQ(hits[1].depth, 6.0);
    EXPECT_EQ(hits[0].shape, s);
    EXPECT_EQ(hits[0].object, owner);
    EXPECT_EQ(trace().statistics.sphere_tests, 1);
    EXPECT_EQ(trace().statistics.sphere_succeeded, 1);
}

TEST_F(Sphere_Test, OriginInsideGivesOnlyTheFarHit) {
    Sphere* s = sphere({0, 0, 0}, 2);
    EXPECT_EQ(hit_depths(*s, make_ray({0, 0, 1}, {0, 0, 1})), (std::vector<double>{1.0}));
}

struct Miss_Case {
    const char* name;
    Vector center;
    double radius;
    Vector origin;
};

void PrintTo(const Miss_Case& c, std::ostream* os) { *os << c.name; }

class Sphere_Miss_Test : public Geometry_Test, public testing::WithParamInterface<Miss_Case> {};

TEST_P(Sphere_Miss_Test, MissesAndCountsOnlyTheTest) {
    const Miss_Case& c = GetParam();
    Sphere* s = sphere(c.center, c.radius);
    EXPECT_TRUE(hit_depths(*s, make_ray(c.origin, {0, 0, 1})).empty());
    EXPECT_EQ(trace().statistics.sphere_tests, 1);
    EXPECT_EQ(trace().statistics.sphere_succeeded, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sphere_Miss_Test,
    testing::Values(
        Miss_Case{"Behind", {0, 0, -5}, 1, {0, 0, 0}},
        // h = 1 − 0.9996² = 0.0008: the chord is too short to count.
        Miss_Case{"Tangent", {0, 0, 5}, 1, {0.9996, 0, 0}},
        Miss_Case{"BeyondTheFarLimit", {0, 0, 2.0e7}, 1, {0, 0, 0}},
        // Leaving the surface from just inside: the far root is 0.00005, below the window.
        Miss_Case{"LeavingTheSurface", {0, 0, 0}, 1, {0, 0, 0.99995}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sphere_Test, ChordJustLongEnoughHits) {
    // h = 1 − 0.999² = 0.001999.
    Sphere* s = sphere({0, 0, 5}, 1);
    EXPECT_EQ(hit_depths(*s, make_ray({0.999, 0, 0}, {0, 0, 1})).size(), 2u);
}

TEST_F(Sphere_Test, InsideHonoursTheTolerance) {
    Sphere* s = sphere({0, 0, 0}, 1);
    Sphere* inverse = sphere({0, 0, 0}, 1);
    inverse->invert();
    EXPECT_TRUE(s->inside({0, 0, 0.5}));
    EXPECT_FALSE(inverse->inside({0, 0, 0.5}));
    EXPECT_FALSE(s->inside({0, 0, 1.5}));
    EXPECT_TRUE(inverse->inside({0, 0, 1.5}));
    // Within 0.001 of the surface (in squared distance) a point is inside the sphere only.
    EXPECT_TRUE(s->inside({0, 0, 1.0004}));
    EXPECT_FALSE(inverse->inside({0, 0, 1.0004}));
}

TEST_F(Sphere_Test, PointAtExactlyTheToleranceIsInsideNeither) {
    // Powers of two keep the arithmetic exact: the point's squared distance is 2⁻⁹, and the
    // radius is chosen so that it exceeds radius_squared by exactly 0.001.
    const Vector point{1.0 / 32, 1.0 / 32, 0};
    const double d2 = 1.0 / 512;
    Sphere* s = sphere({0, 0, 0}, 1);
    s->radius_squared = d2 - 0.001;
    ASSERT_EQ(d2 - s->radius_squared, 0.001);
    Sphere* inverse = s->copy(arena);
    inverse->invert();
    EXPECT_FALSE(s->inside(point));
    EXPECT_FALSE(inverse->inside(point));
}

TEST_F(Sphere_Test, NormalIsScaledByTheInverseRadius) {
    EXPECT_EQ(sphere({1, 0, 0}, 2)->normal({1, 0, 2}), (Vector{0, 0, 1}));
    // A negative radius turns the normal inward.
    EXPECT_EQ(sphere({1, 0, 0}, -2)->normal({1, 0, 2}), (Vector{0, 0, -1}));
}

TEST_F(Sphere_Test, PrimaryRaysMissASphereBehindTheViewPoint) {
    Sphere* s = sphere({0, 0, -5}, 1);
    s->prepare_for_trace({{0, 0, 0}});
    Ray primary;
    trace().primary_ray = &primary;
    primary.initial = {0, 0, 0};
    for (const Vector d : {Vector{0, 0, 1}, Vector{0.3, 0.2, 1}, Vector{-0.3, -0.2, 1}}) {
        primary.direction = normalize(d);
        EXPECT_TRUE(hit_depths(*s, primary).empty());
    }
    EXPECT_EQ(s->cache.primary_cached, 1);
    EXPECT_EQ(s->cache.origin_inside, 0);
    // The same sphere is still hit by other rays from elsewhere.
    EXPECT_EQ(hit_depths(*s, make_ray({0, 0, -10}, {0, 0, 1})).size(), 2u);
}

TEST_F(Sphere_Test, PrimaryCacheAgreesWithAFreshComputation) {
    Sphere* s = sphere({0.5, 0.25, 5}, 1.5);
    s->prepare_for_trace({{0, 0, 0}});
    Ray primary;
    trace().primary_ray = &primary;
    // The second origin lies inside the sphere: values prepared for the first would still say
    // "outside" and lose the hit.
    for (const Vector origin : {Vector{0, 0, 0}, Vector{0.5, 0.25, 5.5}, Vector{0, 0, 0}}) {
        primary.initial = origin;
        for (const Vector d : {Vector{0, 0, 1}, Vector{0.1, 0.05, 1}, Vector{0, 0, -1}}) {
            primary.direction = normalize(d);
            const Ray copy = make_ray(origin, d);
            EXPECT_EQ(hit_depths(*s, primary), hit_depths(*s, copy));
        }
    }
}

TEST_F(Sphere_Test, CacheFollowsAMovedSphere) {
    Sphere* s = sphere({0, 0, 5}, 1);
    s->prepare_for_trace({{0, 0, 0}});
    Ray primary;
    trace().primary_ray = &primary;
    primary.direction = {0, 0, 1};
    EXPECT_EQ(hit_depths(*s, primary), (std::vector<double>{4, 6}));
    s->translate({0, 0, 10}, arena);
    EXPECT_EQ(hit_depths(*s, primary), (std::vector<double>{14, 16}));
}

TEST_F(Sphere_Test, EvenScaleScalesCentreAndRadius) {
    Sphere* s = sphere({1, 2, 3}, 1.5);
    s->scale({2, 2, 2}, arena);
    EXPECT_EQ(s->center, (Vector{2, 4, 6}));
    EXPECT_EQ(s->radius, 3.0);
    EXPECT_EQ(s->radius_squared, 9.0);
    EXPECT_EQ(s->inverse_radius, 1.0 / 3.0);
}

TEST_F(Sphere_Test, UnevenScaleEndsTheRun) {
    Sphere* s = sphere({0, 0, 0}, 1);
    testing::internal::CaptureStderr();
    try {
        s->scale({1, 2, 1}, arena);
        ADD_FAILURE() << "no Exit_Request";
    } catch (const Exit_Request& request) {
        EXPECT_EQ(request.status, 1);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error - you cannot scale a sphere unevenly\n");
}

TEST_F(Sphere_Test, TranslateAndRotateMoveOnlyTheCentre) {
    Sphere* s = sphere({1, 0, 0}, 2);
    s->translate({0, 0, 1}, arena);
    EXPECT_EQ(s->center, (Vector{1, 0, 1}));
    s->rotate({0, 0, 90}, arena);  // about the world origin
    // The degree factor 0.01745329252049885 is a little off π/180: cos 90° is about 5e-11.
    EXPECT_NEAR(s->center.x, 0.0, 1e-9);
    EXPECT_NEAR(s->center.y, 1.0, 1e-9);
    EXPECT_EQ(s->center.z, 1.0);
    EXPECT_EQ(s->radius, 2.0);
}

TEST_F(Sphere_Test, TransformationsMoveTheShapeTexture) {
    Sphere* s = sphere({0, 0, 0}, 1);
    s->shape_texture = create_texture(arena);
    s->shape_texture->pattern = marble_pattern;
    Texture* shared = s->shape_texture;
    s->translate({1, 0, 0}, arena);
    s->scale({2, 2, 2}, arena);
    ASSERT_NE(s->shape_texture, shared);  // shared texture copied, not changed
    EXPECT_FALSE(shared->transformation.has_value());
    ASSERT_TRUE(s->shape_texture->transformation.has_value());
    EXPECT_EQ(transform_point({0, 0, 0}, *s->shape_texture->transformation), (Vector{2, 0, 0}));
}

TEST_F(Sphere_Test, CopyIsDeepForTextureAndSharesColour) {
    Sphere* s = sphere({1, 2, 3}, 4);
    Colour colour{1, 0, 0, 0};
    s->shape_colour = &colour;
    s->shape_texture = create_texture(arena);
    s->next_shape = s;
    s->invert();
    Sphere* copy = s->copy(arena);
    EXPECT_EQ(copy->center, s->center);
    EXPECT_EQ(copy->radius, 4.0);
    EXPECT_EQ(copy->inverted, 1);
    EXPECT_EQ(copy->next_shape, nullptr);
    EXPECT_EQ(copy->shape_colour, &colour);
    ASSERT_NE(copy->shape_texture, nullptr);
    EXPECT_NE(copy->shape_texture, s->shape_texture);
    EXPECT_EQ(copy->shape_texture->constant, 0);
    EXPECT_EQ(copy->type, sphere_type);
}

}  // namespace
}  // namespace lumiko
