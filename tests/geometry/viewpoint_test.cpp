// The view point: translation, rotation, scaling and copy, and what each leaves alone.
#include "geometry/viewpoint.h"

#include <gtest/gtest.h>

namespace lumiko {
namespace {

// The degree-to-radian factor of rotations is about 3e-11 larger than pi/180 (kept for
// compatibility), so 90 degrees turns 5e-11 past the axis and 180 degrees 1e-10; 1e-9 allows
// for that and still catches any wrong sign, axis or order.
constexpr double tolerance = 1e-9;

void expect_near(const Vector& actual, const Vector& expected) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Viewpoint, TranslationMovesOnlyTheLocation) {
    Viewpoint v;
    v.translate({1, 2, 3});
    v.translate({1, 0, 0});
    EXPECT_EQ(v.location, (Vector{2, 2, 3}));
    EXPECT_EQ(v.direction, (Vector{0, 0, 1}));
    EXPECT_EQ(v.up, (Vector{0, 1, 0}));
    EXPECT_EQ(v.right, (Vector{1, 0, 0}));
}

TEST(Viewpoint, RotationAboutYTurnsDirectionAndRightButNotSky) {
    Viewpoint v;
    v.location = {0, 0, -5};
    v.sky = {0, 0, 1};
    v.rotate({0, 90, 0});
    expect_near(v.direction, {1, 0, 0});
    expect_near(v.right, {0, 0, -1});
    expect_near(v.up, {0, 1, 0});
    expect_near(v.location, {-5, 0, 0});
    EXPECT_EQ(v.sky, (Vector{0, 0, 1}));
}

TEST(Viewpoint, ScalingCarriesTheFourVectorsButNotSky) {
    Viewpoint v;
    v.location = {1, 1, 1};
    v.sky = {1, 1, 0};
    v.scale({2, 1, 1});
    EXPECT_EQ(v.location, (Vector{2, 1, 1}));
    EXPECT_EQ(v.direction, (Vector{0, 0, 1}));
    EXPECT_EQ(v.up, (Vector{0, 1, 0}));
    EXPECT_EQ(v.right, (Vector{2, 0, 0}));  // the picture plane is twice as wide
    EXPECT_EQ(v.sky, (Vector{1, 1, 0}));
}

TEST(Viewpoint, CopyKeepsEverythingButTheSky) {
    Viewpoint v;
    v.location = {1, 2, 3};
    v.direction = {0, 0, 2};
    v.up = {0, 3, 0};
    v.right = {4, 0, 0};
    v.sky = {0, 0, 1};
    const Viewpoint c = v.copy();
    EXPECT_EQ(c.location, v.location);
    EXPECT_EQ(c.direction, v.direction);
    EXPECT_EQ(c.up, v.up);
    EXPECT_EQ(c.right, v.right);
    EXPECT_EQ(c.sky, (Vector{0, 1, 0}));
}

}  // namespace
}  // namespace lumiko
