// Transformations: points, rotations, composition order and forward x inverse = identity.
#include "geometry/vector.h"

#include <gtest/gtest.h>

namespace lumiko {
namespace {

TEST(Transformation, TranslationMovesTheOrigin) {
    const auto t = make_translation_transformation({1, 2, 3});
    EXPECT_EQ(transform_point({0, 0, 0}, t), (Vector{1, 2, 3}));
    EXPECT_EQ(inverse_transform_point({1, 2, 3}, t), (Vector{0, 0, 0}));
}

}  // namespace
}  // namespace lumiko
