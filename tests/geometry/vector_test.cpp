// Transformations: points, rotations, composition order, aliasing, forward x inverse = identity
// and the zero scale factor.
#include "geometry/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/math_errors.h"

namespace lumiko {
namespace {

// The degree-to-radian factor of rotations is about 3e-11 larger than pi/180 (kept for
// compatibility), so 90 degrees turns 5e-11 past the axis and 180 degrees 1e-10; 1e-9 allows
// for that and still catches any wrong sign, axis or order.
constexpr double tolerance = 1e-9;

void expect_near(const Vector& actual, const Vector& expected, double tol = tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

TEST(Transformation, TranslationMovesTheOrigin) {
    const auto t = make_translation_transformation({1, 2, 3});
    EXPECT_EQ(transform_point({0, 0, 0}, t), (Vector{1, 2, 3}));
    EXPECT_EQ(inverse_transform_point({1, 2, 3}, t), (Vector{0, 0, 0}));
}

struct Rotation_Case {
    Vector angles;
    Vector point;
    Vector expected;
};

TEST(Transformation, RotationsTurnEachAxisTheRightWay) {
    const Rotation_Case cases[] = {
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
        {{90, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 90, 0}, {1, 0, 0}, {0, 0, -1}},
        // x first, then y: (0,1,0) goes to (0,0,1) about x, then to (1,0,0) about y.
        {{90, 90, 0}, {0, 1, 0}, {1, 0, 0}},
        {{0, 0, 180}, {1, 2, 3}, {-1, -2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "angles " << c.angles.x << ' ' << c.angles.y << ' ' << c.angles.z);
        const auto t = make_rotation_transformation(c.angles);
        expect_near(transform_point(c.point, t), c.expected);
        expect_near(inverse_transform_point(c.expected, t), c.point);
    }
}

TEST(Transformation, ComposedScaleIsAppliedBeforeTheTranslation) {
    auto t = make_scaling_transformation({2, 2, 2});
    compose_transformations(t, make_translation_transformation({1, 0, 0}));
    EXPECT_EQ(transform_point({1, 0, 0}, t), (Vector{3, 0, 0}));
    EXPECT_EQ(inverse_transform_point({3, 0, 0}, t), (Vector{1, 0, 0}));
}

Matrix sample_matrix(double start) {
    Matrix m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m(r, c) = start + 4 * r + c * 0.5;
    return m;
}

void expect_same(const Matrix& a, const Matrix& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(a(r, c), b(r, c)) << r << ',' << c;
}

TEST(Matrix, ProductAndTransposeMayWriteIntoAnOperand) {
    const Matrix a = sample_matrix(1), b = sample_matrix(-3);
    Matrix separate;
    multiply_matrices(separate, a, b);
    EXPECT_EQ(separate(0, 0), 1 * -3 + 1.5 * 1 + 2 * 5 + 2.5 * 9);  // row 0 of a, column 0 of b

    Matrix left = a;
    multiply_matrices(left, left, b);
    expect_same(left, separate);
    Matrix right = b;
    multiply_matrices(right, a, right);
    expect_same(right, separate);

    Matrix t = a;
    transpose_matrix(t, t);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(t(r, c), a(c, r));
}

TEST(Transformation, ForwardTimesInverseIsIdentityOverRandomChains) {
    std::mt19937 random(20240611);  // fixed seed: the same chains every run
    std::uniform_real_distribution<double> magnitude(0.25, 4.0);
    std::uniform_real_distribution<double> angle(-360.0, 360.0);
    std::uniform_real_distribution<double> offset(-50.0, 50.0);
    std::uniform_int_distribution<int> kind(0, 2), chain_length(1, 8), sign(0, 1);
    const auto factor = [&] { return sign(random) ? magnitude(random) : -magnitude(random); };

    for (int chain = 0; chain < 500; ++chain) {
        Transformation t = make_translation_transformation({0, 0, 0});
        const int n = chain_length(random);
        for (int i = 0; i < n; ++i) {
            switch (kind(random)) {
                case 0:
                    compose_transformations(
                        t, make_scaling_transformation({factor(), factor(), factor()}));
                    break;
                case 1:
                    compose_transformations(t, make_rotation_transformation(
                                                   {angle(random), angle(random), angle(random)}));
                    break;
                default:
                    compose_transformations(t,
                                            make_translation_transformation(
                                                {offset(random), offset(random), offset(random)}));
                    break;
            }
        }
        Matrix product;
        multiply_matrices(product, t.forward, t.inverse);
        // Scales of up to 4 in a chain of 8 and translations of 50 put entries near 1e5-1e7;
        // rounding in the sums stays below 1e-9 of that, well under 1e-6.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                ASSERT_NEAR(product(r, c), r == c ? 1.0 : 0.0, 1e-6)
                    << "chain " << chain << " element " << r << ',' << c;
        const Vector p{offset(random), offset(random), offset(random)};
        expect_near(inverse_transform_point(transform_point(p, t), t), p, 1e-6);
    }
}

// A zero factor is accepted: the axis is flattened and the inverse holds an infinity.
TEST(Transformation, ZeroScaleFactorGivesAnInfiniteInverse) {
    const auto t = make_scaling_transformation({0, 2, 1});
    EXPECT_EQ(transform_point({5, 1, 1}, t), (Vector{0, 2, 1}));
    EXPECT_TRUE(std::isinf(t.inverse(0, 0)) && t.inverse(0, 0) > 0);
    EXPECT_EQ(t.inverse(1, 1), 0.5);
    const Vector back = inverse_transform_point({1, 2, 1}, t);
    EXPECT_TRUE(std::isinf(back.x));
    EXPECT_EQ(back.y, 1.0);
    // The flattened axis cannot be recovered: 0 x infinity.
    EXPECT_TRUE(std::isnan(inverse_transform_point({0, 0, 0}, t).x));
}

std::vector<std::string> reported_functions;

int record_math_error(Math_Error_Kind, const char* function_name) {
    reported_functions.emplace_back(function_name);
    return 1;
}

TEST(Transformation, InfiniteRotationAngleIsReportedAsMathError) {
    reported_functions.clear();
    set_math_error_handler(record_math_error);
    make_rotation_transformation({INFINITY, 0, 0});
    set_math_error_handler(nullptr);
    EXPECT_EQ(reported_functions, (std::vector<std::string>{"cos", "sin"}));
}

TEST(Vector, CrossProductIsRightHanded) {
    EXPECT_EQ(cross({1, 0, 0}, {0, 1, 0}), (Vector{0, 0, 1}));
    EXPECT_EQ(cross({0, 1, 0}, {1, 0, 0}), (Vector{0, 0, -1}));
    EXPECT_EQ(length(Vector{3, 4, 12}), 13.0);
}

}  // namespace
}  // namespace lumiko
