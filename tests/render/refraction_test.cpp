// Refraction directions and the stack of refracting surfaces, observed through a probe object
// that records every ray traced past it.
#include "render/refraction.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "imagefiles/image_file_support.h"
#include "render/lighting.h"
#include "render/render_fixture.h"

namespace lumiko::test {
namespace {

// Directions are a few products and one normalisation away from the inputs.
constexpr double tolerance = 1e-9;

void expect_vector(const Vector& v, double x, double y, double z) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

class Refraction_Test : public Render_Fixture {
  public:
    void SetUp() override {
        Render_Fixture::SetUp();
        options.quality = 9;
        glass = coloured_texture({1, 1, 1, 1});
        glass->refraction = 1;
        glass->ior = 1.5;
        water = coloured_texture({1, 1, 1, 1});
        water->refraction = 1;
        water->ior = 1.33;
    }

    Scene_Arena& store() { return arena; }

    Texture* glass = nullptr;
    Texture* water = nullptr;
    // Where a ray along +z from (0, 0.5, -5) meets the unit sphere, and the normal there.
    const Vector entry{0, 0.5, -std::sqrt(0.75)};
};

// A glass sphere seen from the atmosphere: the ray inside carries the sphere's texture, bent with
// n = 1 / 1.5; the ray leaving it is bent with n = 1.5 and its stack is empty again.
TEST_F(Refraction_Test, GlassSphereBendsInAndOutAndKeepsTheStack) {
    Ray_Probe* probe = add_probe();
    add_sphere({0, 0, 0}, 1, glass);
    Colour c;
    trace_ray(make_ray({0, 0.5, -5}, {0, 0, 1}), c);

    ASSERT_EQ(probe->rays.size(), 3u);
    const Ray& inside = probe->rays[1];
    expect_vector(inside.initial, entry.x, entry.y, entry.z);
    expect_vector(inside.direction, 0, -0.200480370, 0.979697719);
    ASSERT_EQ(inside.containing_index, 0);
    EXPECT_EQ(inside.containing_textures[0], glass);
    EXPECT_EQ(inside.containing_ior[0], 1.5);

    const Ray& out = probe->rays[2];
    expect_vector(out.initial, 0, 0.119615242, 0.992820323);
    expect_vector(out.direction, 0, -0.317421107, 0.948284683);
    EXPECT_EQ(out.containing_index, -1);
    EXPECT_EQ(trace().statistics.refracted_rays, 2);
    EXPECT_EQ(trace().statistics.transmitted_rays, 0);
    EXPECT_EQ(trace().trace_level, 0);
}

TEST_F(Refraction_Test, RightAngleKeepsTheDirection) {
    Ray_Probe* probe = add_probe();
    add_sphere({0, 0, 0}, 1, glass);
    Colour c;
    trace_ray(make_ray({0, 0, -5}, {0, 0, 1}), c);
    ASSERT_GE(probe->rays.size(), 2u);
    expect_vector(probe->rays[1].direction, 0, 0, 1);
}

// Entering glass nested in water bends with n = 1.33 / 1.5 and stacks both.
TEST_F(Refraction_Test, EnteringANestedSurfaceUsesTheOuterIndex) {
    Ray_Probe* probe = add_probe();
    Ray ray = make_ray({0, 0.5, -5}, {0, 0, 1});
    enter_refracting(ray, *water);
    Colour result;
    add_refraction(result, &entry, ray, entry, *glass);

    ASSERT_EQ(probe->rays.size(), 1u);
    const Ray& inside = probe->rays[0];
    expect_vector(inside.direction, 0, -0.106102569, 0.994355191);
    ASSERT_EQ(inside.containing_index, 1);
    EXPECT_EQ(inside.containing_textures[0], water);
    EXPECT_EQ(inside.containing_textures[1], glass);
    EXPECT_EQ(inside.containing_ior[0], 1.33);
    EXPECT_EQ(inside.containing_ior[1], 1.5);
}

// The stack is keyed on textures: another surface with the very same texture is the way out.
TEST_F(Refraction_Test, SameTextureCountsAsLeaving) {
    Ray_Probe* probe = add_probe();
    Ray ray = make_ray({0, 0.5, -5}, {0, 0, 1});
    enter_refracting(ray, *glass);
    Colour result;
    add_refraction(result, &entry, ray, entry, *glass);
    ASSERT_EQ(probe->rays.size(), 1u);
    EXPECT_EQ(probe->rays[0].containing_index, -1);
    // n = 1.5 bends away from the normal (toward +y here) instead of toward it.
    EXPECT_GT(probe->rays[0].direction.y, 0.0);
}

TEST_F(Refraction_Test, TransmissionGoesStraightOnAndKeepsTheStack) {
    Ray_Probe* probe = add_probe();
    Ray ray = make_ray({0, 0.5, -5}, {0, 0.6, 0.8});
    enter_refracting(ray, *water);
    Colour result;
    add_refraction(result, nullptr, ray, entry, *glass);
    ASSERT_EQ(probe->rays.size(), 1u);
    const Ray& straight = probe->rays[0];
    expect_vector(straight.initial, entry.x, entry.y, entry.z);
    expect_vector(straight.direction, 0, 0.6, 0.8);
    ASSERT_EQ(straight.containing_index, 0);
    EXPECT_EQ(straight.containing_textures[0], water);
    EXPECT_EQ(trace().statistics.transmitted_rays, 1);
}

// Light seen through the glass is weighted by its refraction and by what its layers let through.
TEST_F(Refraction_Test, ColourBehindGlassIsAddedWithTheRefractionWeight) {
    options.quality = 6;
    Texture* wall = coloured_texture({0, 1, 0, 0});
    wall->ambient = 1;
    wall->diffuse = 0;
    add_plane({0, 0, 1}, 5, wall);
    glass->refraction = 0.5;
    glass->ambient = 0;
    glass->diffuse = 0;
    add_sphere({0, 0, 0}, 1, glass);
    Colour c;
    trace_ray(make_ray({0, 0, -5}, {0, 0, 1}), c);
    // Straight through both surfaces, each passing half: the wall's green arrives as a quarter.
    EXPECT_NEAR(c.green, 0.25, tolerance);
    EXPECT_NEAR(c.red, 0.0, tolerance);
}

struct Stack_Error_Case {
    const char* name;
    std::function<void(Refraction_Test&)> call;
    const char* message;
    friend void PrintTo(const Stack_Error_Case& c, std::ostream* os) { *os << c.name; }
};

class Stack_Errors : public Refraction_Test,
                     public ::testing::WithParamInterface<Stack_Error_Case> {};

// Ten distinct refracting textures, the most a ray can be inside.
Ray full_stack(Scene_Arena& arena) {
    Ray ray;
    for (int i = 0; i < max_containing; ++i) {
        Texture* t = create_texture(arena);
        t->ior = 1.1;
        enter_refracting(ray, *t);
    }
    return ray;
}

// The stack holds ten surfaces: filling it, and copying the full stack to another ray, is no
// error (run outside any catch, so a refusal fails the test).
TEST_F(Refraction_Test, TenNestedSurfacesFitTheStack) {
    const Ray ray = full_stack(store());
    EXPECT_EQ(ray.containing_index, max_containing - 1);
    Ray copy;
    copy_containing(copy, ray);
    EXPECT_EQ(copy.containing_index, max_containing - 1);
    EXPECT_EQ(copy.containing_textures[max_containing - 1],
              ray.containing_textures[max_containing - 1]);
}

TEST_P(Stack_Errors, EndTheRunWithTheirMessage) {
    const Stack_Error_Case& e = GetParam();
    auto [status, err] = run_capturing_stderr([&] { e.call(*this); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, e.message);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, Stack_Errors,
    ::testing::Values(Stack_Error_Case{"eleventh_enter",
                                       [](Refraction_Test& t) {
                                           Ray ray = full_stack(t.store());
                                           enter_refracting(ray, *t.glass);
                                       },
                                       "Too many nested refracting objects\n"},
                      Stack_Error_Case{
                          "eleventh_surface_met",
                          [](Refraction_Test& t) {
                              const Ray ray = full_stack(t.store());
                              Colour result;
                              const Vector normal{0, 0, -1};
                              add_refraction(result, &normal, ray, Vector{0, 0, 0}, *t.glass);
                          },
                          "Too many nested refracting objects\n"},
                      Stack_Error_Case{"exit_from_empty",
                                       [](Refraction_Test&) {
                                           Ray ray;
                                           exit_refracting(ray);
                                       },
                                       "Too many exits from refractions\n"},
                      Stack_Error_Case{"copy_of_overfull",
                                       [](Refraction_Test&) {
                                           Ray from;
                                           from.containing_index = 10;
                                           Ray to;
                                           copy_containing(to, from);
                                       },
                                       "ERROR - Containing Index too high\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumiko::test
