// Noise tables and functions: the fixed values that stored scenes depend on, the wave shapes,
// the counters, and coordinates far outside the usual range.
#include "textures/noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "run/trace_state.h"

namespace lumiko {
namespace {

class NoiseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_trace_state();
        initialize_noise();
        // Building the tables counts vector-noise calls; the tests count their own.
        trace().statistics = Statistics{};
    }
};

TEST(RandomGenerator, SequenceFromSeedZero) {
    Random_Generator g;
    g.seed(0);
    const int expected[] = {38, 7719, 21238, 2437, 8855, 11797, 8365, 32285};
    for (int e : expected) EXPECT_EQ(g.draw(), e);
}

TEST(Crc16Table, ChecksumOfTheStandardCheckString) {
    // CRC-16/ARC of "123456789" is 0xBB3D.
    std::uint16_t c = 0;
    for (unsigned char byte : std::string("123456789"))
        c = (c >> 8) ^ crc16_table[(byte ^ c) & 0xFF];
    EXPECT_EQ(c, 0xBB3D);
    EXPECT_EQ(crc16_table[1], 0xC0C1);
    EXPECT_EQ(crc16_table[255], 0x4040);
}

TEST_F(NoiseTest, HashTableIsTheShuffledPermutation) {
    const std::uint16_t first[] = {694, 204, 2139, 1384, 767, 3979, 1171, 371};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(noise_tables.hash_table[i], first[i]) << i;
    auto sorted = noise_tables.hash_table;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < hash_table_size; ++i) ASSERT_EQ(sorted[i], i);
}

TEST_F(NoiseTest, RTableFirstEntries) {
    EXPECT_EQ(noise_tables.RTable[0], -1.0);
    // Given to six decimals.
    const double first[] = {-0.208423, -0.332540, 0.859373, 0.542229};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(noise_tables.RTable[i + 1], first[i], 5e-7) << i;
    for (double r : noise_tables.RTable) {
        EXPECT_GE(r, -1.0);
        EXPECT_LE(r, 1.0);
    }
}

TEST_F(NoiseTest, SineTableUsesTheDecimalStep) {
    EXPECT_EQ(noise_tables.sine_table[0], 0.0);
    EXPECT_EQ(noise_tables.sine_table[1], std::sin(0.00628318530718));
    EXPECT_EQ(noise_tables.sine_table[999], std::sin(999 * 0.00628318530718));
}

TEST_F(NoiseTest, WaveSourcesAreUnitVectorsWithDrawnFrequencies) {
    for (int i = 0; i < wave_source_count; ++i) {
        EXPECT_NEAR(length(noise_tables.wave_sources[i]), 1.0, 1e-15) << i;
        EXPECT_GE(noise_tables.wave_frequencies[i], 0.01);
        EXPECT_LE(noise_tables.wave_frequencies[i], 1.01);
    }
    // The frequencies use draws 4097 to 4106, and tracing continues with draw 4107.
    Random_Generator g;
    g.seed(0);
    for (int n = 0; n < 4096; ++n) g.draw();
    const double k = 3.0518509447574615e-05;
    for (int i = 0; i < wave_source_count; ++i)
        EXPECT_EQ(noise_tables.wave_frequencies[i], g.draw() * k + 0.01) << i;
    EXPECT_EQ(trace().random_draw.draw(), g.draw());
}

TEST_F(NoiseTest, TablesAreTheSameOnEveryInitialisation) {
    const Noise_Tables before = noise_tables;
    initialize_noise();
    EXPECT_EQ(noise_tables.hash_table, before.hash_table);
    EXPECT_EQ(noise_tables.RTable, before.RTable);
    EXPECT_EQ(noise_tables.wave_frequencies, before.wave_frequencies);
}

// The example values are given to eight decimals.
constexpr double eight_decimals = 5e-9;

TEST_F(NoiseTest, NoiseExampleValues) {
    EXPECT_NEAR(Noise(0, 0, 0), 0.50711833, eight_decimals);
    EXPECT_NEAR(Noise(0.5, 0.5, 0.5), 0.62711147, eight_decimals);
    EXPECT_NEAR(Noise(1.25, -2.5, 3.75), 0.80736120, eight_decimals);
    EXPECT_EQ(trace().statistics.noise_calls, 3);
    EXPECT_EQ(trace().statistics.dnoise_calls, 0);
}

