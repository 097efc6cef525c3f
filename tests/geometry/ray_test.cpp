// The quadric product terms of a ray.
#include "geometry/ray.h"

#include <gtest/gtest.h>

namespace lumiko {
namespace {

// Every input is a distinct prime, so each product is distinct, and a swapped factor or component
// would show.
TEST(Ray, QuadricTermsArePairwiseProducts) {
    Ray ray;
    ray.initial = {2, 3, 5};
    ray.direction = {7, 11, 13};
    make_ray_quadric_terms(ray);
    EXPECT_EQ(ray.quadric_terms_valid, 1);
    EXPECT_EQ(ray.quadric.terms.initial_2, (Vector{4, 9, 25}));
    EXPECT_EQ(ray.quadric.terms.direction_2, (Vector{49, 121, 169}));
    EXPECT_EQ(ray.quadric.terms.initial_x_direction, (Vector{14, 33, 65}));
    EXPECT_EQ(ray.quadric.terms.initial_xy, (Vector{6, 10, 15}));
    EXPECT_EQ(ray.quadric.terms.direction_xy, (Vector{77, 91, 143}));
    // The x component is iy·dx + ix·dy = 3·7 + 2·11 = 43; y pairs z with x and z pairs z with y,
    // matching initial_xy's order xy, xz, yz.
    EXPECT_EQ(ray.quadric.terms.mixed_xy, (Vector{3 * 7 + 2 * 11, 5 * 7 + 2 * 13, 5 * 11 + 3 * 13}));
}

TEST(Ray, NewRayStartsOutsideEveryRefractingSurface) {
    const Ray ray{};
    // A default-constructed ray has containing_index −1 and no valid quadric terms until
    // make_ray_quadric_terms runs.
    EXPECT_EQ(ray.containing_index, -1);
    EXPECT_EQ(ray.quadric_terms_valid, 0);
}

}  // namespace
}  // namespace lumiko
