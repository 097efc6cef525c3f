// Colour patterns and colour maps: checker cells around negative whole numbers, colour-map
// clamps, gaps and single-value entries, gradient symmetry, far points, default colours and the
// debug lines.
#include "textures/patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "run/options.h"
#include "run/trace_state.h"
#include "textures/colour_map.h"
#include "textures/noise.h"

namespace lumiko {
namespace {

// Sums of a few products of numbers in 0 ... 1.
constexpr double tolerance = 1e-12;

// Compares all four components within the shared tolerance and tags each failure with `where`, so
// a loop over cases reports which case broke.
void expect_colour(const Colour& actual, const Colour& expected, const std::string& where) {
    EXPECT_NEAR(actual.red, expected.red, tolerance) << where;
    EXPECT_NEAR(actual.green, expected.green, tolerance) << where;
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << where;
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance) << where;
}

// Starts from a default Colour, so patterns that leave the colour alone or add to it give results
// measured against Colour{}.
Colour evaluate(const Texture& texture, const Vector& point) {
    Colour c;
    colour_at(c, texture, point);
    return c;
}

// Fields go in the order start value, end value, colour at the start, colour at the end.
Colour_Map_Entry entry(double start, double end, Colour from, Colour to) {
    return {start, end, from, to};
}

// SetUp fills the noise tables and clears options and trace state before each test; TearDown
// clears options again because DebugLines turns on the debug flag, which would otherwise reach
// later tests.
class PatternTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initialize_noise();
        reset_option_values();
        reset_trace_state();
    }
    void TearDown() override { reset_option_values(); }

    // `b` has a non-zero alpha so that the cases also check that alpha is carried through and
    // blended.
    Colour a{1.0, 0.0, 0.0, 0.0};
    Colour b{0.0, 0.0, 1.0, 0.5};
};

TEST_F(PatternTest, CheckerCellsAroundNegativeWholeNumbers) {
    Texture t;
    t.pattern = checker_pattern;
    t.colour1 = &a;
    t.colour2 = &b;
    struct Case {
        Vector point;
        const Colour* expected;
    };
    // The colour follows the parity of the three cell numbers' sum: an even sum gives colour2
    // (`b`), an odd sum gives colour1 (`a`). For example, (-1.0, -1.0, 3.0) is in cells -2, -2, 3,
    // whose sum is -1, so it gets `a`.
    const Case cases[] = {
        {{0.5, 0.5, 0.5}, &b},    // cells 0 0 0
        {{1.5, 0.5, 0.5}, &a},    // 1 0 0
        {{-0.5, 0.5, 0.5}, &a},   // -1 0 0
        {{-1.0, 0.5, 0.5}, &b},   // -2 0 0: a negative whole number belongs to the cell below
        {{-2.0, 0.5, 0.5}, &a},   // -3 0 0
        {{-1.0, -1.0, 3.0}, &a},  // -2 -2 3
        {{1.0, 0.0, 0.0}, &a},    // 1 0 0: positive whole numbers start their cell
    };
    for (const auto& c : cases) {
        // Any 0.3 left in the output would show that the checker added to the colour instead of
        // setting it.
        Colour out{0.3, 0.3, 0.3, 0.3};  // assigned, not added
        colour_at(out, t, c.point);
        expect_colour(out, *c.expected,
                      std::to_string(c.point.x) + "," + std::to_string(c.point.y) + "," +
                          std::to_string(c.point.z));
    }
}

TEST_F(PatternTest, CheckerWithoutSecondColourLeavesTheCellAsItIs) {
    Texture t;
    t.pattern = checker_pattern;
    t.colour1 = &a;
    // With no colour2, an even cell leaves the Colour{} that evaluate started from.
    expect_colour(evaluate(t, {0.5, 0.5, 0.5}), Colour{}, "even cell");
    expect_colour(evaluate(t, {1.5, 0.5, 0.5}), a, "odd cell");
}

TEST_F(PatternTest, CheckerTextureTilesApplyTheirOwnTransformation) {
    Texture red;
    red.pattern = colour_pattern;
    red.colour1 = &a;
    // The second tile is itself a checker, shifted by half a cell along x.
    Texture shifted;
    shifted.pattern = checker_pattern;
    shifted.colour1 = &a;
    shifted.colour2 = &b;
    shifted.transformation = make_translation_transformation({0.5, 0, 0});
    Texture t;
    t.pattern = checker_texture_pattern;
    t.tile1 = &red;
    t.tile2 = &shifted;
    // Scaled by 2, so the layer's cells are two units wide.
    t.transformation = make_scaling_transformation({2, 2, 2});

    // The layer's scaling by 2 turns (3, 1, 1) into (1.5, 0.5, 0.5): cells 1, 0, 0, an odd sum, so
    // the first tile applies.
    expect_colour(evaluate(t, {3.0, 1.0, 1.0}), a, "odd cell: first tile");
    // Even cell 0 at x = 0.25 in the layer; the tile sees x = -0.25, its odd cell -1.
    expect_colour(evaluate(t, {0.5, 0.5, 0.5}), a, "even cell, odd tile cell");
    // Even cell 0 at x = 0.75 in the layer; the tile sees x = 0.25, its even cell 0.
    expect_colour(evaluate(t, {1.5, 0.5, 0.5}), b, "even cell, even tile cell");
}

