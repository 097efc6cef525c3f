// Surface colour and lighting on small in-memory scenes. Most scenes look along +z from
// (0, 0, -5) at a unit sphere at the origin, hit at (0, 0, -1) with the normal (0, 0, -1).
#include "render/lighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "render/frame.h"
#include "render/render_fixture.h"

namespace lumiko::test {
namespace {

// Results are sums of a few products of doubles.
constexpr double tolerance = 1e-9;

void expect_colour(const Colour& c, double r, double g, double b) {
    EXPECT_NEAR(c.red, r, tolerance);
    EXPECT_NEAR(c.green, g, tolerance);
    EXPECT_NEAR(c.blue, b, tolerance);
}

class Lighting_Test : public Render_Fixture {
  protected:
    Colour trace_centre() {
        Colour c;
        trace_ray(make_ray({0, 0, -5}, {0, 0, 1}), c);
        return c;
    }
};

TEST_F(Lighting_Test, MissIsBlackWithoutFogAndFogColourWithFog) {
    add_sphere({0, 0, 0}, 1, nullptr, colour(1, 0, 0));
    Colour c;
    trace_ray(make_ray({0, 0, -5}, {0, 1, 0}), c);
    expect_colour(c, 0, 0, 0);

    frame.fog_distance = 10;
    frame.fog_colour = Colour{0.1, 0.2, 0.3, 0};
    trace_ray(make_ray({0, 0, -5}, {0, 1, 0}), c);
    expect_colour(c, 0.1, 0.2, 0.3);
    EXPECT_EQ(trace().statistics.rays, 2);
}

// Fog of distance 10 at depth 10 keeps 1/e of the surface colour.
TEST_F(Lighting_Test, FogAtItsDistance) {
    options.quality = 1;
    add_sphere({0, 0, 0}, 1, nullptr, colour(1, 0, 0));
    frame.fog_distance = 10;
    frame.fog_colour = Colour{0, 0, 1, 0};
    Colour c;
    trace_ray(make_ray({0, 0, -11}, {0, 0, 1}), c);
    const double k = std::exp(-1.0);
    expect_colour(c, k, 0, 1 - k);
}

TEST_F(Lighting_Test, EqualDepthsShadeTheObjectEarlierInTheList) {
    options.quality = 1;
    add_sphere({0, 0, 0}, 1, nullptr, colour(0, 1, 0));
    add_sphere({0, 0, 0}, 1, nullptr, colour(1, 0, 0));  // now first in the list
    expect_colour(trace_centre(), 1, 0, 0);
}

TEST_F(Lighting_Test, LowQualityShowsThePlainColourWithoutLight) {
    for (int quality : {0, 1}) {
        SCOPED_TRACE(quality);
        SetUp();
        options.quality = static_cast<std::int16_t>(quality);
        add_light({0, 0, -10}, nullptr);
        add_sphere({0, 0, 0}, 1, nullptr, colour(1, 0, 0));
        add_sphere({0, 3, 0}, 1, nullptr);  // no colour at all
        expect_colour(trace_centre(), 1, 0, 0);
        Colour c;
        trace_ray(make_ray({0, 3, -5}, {0, 0, 1}), c);
        expect_colour(c, 0.5, 0.5, 0.5);
        TearDown();
    }
}

// One scene through all ten quality levels. A light up and to the side (10, 0, -11) lights the
// hit point at 45 degrees; a small opaque sphere halfway to it casts a shadow; a plane behind
// the viewer shows in the mirror. The sphere's shape colour is red, its texture's pattern green.
struct Quality_Case {
    int quality;
    double red, green, blue;
    bool shadow_rays;
    friend void PrintTo(const Quality_Case& c, std::ostream* os) { *os << "quality " << c.quality; }
};

class Quality_Levels : public Lighting_Test, public ::testing::WithParamInterface<Quality_Case> {};

TEST_P(Quality_Levels, SwitchEffectsOnInStages) {
    const Quality_Case& q = GetParam();
    options.quality = static_cast<std::int16_t>(q.quality);
    add_light({10, 0, -11}, nullptr);
    // Its shape colour is clear glass, its pattern opaque grey: below quality 6 a blocking
    // surface counts as opaque whatever its colour.
    add_sphere({5, 0, -6}, 0.5, coloured_texture({0.3, 0.3, 0.3, 0}), colour(1, 1, 1, 1));
    Texture* backdrop = coloured_texture({0, 0, 1, 0});
    backdrop->ambient = 1;
    backdrop->diffuse = 0;
    add_plane({0, 0, 1}, -20, backdrop, colour(0, 0, 1));
    Texture* mirror = coloured_texture({0, 1, 0, 0});
    mirror->ambient = 0.2;
    mirror->diffuse = 0.6;
    mirror->reflection = 0.5;
    add_sphere({0, 0, 0}, 1, mirror, colour(1, 0, 0));

    expect_colour(trace_centre(), q.red, q.green, q.blue);
    EXPECT_EQ(trace().statistics.shadow_ray_tests > 0, q.shadow_rays);
}

const double lit = 0.2 + 0.6 * std::sqrt(0.5);  // ambient + diffuse at 45 degrees

INSTANTIATE_TEST_SUITE_P(
    AllLevels, Quality_Levels,
    ::testing::Values(Quality_Case{0, 1, 0, 0, false}, Quality_Case{1, 1, 0, 0, false},
                      Quality_Case{2, lit, 0, 0, false}, Quality_Case{3, lit, 0, 0, false},
                      // Shadow rays from 4 on; the blocker is opaque at every quality.
                      Quality_Case{4, 0.2, 0, 0, true}, Quality_Case{5, 0.2, 0, 0, true},
                      // Colour patterns from 6 on.
                      Quality_Case{6, 0, 0.2, 0, true}, Quality_Case{7, 0, 0.2, 0, true},
                      // Reflection from 8 on: half of the ambient-lit blue backdrop.
                      Quality_Case{8, 0, 0.2, 0.5, true}, Quality_Case{9, 0, 0.2, 0.5, true}));

// The light at (10, 0, -11) reaches the hit point at 45 degrees; the view ray's mirror direction
// is (0, 0, -1), at 45 degrees to the light; the halfway vector is 22.5 degrees off the normal.
struct Term_Case {
    const char* name;
    double ambient, diffuse, brilliance, specular, roughness, phong, phong_size;
    bool metallic;
    double red, green, blue;
    friend void PrintTo(const Term_Case& c, std::ostream* os) { *os << c.name; }
};

class Lighting_Terms : public Lighting_Test, public ::testing::WithParamInterface<Term_Case> {};

TEST_P(Lighting_Terms, MatchHandComputedValues) {
    const Term_Case& t = GetParam();
    options.quality = 2;
    add_light({10, 0, -11}, colour(1, 0.5, 0.25));
    Texture* texture = create_texture(arena);
    texture->ambient = t.ambient;
    texture->diffuse = t.diffuse;
    texture->brilliance = t.brilliance;
    texture->specular = t.specular;
    texture->roughness = t.roughness;
    texture->phong = t.phong;
    texture->phong_size = t.phong_size;
    texture->metallic = t.metallic ? 1 : 0;
    add_sphere({0, 0, 0}, 1, texture, colour(0.5, 0.4, 0.2));
    expect_colour(trace_centre(), t.red, t.green, t.blue);
}

const double cos45 = std::sqrt(0.5);
const double cos22_5_squared = std::pow(std::cos(M_PI / 8), 2);

INSTANTIATE_TEST_SUITE_P(
    Terms, Lighting_Terms,
    ::testing::Values(
        // ambient × surface + diffuse × cos × surface × light
        Term_Case{"diffuse", 0.2, 0.6, 1, 0, 0.05, 0, 40, false, 0.1 + 0.3 * cos45,
                  0.08 + 0.24 * cos45 * 0.5, 0.04 + 0.12 * cos45 * 0.25},
        // brilliance 2 squares the cosine
        Term_Case{"brilliance", 0.2, 0.6, 2, 0, 0.05, 0, 40, false, 0.1 + 0.3 * 0.5,
                  0.08 + 0.24 * 0.5 * 0.5, 0.04 + 0.12 * 0.5 * 0.25},
        // specular × cos(22.5°)^(1/roughness) × light colour
        Term_Case{"specular", 0, 0, 1, 0.5, 0.5, 0, 40, false, 0.5 * cos22_5_squared,
                  0.25 * cos22_5_squared, 0.125 * cos22_5_squared},
        Term_Case{"metallic_specular", 0, 0, 1, 0.5, 0.5, 0, 40, true, 0.25 * cos22_5_squared,
                  0.2 * cos22_5_squared, 0.1 * cos22_5_squared},
        // phong × cos(45°)^phong_size × light colour
        Term_Case{"phong", 0, 0, 1, 0, 0.05, 0.4, 3, false, 0.4 * std::pow(cos45, 3),
                  0.2 * std::pow(cos45, 3), 0.1 * std::pow(cos45, 3)},
        Term_Case{"metallic_phong", 0, 0, 1, 0, 0.05, 0.4, 3, true, 0.2 * std::pow(cos45, 3),
                  0.16 * std::pow(cos45, 3), 0.08 * std::pow(cos45, 3)}),
    [](const auto& info) { return std::string(info.param.name); });

// Two layers, no light: a half-transparent red one over an opaque green one, both all ambient.
// The top shows half its red; the layer under it gets only what passes the top, (1 - 0) x 0.5.
TEST_F(Lighting_Test, LayerUnderAHalfTransparentOneGetsTheLightThatPassesIt) {
    options.quality = 6;
    Texture* top = coloured_texture({1, 0, 0, 0.5});
    Texture* under = coloured_texture({0, 1, 0, 0});
    for (Texture* t : {top, under}) {
        t->ambient = 1.0;
        t->diffuse = 0.0;
    }
    top->next = under;
    add_sphere({0, 0, 0}, 1, top);
    expect_colour(trace_centre(), 0.5, 0.5, 0);
}

// The dither takes the next value of the one generator the noise tables were drawn from.
TEST_F(Lighting_Test, RandomnessDrawsTheNextValueOfTheNoiseGenerator) {
    options.quality = 2;
    add_light({10, 0, -11}, nullptr);
    Texture* texture = create_texture(arena);
    texture->ambient = 0;
    texture->randomness = 0.5;
    add_sphere({0, 0, 0}, 1, texture, colour(0.5, 0.5, 0.5));

    Random_Generator expected = trace().random_draw;
    const int r = expected.draw();
    const double k = 0.7 * cos45 - r * 0.5 * 3.051850947599719e-05;
    expect_colour(trace_centre(), k * 0.5, k * 0.5, k * 0.5);
    EXPECT_EQ(trace().random_draw.state, expected.state);
}

// A light at a right angle to the normal adds nothing to the ambient light.
TEST_F(Lighting_Test, LightAtRightAnglesGivesAmbientOnly) {
    options.quality = 2;
    add_light({0, 10, -1}, nullptr);
    add_sphere({0, 0, 0}, 1, nullptr, colour(1, 1, 1));
    expect_colour(trace_centre(), 0.3, 0.3, 0.3);
}

// Both sides of a surface are lit alike: a plane whose normal points away from the viewer looks
// the same as one whose normal points at it.
TEST_F(Lighting_Test, HiddenSideIsLitLikeTheVisibleSide) {
    options.quality = 9;
    add_light({3, 0, -10}, nullptr);
    Object* plane = add_plane({0, 0, 1}, 0, coloured_texture({1, 1, 1, 0}));
    const Colour away = trace_centre();
    auto* shape = static_cast<Plane*>(plane->shape);
    shape->normal_vector = {0, 0, -1};
    const Colour toward = trace_centre();
    expect_colour(away, toward.red, toward.green, toward.blue);
    EXPECT_GT(away.red, 0.3 + 1e-3);  // more than ambient: the diffuse light is there
}

// Shadows at quality 6 and above: opaque blockers stop the light, transparent ones filter it by
// their colour (and by their refraction), the light's own shape and anything beyond the light
// cast none.
struct Shadow_Case {
    const char* name;
    Colour blocker;
    double blocker_refraction;
    Vector blocker_centre;
    double red, green, blue;
    friend void PrintTo(const Shadow_Case& c, std::ostream* os) { *os << c.name; }
};

class Shadows : public Lighting_Test, public ::testing::WithParamInterface<Shadow_Case> {};

TEST_P(Shadows, BlockOrFilterTheLight) {
    const Shadow_Case& s = GetParam();
    options.quality = 9;
    Sphere* bulb = create_sphere(arena);
    bulb->center = {10, 0, -11};
    bulb->set_radius(0.5);
    add_light({10, 0, -11}, nullptr, bulb);
    Texture* blocker = coloured_texture(s.blocker);
    blocker->refraction = s.blocker_refraction;
    add_sphere(s.blocker_centre, 0.5, blocker);
    add_sphere({0, 0, 0}, 1, coloured_texture({1, 1, 1, 0}));
    expect_colour(trace_centre(), s.red, s.green, s.blue);
}

INSTANTIATE_TEST_SUITE_P(
    Blockers, Shadows,
    ::testing::Values(Shadow_Case{"opaque", {0.3, 0.3, 0.3, 0}, 0, {5, 0, -6}, 0.3, 0.3, 0.3},
                      // Entering and leaving the red glass both filter; red passes whole.
                      Shadow_Case{
                          "red_filter", {1, 0, 0, 1}, 0, {5, 0, -6}, 0.3 + 0.7 * cos45, 0.3, 0.3},
                      // A refraction of 0.5 halves the light at each of the two surfaces.
                      Shadow_Case{"refracting_filter",
                                  {1, 1, 1, 1},
                                  0.5,
                                  {5, 0, -6},
                                  0.3 + 0.7 * cos45 * 0.25,
                                  0.3 + 0.7 * cos45 * 0.25,
                                  0.3 + 0.7 * cos45 * 0.25},
                      Shadow_Case{"beyond_the_light",
                                  {0.3, 0.3, 0.3, 0},
                                  0,
                                  {15, 0, -16},
                                  0.3 + 0.7 * cos45,
                                  0.3 + 0.7 * cos45,
                                  0.3 + 0.7 * cos45}),
    [](const auto& info) { return std::string(info.param.name); });

// A light filtered by one transparent surface: light × refraction × alpha × colour, multiplied
// in that order (0.3 × 0.3 × 0.3 × 0.8 is 0.0216 exactly in doubles, grouped otherwise it is
// not), so filtered shadows round the same in every build.
struct Filter_Case {
    const char* name;
    double refraction;
    Colour surface;
    double light;
    double filtered;
    friend void PrintTo(const Filter_Case& c, std::ostream* os) { *os << c.name; }
};

class Shadow_Filter : public Lighting_Test, public ::testing::WithParamInterface<Filter_Case> {};

TEST_P(Shadow_Filter, MultipliesInOrder) {
    const Filter_Case& f = GetParam();
    options.quality = 9;
    Texture* glass = coloured_texture(f.surface);
    glass->refraction = f.refraction;
    Object* blocker = add_sphere({0, 0, 0}, 1, glass);
    const Intersection hit{1.0, blocker, {0, 0, -1}, blocker->shape};
    Colour light{f.light, f.light, f.light, 0};
    shade_hit(nullptr, light, hit, true, true);
    // Exact: the expected value is the same product taken in the same order.
    EXPECT_EQ(light.red, f.filtered);
    EXPECT_EQ(light.blue, f.filtered);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, Shadow_Filter,
    ::testing::Values(
        Filter_Case{"refracting", 0.3, {0.8, 0.8, 0.8, 0.3}, 0.3, 0.3 * 0.3 * 0.3 * 0.8},
        Filter_Case{"plain", 0, {0.7, 0.7, 0.7, 0.7}, 0.3, 0.3 * 0.7 * 0.7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lighting_Test, OpaqueShadowIsAmbientOnly) {
    // Checked apart from the table for its counters: the light's own object is skipped and the
    // blocker's first hit stops the search.
    options.quality = 9;
    Sphere* bulb = create_sphere(arena);
    bulb->center = {10, 0, -11};
    bulb->set_radius(0.5);
    add_light({10, 0, -11}, nullptr, bulb);
    add_sphere({5, 0, -6}, 0.5, coloured_texture({0.3, 0.3, 0.3, 0}));
    add_sphere({0, 0, 0}, 1, coloured_texture({1, 1, 1, 0}));
    expect_colour(trace_centre(), 0.3, 0.3, 0.3);
    EXPECT_EQ(trace().statistics.shadow_ray_tests, 2);  // the target sphere, then the blocker
    EXPECT_EQ(trace().statistics.blocking_objects_found, 1);
}

TEST_F(Lighting_Test, LightObjectDoesNotShadowThePointItLights) {
    options.quality = 9;
    Sphere* bulb = create_sphere(arena);
    bulb->center = {10, 0, -11};
    bulb->set_radius(0.5);
    add_light({10, 0, -11}, nullptr, bulb);
    add_sphere({0, 0, 0}, 1, coloured_texture({1, 1, 1, 0}));
    const double lit_value = 0.3 + 0.7 * cos45;
    expect_colour(trace_centre(), lit_value, lit_value, lit_value);
    EXPECT_EQ(trace().statistics.blocking_objects_found, 0);
}

// Two facing mirrors: levels 0 to 5 each add their ambient 0.1 and reflect; the seventh ray
// (level 6) is black.
TEST_F(Lighting_Test, ReflectionStopsAfterSixLevels) {
    options.quality = 9;
    for (double z : {1.0, -1.0}) {
        Texture* mirror = coloured_texture({1, 1, 1, 0});
        mirror->ambient = 0.1;
        mirror->diffuse = 0;
        mirror->reflection = 1;
        add_plane({0, 0, 1}, z, mirror);
    }
    Colour c;
    trace_ray(make_ray({0, 0, 0}, {0, 0, 1}), c);
    expect_colour(c, 0.6, 0.6, 0.6);
    EXPECT_EQ(trace().statistics.rays, 7);
    EXPECT_EQ(trace().statistics.reflected_rays, 6);
    EXPECT_EQ(trace().trace_level, 0);
}

}  // namespace
}  // namespace lumiko::test
