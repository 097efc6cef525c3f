// Small in-memory scenes for the shading and render-loop tests: a fixture that restores every
// run-wide record, builders for spheres, planes, lights and textures, and a probe object that
// records the rays traced past it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "run/options.h"
#include "geometry/object.h"
#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "geometry/test_rays.h"
#include "imagefiles/file_handle.h"
#include "render/frame.h"
#include "render/render_loop.h"
#include "run/trace_state.h"
#include "shapes/plane.h"
#include "shapes/sphere.h"
#include "textures/noise.h"
#include "textures/texture.h"

namespace lumiko::test {

// An object that is never hit but remembers every ray asked about it, in order.
struct Ray_Probe : Object {
    std::vector<Ray> rays;
    bool all_intersections(const Ray& ray, Prioq&) override {
        rays.push_back(ray);
        return false;
    }
};

class Render_Fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_option_values();
        reset_trace_state();
        reset_frame();
        reset_render_state();
        reset_image_files();
        create_prioq_pool();
        initialize_noise();
    }
    void TearDown() override {
        // The frame points into this test's arena.
        reset_frame();
    }

    Colour* colour(double r, double g, double b, double a = 0.0) {
        return arena.make<Colour>(Colour{r, g, b, a});
    }

    // A texture whose colour pattern is the plain colour `c` (seen from quality 6 on).
    Texture* coloured_texture(const Colour& c) {
        Texture* t = create_texture(arena);
        t->constant = 0;
        t->pattern = colour_pattern;
        t->colour1 = colour(c.red, c.green, c.blue, c.alpha);
        return t;
    }

    // Objects are put at the front of the frame's list, as the scene reader does.
    Object* add_object(Shape* shape, Texture* texture) {
        Object* object = create_object(arena, texture != nullptr ? texture : create_texture(arena));
        object->shape = shape;
        shape->parent_object = object;
        object->next_object = frame.objects;
        frame.objects = object;
        return object;
    }

    Object* add_sphere(const Vector& centre, double radius, Texture* texture,
                       Colour* shape_colour = nullptr) {
        Sphere* sphere = create_sphere(arena);
        sphere->center = centre;
        sphere->set_radius(radius);
        sphere->shape_colour = shape_colour;
        return add_object(sphere, texture);
    }

    // The plane N · P = offset.
    Object* add_plane(const Vector& normal, double offset, Texture* texture,
                      Colour* shape_colour = nullptr) {
        Plane* plane = create_plane(arena);
        plane->normal_vector = normal;
        plane->distance = -offset;
        plane->shape_colour = shape_colour;
        return add_object(plane, texture);
    }

    // A light without a shape unless one is given; it is an object of the frame too.
    Object* add_light(const Vector& position, Colour* light_colour, Shape* shape = nullptr) {
        Object* light = create_object(arena, create_texture(arena));
        light->light_source = 1;
        light->object_center = position;
        light->object_colour = light_colour;
        if (shape != nullptr) {
            light->shape = shape;
            shape->parent_object = light;
        }
        light->next_object = frame.objects;
        frame.objects = light;
        light->next_light_source = frame.light_sources;
        frame.light_sources = light;
        return light;
    }

    Ray_Probe* add_probe() {
        Ray_Probe* probe = arena.make<Ray_Probe>();
        probe->next_object = frame.objects;
        frame.objects = probe;
        return probe;
    }

    Scene_Arena arena;
};

}  // namespace lumiko::test
