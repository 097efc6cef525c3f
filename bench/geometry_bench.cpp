// Microbenchmarks of the sphere and plane solvers (through all_intersections, as the renderer
// calls them, for primary and secondary rays) and of the intersection queue.
#include <benchmark/benchmark.h>

#include <vector>

#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "run/trace_state.h"
#include "shapes/plane.h"
#include "shapes/sphere.h"

namespace lumiko {
namespace {

// A fan of unit directions through a 64 × 64 picture plane, about half of them meeting the
// test shapes, so that hits and misses both count.
std::vector<Vector> ray_directions() {
    std::vector<Vector> directions;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            directions.push_back(normalize({(x - 32) / 32.0, (y - 32) / 32.0, 1.0}));
        }
    }
    return directions;
}

template <class Make_Shape>
void run_shape(benchmark::State& state, Make_Shape make_shape, bool primary) {
    reset_trace_state();
    create_prioq_pool();
    Scene_Arena arena;
    Shape* shape = make_shape(arena);
    const std::vector<Vector> directions = ray_directions();
    Ray ray;
    ray.initial = {0, 0.1, -0.2};
    if (primary) {
        trace().primary_ray = &ray;
        shape->prepare_for_trace({ray.initial});
    }
    Prioq* queue = take_prioq(prioq_request);
    std::size_t i = 0;
    for (auto _ : state) {
        ray.direction = directions[i];
        i = (i + 1) % directions.size();
        queue->current_entry = 0;
        benchmark::DoNotOptimize(shape->all_intersections(ray, *queue));
        benchmark::ClobberMemory();
    }
    give_back_prioq(queue);
    state.SetItemsProcessed(state.iterations());
}

Shape* unit_sphere(Scene_Arena& arena) {
    Sphere* s = create_sphere(arena);
    s->center = {0.2, -0.1, 3};
    s->set_radius(1.5);
    return s;
}

Shape* floor_plane(Scene_Arena& arena) {
    Plane* p = create_plane(arena);
    p->normal_vector = {0, 1, 0};
    p->distance = 1;
    return p;
}

void BM_sphere_primary(benchmark::State& state) { run_shape(state, unit_sphere, true); }
void BM_sphere_secondary(benchmark::State& state) { run_shape(state, unit_sphere, false); }
void BM_plane_primary(benchmark::State& state) { run_shape(state, floor_plane, true); }
void BM_plane_secondary(benchmark::State& state) { run_shape(state, floor_plane, false); }

// The generic nearest hit: take a queue, collect, copy the top, give the queue back.
void BM_sphere_nearest_hit(benchmark::State& state) {
    reset_trace_state();
    create_prioq_pool();
    Scene_Arena arena;
    Shape* shape = unit_sphere(arena);
    const std::vector<Vector> directions = ray_directions();
    Ray ray;
    std::size_t i = 0;
    for (auto _ : state) {
        ray.direction = directions[i];
        i = (i + 1) % directions.size();
        benchmark::DoNotOptimize(shape->intersection(ray));
    }
    state.SetItemsProcessed(state.iterations());
}

// Take a queue, push n hits in a scrambled depth order, pop them all, give it back.
void BM_prioq_push_pop(benchmark::State& state) {
    create_prioq_pool();
    const int n = static_cast<int>(state.range(0));
    std::vector<Intersection> hits(n);
    unsigned seed = 1;
    for (Intersection& hit : hits) {
        seed = seed * 1103515245u + 12345u;
        hit.depth = (seed >> 8) % 1000 / 10.0;
    }
    for (auto _ : state) {
        Scoped_Prioq queue;
        for (const Intersection& hit : hits) push_prioq(*queue, hit);
        while (const Intersection* top = top_prioq(*queue)) {
            benchmark::DoNotOptimize(top->depth);
            pop_prioq(*queue);
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_sphere_primary);
BENCHMARK(BM_sphere_secondary);
BENCHMARK(BM_plane_primary);
BENCHMARK(BM_plane_secondary);
BENCHMARK(BM_sphere_nearest_hit);
BENCHMARK(BM_prioq_push_pop)->Arg(2)->Arg(8)->Arg(32)->Arg(127);

}  // namespace
}  // namespace lumiko