// The lookup clamps the value to 0 to 1, takes the first entry whose range holds it, and blends
// linearly from that entry's start colour to its end colour. For 0.75 in the second entry the
// fraction is (0.75 - 0.5) / 0.5 = 0.5, giving half of green plus half of blue: (0, 0.5, 0.5,
// 0.4).
TEST_F(PatternTest, ColourMapLookupClampsAndBlends) {
    const Colour black{0, 0, 0, 0}, red{1, 0, 0, 0}, green{0, 1, 0, 0.2}, blue{0, 0, 1, 0.6};
    Colour_Map map;
    map.count = 2;
    map.entries[0] = entry(0.0, 0.5, black, red);
    map.entries[1] = entry(0.5, 1.0, green, blue);
    struct Case {
        double value;
        Colour expected;
    };
    const Case cases[] = {
        {1.7, blue},                 // clamped to 1
        {-3.0, black},               // clamped to 0
        {0.5, red},                  // the first entry that holds the value wins
        {0.25, {0.5, 0, 0, 0}},      // half-way along the first entry
        {0.75, {0, 0.5, 0.5, 0.4}},  // alpha blends too
    };
    for (const auto& c : cases) {
        Colour out;
        colour_map_lookup(out, map, c.value);
        expect_colour(out, c.expected, std::to_string(c.value));
    }
}

// A value that no entry covers after clamping prints the clamped value and overwrites the output
// with transparent black.
TEST_F(PatternTest, ColourMapGapGivesTransparentBlackAndAMessage) {
    Colour_Map map;
    map.count = 1;
    map.entries[0] = entry(0.2, 0.6, a, b);
    struct Case {
        double value;
        const char* message;
    };
    const Case cases[] = {
        {0.1, "No colour for value: 0.1\n"},
        {1.7, "No colour for value: 1\n"},  // the clamped value is reported
    };
    for (const auto& c : cases) {
        Colour out{0.3, 0.3, 0.3, 0.3};
        testing::internal::CaptureStdout();
        colour_map_lookup(out, map, c.value);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
        expect_colour(out, Colour{}, std::to_string(c.value));
    }
}

// A zero-width entry holding the value gives its start colour without dividing by its width; the
// second entry would give `b`, so `a` also shows that the earlier entry wins.
TEST_F(PatternTest, SingleValueColourMapEntryGivesItsStartColour) {
    Colour_Map map;
    map.count = 2;
    map.entries[0] = entry(0.3, 0.3, a, b);
    map.entries[1] = entry(0.0, 1.0, b, b);
    Colour out;
    colour_map_lookup(out, map, 0.3);
    expect_colour(out, a, "0.3");
}

// The value is the fractional part of the coordinate's absolute value along each axis with a
// non-zero gradient component. For example, y = -5.25 gives 0.25 on a map that runs from black to
// white.
TEST_F(PatternTest, GradientIsMirroredAboutZeroAndRepeats) {
    Colour_Map map;
    map.count = 1;
    map.entries[0] = entry(0.0, 1.0, {0, 0, 0, 0}, {1, 1, 1, 0});
    Texture t;
    t.pattern = gradient_pattern;
    t.colour_map = &map;
    t.gradient = {0, -3, 0};  // only which axes are non-zero matters
    const Colour quarter{0.25, 0.25, 0.25, 0};
    for (double y : {0.25, -0.25, 1.25, -5.25})
        expect_colour(evaluate(t, {0.7, y, -0.4}), quarter, std::to_string(y));

    // Two axes add their fractions, and a sum above 1 wraps.
    t.gradient = {2, 0, -1};
    // The fraction of |x| = 0.75 plus the fraction of |z| = 0.5 is 1.25, which wraps to 0.25; y is
    // left out because its gradient component is zero.
    expect_colour(evaluate(t, {-0.75, 9.9, 0.5}), quarter, "x and z");

    // With no colour map the result is the Colour{} that evaluate started from.
    t.colour_map = nullptr;
    expect_colour(evaluate(t, {0.3, 0.3, 0.3}), Colour{}, "no map");
}

