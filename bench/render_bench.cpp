// Whole renders of an in-memory scene: a reflecting checker floor, a glass sphere, a mirror
// sphere and a marble sphere under two lights, at several quality levels, with and without an
// output file. Reports pixels and rays per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "driver/driver_state.h"
#include "driver/options.h"
#include "geometry/object.h"
#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "imagefiles/file_handle.h"
#include "render/frame.h"
#include "render/render_loop.h"
#include "run/trace_state.h"
#include "shapes/plane.h"
#include "shapes/sphere.h"
#include "textures/noise.h"
#include "textures/texture.h"

namespace lumiko {
namespace {

// The picture is 160 × 120, 19 200 pixels a render; the same figures go into the frame size and
// into options.end_line.
constexpr int width = 160;
constexpr int height = 120;

// Builds the scene straight into the global frame and options. The arena owns every shape,
// texture, colour and object, and frame.objects and frame.light_sources point into it, so an
// instance must stay alive for as long as anything renders.
class Bench_Scene {
  public:
    // All global state is reset first, because the resets would otherwise wipe out the sizes,
    // viewpoint and object lists set below.
    Bench_Scene() {
        reset_options();
        reset_frame();
        reset_trace_state();
        reset_render_state();
        reset_driver_state();
        create_prioq_pool();
        initialize_noise();
        frame.screen_width = width;
        frame.screen_height = height;
        options.end_line = height;
        frame.viewpoint.location = {0, 1, -6};
        // 1.333 matches the 160 : 120 width-to-height ratio of the picture.
        frame.viewpoint.right = {1.333, 0, 0};

        // Each texture starts as a plain colour from texture(). The floor then switches to the
        // checker, which alternates colour1 (white) with colour2 (dark blue).
        Texture* floor = texture({1, 1, 1, 0});
        floor->pattern = checker_pattern;
        floor->colour2 = colour({0.1, 0.1, 0.4, 0});
        floor->reflection = 0.3;
        Plane* plane = create_plane(arena_);
        plane->normal_vector = {0, 1, 0};
        plane->distance = 1;
        // add() pushes on the front, so frame.objects ends up in reverse order: the second light
        // comes first and the floor comes last.
        add(plane, floor);

        Texture* glass = texture({1, 1, 1, 0.9});
        glass->refraction = 1;
        glass->ior = 1.5;
        glass->phong = 0.8;
        add(sphere({-1.6, 0, 1}, 1), glass);

        Texture* mirror = texture({0.8, 0.8, 0.8, 0});
        mirror->reflection = 0.8;
        mirror->specular = 0.6;
        add(sphere({1.6, 0, 1}, 1), mirror);

        Texture* marble = texture({1, 1, 1, 0});
        marble->pattern = marble_pattern;
        marble->turbulence = 0.8;
        add(sphere({0, 0.5, 4}, 1.5), marble);

        light({-6, 8, -6}, {1, 1, 1, 0});
        light({6, 5, -3}, {0.5, 0.5, 0.6, 0});
    }

  private:
    // Copies the colour into the arena, so a texture can keep the pointer after the argument is
    // gone.
    Colour* colour(const Colour& c) { return arena_.make<Colour>(c); }
    // Every texture starts as a single-colour pattern with constant set to 0. Callers override
    // pattern and the other fields afterwards.
    Texture* texture(const Colour& c) {
        Texture* t = create_texture(arena_);
        t->constant = 0;
        t->pattern = colour_pattern;
        t->colour1 = colour(c);
        return t;
    }
    Sphere* sphere(const Vector& centre, double radius) {
        Sphere* s = create_sphere(arena_);
        s->center = centre;
        s->set_radius(radius);
        return s;
    }
    // Links shape and object both ways, then pushes the object on the front of the scene list.
    void add(Shape* shape, Texture* texture) {
        Object* object = create_object(arena_, texture);
        object->shape = shape;
        shape->parent_object = object;
        object->next_object = frame.objects;
        frame.objects = object;
    }
    // A light has no shape. It gets a default texture from create_texture and is pushed on both
    // the object list and the light-source list, so one object sits on two lists.
    void light(const Vector& position, const Colour& c) {
        Object* object = create_object(arena_, create_texture(arena_));
        object->light_source = 1;
        object->object_center = position;
        object->object_colour = colour(c);
        object->next_object = frame.objects;
        frame.objects = object;
        object->next_light_source = frame.light_sources;
        frame.light_sources = object;
    }

    Scene_Arena arena_;
};

// kIsRate makes the library divide each sum by the total time of the timed loop, so the figures
// are per second over all iterations.
void report(benchmark::State& state, long pixels, long rays) {
    state.counters["pixels/s"] =
        benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
    state.counters["rays/s"] =
        benchmark::Counter(static_cast<double>(rays), benchmark::Counter::kIsRate);
}

// The picture traced with no output file, at the quality given as the argument.
void BM_Render(benchmark::State& state) {
    // Built once, outside the timed loop, so building the scene is not measured.
    Bench_Scene scene;
    options.quality = static_cast<std::int16_t>(state.range(0));
    long pixels = 0;
    long rays = 0;
    for (auto _ : state) {
        // Resetting the trace state each pass zeroes trace().statistics, so the counts added below
        // belong to this render alone. The line buffers are allocated anew before every render.
        reset_trace_state();
        allocate_line_buffers();
        // A null output handle renders without writing any file.
        render(nullptr);
        pixels += trace().statistics.pixels;
        rays += trace().statistics.rays;
    }
    report(state, pixels, rays);
}
BENCHMARK(BM_Render)->Arg(1)->Arg(3)->Arg(5)->Arg(7)->Arg(9)->Unit(benchmark::kMillisecond);

// Full quality written to a dump file, unbuffered (a flush and reopen per line) or with a
// 32-kilobyte buffer.
void BM_Render_To_Dump(benchmark::State& state) {
    Bench_Scene scene;
    // One path is reused by every pass; each open overwrites the previous file.
    const std::string name =
        (std::filesystem::temp_directory_path() / "lumiko_render_bench.dis").string();
    long pixels = 0;
    long rays = 0;
    for (auto _ : state) {
        reset_trace_state();
        // The argument, 0 or 32768, goes to open_file as the buffer size. A fresh handle per pass
        // means opening and closing are timed along with the render.
        std::unique_ptr<File_Handle> output = create_dump_handle();
        output->open_file(name.c_str(), frame.screen_width, frame.screen_height,
                          static_cast<int>(state.range(0)), open_write);
        allocate_line_buffers();
        render(output.get());
        output->close_file();
        pixels += trace().statistics.pixels;
        rays += trace().statistics.rays;
    }
    // The file is removed once, after the last pass.
    std::remove(name.c_str());
    report(state, pixels, rays);
}
BENCHMARK(BM_Render_To_Dump)->Arg(0)->Arg(32768)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumiko

BENCHMARK_MAIN();
