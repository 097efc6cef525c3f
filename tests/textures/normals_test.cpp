// Normal perturbations: what is left unchanged and what is normalised, a point on a wave source,
// the texture transformation and the debug lines.
#include "textures/normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "run/options.h"
#include "textures/noise.h"

namespace lumiko {
namespace {

const std::int16_t procedural_patterns[] = {waves_pattern, ripples_pattern, wrinkles_pattern,
                                            bumps_pattern, dents_pattern};

class NormalTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initialize_noise();
        reset_option_values();
    }
    void TearDown() override { reset_option_values(); }
};

Vector perturbed(const Texture& t, const Vector& point, const Vector& normal) {
    Vector n = normal;
    perturb_normal(n, t, point, n);  // the shading passes the same vector both ways
    return n;
}

TEST_F(NormalTest, NoPatternOrBumpyLeavesTheNormalUnnormalised) {
    const Vector long_normal{0, 2, 0};
    for (std::int16_t pattern :
         {no_normal_pattern, bumpy1_pattern, bumpy2_pattern, bumpy3_pattern}) {
        Texture t;
        t.normal_pattern = pattern;
        t.bump_amount = 1.0;
        EXPECT_EQ(perturbed(t, {0.3, 0.4, 0.5}, long_normal), long_normal) << pattern;
    }
    // Into a separate output vector as well.
    Texture t;
    Vector out{9, 9, 9};
    perturb_normal(out, t, {0.3, 0.4, 0.5}, long_normal);
    EXPECT_EQ(out, long_normal);
}

TEST_F(NormalTest, ZeroAmount) {
    const Vector long_normal{0, 2, 0};
    struct Case {
        std::int16_t pattern;
        Vector expected;
    };
    // The noise patterns return at once; the wave patterns still normalise.
    const Case cases[] = {{bumps_pattern, long_normal},
                          {dents_pattern, long_normal},
                          {wrinkles_pattern, long_normal},
                          {ripples_pattern, {0, 1, 0}},
                          {waves_pattern, {0, 1, 0}}};
    for (const auto& c : cases) {
        Texture t;
        t.normal_pattern = c.pattern;
        EXPECT_EQ(perturbed(t, {0.3, 0.4, 0.5}, long_normal), c.expected) << c.pattern;
    }
}

TEST_F(NormalTest, PerturbedNormalsAreUnitAndBent) {
    const Vector up{0, 1, 0};
    for (std::int16_t pattern : procedural_patterns) {
        Texture t;
        t.normal_pattern = pattern;
        t.bump_amount = 0.6;
        for (const Vector p : {Vector{0.3, 0.4, 0.5}, Vector{-12.7, 3.1, 40.2}}) {
            const Vector n = perturbed(t, p, up);
            EXPECT_NEAR(length(n), 1.0, 1e-14) << pattern;
            EXPECT_GT(length(n - up), 1e-6) << pattern;
        }
    }
}

TEST_F(NormalTest, PointOnAWaveSourceDividesByNothing) {
    for (std::int16_t pattern : {ripples_pattern, waves_pattern}) {
        Texture t;
        t.normal_pattern = pattern;
        t.bump_amount = 1.0;
        for (const Vector& source : noise_tables.wave_sources) {
            const Vector n = perturbed(t, source, {0, 0, 1});
            EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z)) << pattern;
            EXPECT_NEAR(length(n), 1.0, 1e-14) << pattern;
        }
    }
}

TEST_F(NormalTest, PerturbationThatCancelsTheNormalKeepsIt) {
    Texture t;
    t.normal_pattern = bumps_pattern;
    t.bump_amount = 1.0;
    const Vector p{0.3, 0.4, 0.5};
    Vector d;
    DNoise(d, p.x, p.y, p.z);
    const Vector normal = -d;  // normal + 1 x DNoise is exactly zero
    EXPECT_EQ(perturbed(t, p, normal), normal);
}

// Dents scale the vector noise by amount x n^3, the cube formed first: the other grouping,
// ((amount x n) x n) x n, rounds differently and bends the normal by a last bit at some points.
TEST_F(NormalTest, DentsScaleByTheAmountTimesTheCube) {
    Texture t;
    t.normal_pattern = dents_pattern;
    t.bump_amount = 0.7;
    const Vector up{0, 1, 0};
    for (int i = 0; i < 200; ++i) {
        const Vector p{i * 0.173, i * -0.291, i * 0.057 + 0.5};
        const double n = Noise(p.x, p.y, p.z);
        Vector d;
        DNoise(d, p.x, p.y, p.z);
        const double s = t.bump_amount * (n * n * n);
        Vector expected{up.x + s * d.x, up.y + s * d.y, up.z + s * d.z};
        expected = expected / length(expected);
        // Exact: the same operations in the same order give the same bits.
        EXPECT_EQ(perturbed(t, p, up), expected) << "point " << i;
    }
}