// Only x and z pick the cell. For (0.5, y, 1.5) the cells are 0 and 1, an odd sum, giving white;
// for x = -1.0 the cell is -2, so the sum is even.
TEST_F(PatternTest, Painted2WithoutMapIsWhiteAndGreenIndependentOfY) {
    Texture t;
    t.pattern = painted2_pattern;
    const Colour white{1, 1, 1, 0}, green{0, 1, 0, 0};
    for (double y : {0.0, -7.3, 100.5}) {
        expect_colour(evaluate(t, {0.5, y, 1.5}), white, "odd, y=" + std::to_string(y));
        expect_colour(evaluate(t, {0.5, y, 0.5}), green, "even, y=" + std::to_string(y));
        expect_colour(evaluate(t, {-1.0, y, 0.5}), green, "cell -2, y=" + std::to_string(y));
    }
}

// A default texture has pattern 0, which overwrites the 0.3 start.
TEST_F(PatternTest, PlainPatterns) {
    Texture none;
    Colour out{0.3, 0.3, 0.3, 0.3};
    colour_at(out, none, {1, 2, 3});
    expect_colour(out, Colour{}, "pattern 0 assigns transparent black");

    Texture plain;
    plain.pattern = colour_pattern;
    plain.colour1 = &b;
    out = {0.25, 0.25, 0.25, 0.25};
    // The colour pattern adds colour1 to each component: 0.25 + (0, 0, 1, 0.5) = (0.25, 0.25,
    // 1.25, 0.75).
    colour_at(out, plain, {1, 2, 3});
    expect_colour(out, {0.25, 0.25, 1.25, 0.75}, "pattern 1 adds all four components");
}

// Patterns whose value does not depend on the noise at these points.
TEST_F(PatternTest, DefaultColoursAtKnownValues) {
    struct Case {
        const char* name;
        std::int16_t pattern;
        Vector point;
        Colour expected;
    };
    const double half_pi = std::numbers::pi / 2;
    const Case cases[] = {
        {"marble v=0", marble_pattern, {0, 0.3, 0.7}, {0.9, 0.8, 0.8, 0}},
        {"marble v=0.5", marble_pattern, {0.25, 0.3, 0.7}, {0.9, 0.4, 0.4, 0}},
        {"marble v=1 is black", marble_pattern, {0.5, 0.3, 0.7}, {0, 0, 0, 0}},
        {"wood v=0.5", wood_pattern, {0.25, 0, 3}, {0.4, 0.133, 0.066, 0}},
        {"wood v=0.7", wood_pattern, {0, 0.35, 3}, {0.666, 0.312, 0.2, 0}},
        {"onion", onion_pattern, {0, 0, 1.25}, {0.25, 0.25, 0.25, 0}},
        {"leopard", leopard_pattern, {half_pi, half_pi, half_pi}, {1, 1, 1, 0}},
    };
    // A fresh texture has no colour map and no turbulence, so each pattern falls back to its
    // built-in colours.
    for (const auto& c : cases) {
        Texture t;
        t.pattern = c.pattern;
        expect_colour(evaluate(t, c.point), c.expected, c.name);
    }
}

// BOZO without a colour map: white below noise 0.4, green below 0.6, blue below 0.8, red above.
// Points along a line cross every band; each colour must come with its band.
TEST_F(PatternTest, BozoDefaultColoursFollowTheNoiseBands) {
    // Each point's expected band comes from calling Noise directly with the same thresholds;
    // `seen` makes sure the 400 points reach all four bands, so that every band's colour is
    // checked at least once.
    Texture t;
    t.pattern = bozo_pattern;
    const Colour bands[] = {{1, 1, 1, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}};
    bool seen[4] = {};
    for (int i = 0; i < 400; ++i) {
        const Vector p{i * 0.137, 0.5 + i * 0.071, 2.0 - i * 0.053};
        const double v = Noise(p.x, p.y, p.z);
        const int band = v < 0.4 ? 0 : v < 0.6 ? 1 : v < 0.8 ? 2 : 3;
        seen[band] = true;
        expect_colour(evaluate(t, p), bands[band], "noise " + std::to_string(v));
    }
    for (int band = 0; band < 4; ++band) EXPECT_TRUE(seen[band]) << "band " << band;
}

// PAINTED2 with a colour map takes its two colours from the map at 0.1 (odd cells) and 0.9.
TEST_F(PatternTest, Painted2WithAMapLooksUpItsColoursAtOneTenthAndNineTenths) {
    Colour_Map map;
    map.count = 1;
    map.entries[0] = entry(0.0, 1.0, {0, 0, 0, 0}, {1, 0.5, 0, 1});
    Texture t;
    t.pattern = painted2_pattern;
    t.colour_map = &map;
    // The map blends from transparent black to (1, 0.5, 0, 1), so the lookup at 0.1 gives a tenth
    // of that colour and the lookup at 0.9 gives nine tenths.
    expect_colour(evaluate(t, {0.5, 3.2, 1.5}), {0.1, 0.05, 0, 0.1}, "odd cell");
    expect_colour(evaluate(t, {0.5, 3.2, 0.5}), {0.9, 0.45, 0, 0.9}, "even cell");
}