TEST_F(NoiseTest, DNoiseExampleValue) {
    Vector d;
    DNoise(d, 0, 0, 0);
    EXPECT_NEAR(d.x, 0.00711833, eight_decimals);
    EXPECT_NEAR(d.y, -0.00983444, eight_decimals);
    EXPECT_NEAR(d.z, 0.26087587, eight_decimals);
    EXPECT_EQ(trace().statistics.dnoise_calls, 1);
    EXPECT_EQ(trace().statistics.noise_calls, 0);
}

TEST_F(NoiseTest, TurbulenceExampleValueAndOctaves) {
    EXPECT_NEAR(Turbulence(0.5, 0.5, 0.5), 1.05955596, eight_decimals);
    EXPECT_EQ(trace().statistics.noise_calls, 4);
    Vector d;
    DTurbulence(d, 0.5, 0.5, 0.5);
    EXPECT_EQ(trace().statistics.dnoise_calls, 7);
}

TEST_F(NoiseTest, LatticePointTakesItsOwnCornerOnly) {
    // At whole coordinates all weight falls on the lower corner, so the values are half the
    // first RTable entries of that corner; Noise and the x of DNoise share the same entry.
    for (const Vector p : {Vector{0, 0, 0}, Vector{3, -7, 12}, Vector{-20000, 5, 1}}) {
        Vector d;
        DNoise(d, p.x, p.y, p.z);
        EXPECT_DOUBLE_EQ(Noise(p.x, p.y, p.z), d.x + 0.5);
    }
}

TEST_F(NoiseTest, TurbulenceStaysWithinItsOctaveSum) {
    double largest = 0.0;
    for (int i = 0; i < 2000; ++i) {
        const double t = Turbulence(i * 0.37, i * -0.11, i * 0.73);
        EXPECT_GE(t, 0.0);
        largest = std::max(largest, t);
    }
    EXPECT_LE(largest, 1.875);
}

TEST_F(NoiseTest, FarCoordinatesStayFiniteAndRepeatable) {
    // Below -10000 the cell truncates toward zero; far beyond any integer the cell is fixed.
    for (const double c : {-10000.5, -123456.75, 1e17, -1e17, 1e300, -1e300}) {
        const double n = Noise(c, 0.25, c);
        EXPECT_TRUE(std::isfinite(n)) << c;
        EXPECT_EQ(n, Noise(c, 0.25, c)) << c;
        Vector d;
        DNoise(d, c, 0.25, c);
        EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) << c;
    }
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Noise(inf, -inf, nan);  // must not read outside the tables
    EXPECT_TRUE(std::isfinite(cycloidal(inf)));
    EXPECT_TRUE(std::isfinite(cycloidal(nan)));
}

struct Wave_Case {
    double v;
    double cycloidal;
    double triangle;
};

TEST_F(NoiseTest, WaveShapes) {
    // cycloidal reads the table entry below the position; the tolerance covers the rounding of
    // the decimal step (sin of 250 steps is 1 - 1e-26).
    const Wave_Case cases[] = {
        {0.0, 0.0, 0.0},    {0.25, 1.0, 0.5},  {0.5, 0.0, 1.0},
        {-0.25, -1.0, 0.5}, {1.0, 0.0, 0.0},   {-1.0, 0.0, 0.0},
        {0.75, -1.0, 0.5},  {-0.75, 1.0, 0.5}, {2.125, 0.70710678, 0.25},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(cycloidal(c.v), c.cycloidal, 1e-8) << c.v;
        EXPECT_NEAR(triangle_wave(c.v), c.triangle, 1e-15) << c.v;
    }
    EXPECT_EQ(cycloidal(0.25), noise_tables.sine_table[250]);
    EXPECT_EQ(cycloidal(-0.25), -noise_tables.sine_table[250]);
    // No interpolation: just below an entry reads the one before it.
    EXPECT_EQ(cycloidal(0.0999), noise_tables.sine_table[99]);
}

}  // namespace
}  // namespace lumiko