// WAVES adds, for each wave source, its distance vector times amount / (f x length) x 0.1 x
// cycloidal(length x frequency x f + phase), f the source's own frequency; WRINKLES adds amount
// times the sum over ten octaves of |DNoise(2^k p)| / 2^k. Both then normalise. Exact: the same
// operations in the same order give the same bits.
TEST_F(NormalTest, WavesAndWrinklesAddTheirSumsToTheNormal) {
    const Vector up{0, 1, 0};
    auto waves_expected = [&](const Texture& t, const Vector& p) {
        Vector n = up;
        for (int i = 0; i < wave_source_count; ++i) {
            const double f = noise_tables.wave_frequencies[i];
            const Vector& source = noise_tables.wave_sources[i];
            const Vector d{p.x - source.x, p.y - source.y, p.z - source.z};
            double q = dot(d, d);
            if (q == 0.0) q = 1.0;
            const double len = std::sqrt(q);
            const double c = cycloidal(len * t.frequency * f + t.phase);
            n += d * (t.bump_amount / (f * len) * 0.1 * c);
        }
        return n / length(n);
    };
    auto wrinkles_expected = [&](const Texture& t, const Vector& p) {
        Vector sum;
        double scale = 1.0;
        for (int octave = 0; octave < 10; ++octave, scale *= 2.0) {
            Vector d;
            DNoise(d, scale * p.x, scale * p.y, scale * p.z);
            sum.x += std::fabs(d.x / scale);
            sum.y += std::fabs(d.y / scale);
            sum.z += std::fabs(d.z / scale);
        }
        const Vector n = up + t.bump_amount * sum;
        return n / length(n);
    };
    Texture waves;
    waves.normal_pattern = waves_pattern;
    waves.bump_amount = 0.7;
    waves.frequency = 2.0;
    waves.phase = 0.3;
    Texture wrinkles;
    wrinkles.normal_pattern = wrinkles_pattern;
    wrinkles.bump_amount = 0.7;
    for (int i = 0; i < 50; ++i) {
        const Vector p{i * 0.173, i * -0.291, i * 0.057 + 0.5};
        EXPECT_EQ(perturbed(waves, p, up), waves_expected(waves, p)) << "waves, point " << i;
        EXPECT_EQ(perturbed(wrinkles, p, up), wrinkles_expected(wrinkles, p))
            << "wrinkles, point " << i;
    }
}

TEST_F(NormalTest, PatternMovesWithTheTextureTransformation) {
    const Vector shift{1.5, -2.0, 0.25};
    for (std::int16_t pattern : procedural_patterns) {
        Texture t;
        t.normal_pattern = pattern;
        t.bump_amount = 0.8;
        t.frequency = 3.0;
        t.phase = 0.2;
        Texture moved = t;
        moved.transformation = make_translation_transformation(shift);
        const Vector p{0.7, 0.1, -0.9};
        const Vector expected = perturbed(t, p - shift, {0, 0, 1});
        const Vector actual = perturbed(moved, p, {0, 0, 1});
        // The translation adds and subtracts the shift, which may round the last bit.
        EXPECT_NEAR(actual.x, expected.x, 1e-12) << pattern;
        EXPECT_NEAR(actual.y, expected.y, 1e-12) << pattern;
        EXPECT_NEAR(actual.z, expected.z, 1e-12) << pattern;
    }
}

TEST_F(NormalTest, DebugLines) {
    options.option_flags |= debug;
    Texture t;
    t.bump_amount = 1.0;

    t.normal_pattern = ripples_pattern;
    testing::internal::CaptureStdout();
    perturbed(t, {1, 2, 3}, {0, 0, 1});
    const std::string ripples = testing::internal::GetCapturedStdout();
    EXPECT_EQ(ripples.rfind("ripples 1 2 3 index ", 0), 0u) << ripples;
    int lines = 0;
    for (std::size_t at = 0; (at = ripples.find(" index ", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 10);

    struct Case {
        std::int16_t pattern;
        const char* text;
    };
    const Case cases[] = {{waves_pattern, "waves 1 2 3\n"},
                          {bumps_pattern, "bumps 1 2 3\n"},
                          {wrinkles_pattern, "wrinkles 1 2 3\n"}};
    for (const auto& c : cases) {
        t.normal_pattern = c.pattern;
        testing::internal::CaptureStdout();
        perturbed(t, {1, 2, 3}, {0, 0, 1});
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.text);
    }

    // At a lattice point Noise is 0.5 R[k] + 0.5 of one corner; the line shows amount x n^3.
    t.normal_pattern = dents_pattern;
    const double n = Noise(1, 2, 3);
    char expected[80];
    std::snprintf(expected, sizeof expected, "dents 1 2 3 noise %g\n", n * n * n);
    testing::internal::CaptureStdout();
    perturbed(t, {1, 2, 3}, {0, 0, 1});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
}

}  // namespace
}  // namespace lumiko