// These twelve patterns are shared by the far-point test and the test that checks no debug output
// appears.
const std::int16_t all_patterns[] = {
    bozo_pattern,     marble_pattern,   wood_pattern,    checker_pattern,
    spotted_pattern,  agate_pattern,    granite_pattern, gradient_pattern,
    painted1_pattern, painted2_pattern, onion_pattern,   leopard_pattern,
};

// The one entry has the same colour at both ends over 0 to 1, so any value after clamping gives
// `mapped`. The gradient and turbulence are set so that every pattern that reads them has inputs.
TEST_F(PatternTest, ValuePatternsUseTheColourMap) {
    const Colour mapped{0.2, 0.4, 0.6, 0.8};
    Colour_Map map;
    map.count = 1;
    map.entries[0] = entry(0.0, 1.0, mapped, mapped);
    for (std::int16_t pattern :
         {bozo_pattern, marble_pattern, wood_pattern, spotted_pattern, agate_pattern,
          granite_pattern, gradient_pattern, onion_pattern, leopard_pattern}) {
        Texture t;
        t.pattern = pattern;
        t.colour_map = &map;
        t.gradient = {1, 1, 1};
        t.turbulence = 0.5;
        expect_colour(evaluate(t, {0.3, -1.7, 2.2}), mapped, std::to_string(pattern));
    }
}

TEST_F(PatternTest, FarPointsTakeTheOriginIgnoringTheTransformation) {
    Texture tile;
    tile.pattern = colour_pattern;
    tile.colour1 = &a;
    for (std::int16_t pattern : all_patterns) {
        Texture t;
        t.pattern = pattern;
        t.colour1 = &a;
        t.colour2 = &b;
        t.gradient = {1, 0, 0};
        t.turbulence = 0.3;
        Texture moved = t;
        moved.transformation = make_translation_transformation({0.37, 0.41, 0.43});
        // The reference is the untransformed texture at the origin; the moved copy at a far point
        // must match it, which shows the translation is skipped there.
        const Colour at_origin = evaluate(t, {0, 0, 0});
        for (const Vector far :
             {Vector{2e17, 0.5, 0.5}, Vector{0.5, -2e17, 0.5}, Vector{0.5, 0.5, 1.5e300}}) {
            expect_colour(evaluate(moved, far), at_origin, std::to_string(pattern));
        }
    }
}

// Each line must match exactly, spacing included, because the expected strings reproduce the
// format of each pattern's debug output.
TEST_F(PatternTest, DebugLines) {
    options.option_flags |= debug;
    Texture t;
    t.pattern = wood_pattern;
    testing::internal::CaptureStdout();
    evaluate(t, {0.25, 0, 3});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "wood 0.25 0 3noise 0.5\n");

    t.pattern = marble_pattern;
    testing::internal::CaptureStdout();
    evaluate(t, {0.25, 0.5, 2});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "marble 0.25 0.5 2 noise 0.5 \n");

    // The point before the displacement, then the value after it.
    t.pattern = onion_pattern;
    // Turbulence moves the point, so the noise value can change and only the printed point before
    // the move is checked.
    t.turbulence = 0.5;
    testing::internal::CaptureStdout();
    evaluate(t, {0, 0, 1.25});
    const std::string onion = testing::internal::GetCapturedStdout();
    EXPECT_EQ(onion.rfind("onion 0 0 1.25 noise ", 0), 0u) << onion;

    t.pattern = gradient_pattern;
    t.turbulence = 0;
    t.gradient = {0, 1, 0};
    Colour_Map map;
    map.count = 1;
    map.entries[0] = entry(0.0, 1.0, a, a);
    t.colour_map = &map;
    testing::internal::CaptureStdout();
    evaluate(t, {-1.5, -2.25, 3});
    // The gradient line prints y as its absolute value, 2.25, and the value is that number's
    // fraction, 0.25.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "gradient -1.5 2.25 3 value 0.25\n");
}

// Without the debug option no pattern may write anything, and none of these textures has a colour
// map that could print a gap message.
TEST_F(PatternTest, NoDebugLinesWithoutTheOption) {
    testing::internal::CaptureStdout();
    for (std::int16_t pattern : all_patterns) {
        Texture t;
        t.pattern = pattern;
        t.colour1 = &a;
        t.colour2 = &b;
        evaluate(t, {0.3, 0.6, 0.9});
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace lumiko
