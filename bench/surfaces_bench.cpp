// Microbenchmarks of the polynomial surfaces' paths through all_intersections, as the renderer
// calls them: a torus by the closed-form quartic and by the Sturm solver, a cubic by the general
// path, and a quadric and a triangle beside them. Items per second are rays per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "run/trace_state.h"
#include "shapes/poly.h"
#include "shapes/quadric.h"
#include "shapes/triangle.h"

namespace lumiko {
namespace {

// A fan of unit directions from (0, 1.2, −4) through a 64 × 64 picture plane aimed at the
// origin; about half of them meet the torus, so hits and misses both count.
std::vector<Vector> ray_directions() {
    std::vector<Vector> directions;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            directions.push_back(normalize({(x - 32) / 100.0, (y - 32) / 100.0 - 0.3, 1.0}));
        }
    }
    return directions;
}

const Vector origin{0, 1.2, -4};

template <class Make_Shape>
void run_shape(benchmark::State& state, Make_Shape make_shape, bool primary) {
    reset_trace_state();
    create_prioq_pool();
    Scene_Arena arena;
    Shape* shape = make_shape(arena);
    shape->prepare_for_trace({origin});
    const std::vector<Vector> directions = ray_directions();
    Ray ray;
    ray.initial = origin;
    if (primary) trace().primary_ray = &ray;
    Prioq* queue = take_prioq(prioq_request);
    std::size_t i = 0;
    for (auto _ : state) {
        ray.direction = directions[i];
        ray.quadric_terms_valid = 0;
        i = (i + 1) % directions.size();
        queue->current_entry = 0;
        benchmark::DoNotOptimize(shape->all_intersections(ray, *queue));
        benchmark::ClobberMemory();
    }
    give_back_prioq(queue);
    trace().primary_ray = nullptr;
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_share"] = static_cast<double>(trace().statistics.poly_succeeded +
                                                      trace().statistics.quadric_succeeded +
                                                      trace().statistics.triangle_succeeded) /
                                  static_cast<double>(state.iterations());
}

void set(Poly& p, int i, int j, int k, double a) {
    p.coefficients[term_index(p.order, i, j, k)] = a;
}

// (x² + y² + z² + R² − r²)² − 4R²(x² + z²), R = 1, r = 0.4, tilted toward the view.
Poly* torus(Scene_Arena& arena, std::int16_t sturm) {
    Poly* p = create_poly(arena, 4);
    const double k = 1.0 - 0.16;
    set(*p, 4, 0, 0, 1);
    set(*p, 0, 4, 0, 1);
    set(*p, 0, 0, 4, 1);
    set(*p, 2, 2, 0, 2);
    set(*p, 2, 0, 2, 2);
    set(*p, 0, 2, 2, 2);
    set(*p, 2, 0, 0, 2 * k - 4);
    set(*p, 0, 2, 0, 2 * k);
    set(*p, 0, 0, 2, 2 * k - 4);
    set(*p, 0, 0, 0, k * k);
    p->rotate({-30, 0, 0}, arena);
    p->sturm = sturm;
    return p;
}

// x³ + y³ + z³ − 1 (the general path through poly_transform and the Sturm solver).
Poly* cubic(Scene_Arena& arena) {
    Poly* p = create_poly(arena, 3);
    set(*p, 3, 0, 0, 1);
    set(*p, 0, 3, 0, 1);
    set(*p, 0, 0, 3, 1);
    set(*p, 0, 0, 0, -1);
    return p;
}

Shape* quartic_torus(Scene_Arena& arena) { return torus(arena, 0); }
Shape* sturm_torus(Scene_Arena& arena) { return torus(arena, 1); }
Shape* cubic_surface(Scene_Arena& arena) { return cubic(arena); }

Shape* cylinder(Scene_Arena& arena) {
    Quadric* q = create_quadric(arena);
    q->square_terms = {1, 0, 1};
    q->constant = -1;
    q->non_zero_square_terms = 1;
    return q;
}

Shape* triangle(Scene_Arena& arena) {
    Triangle* t = create_triangle(arena);
    t->p1 = {-1, -1, 0};
    t->p2 = {1, -1, 0};
    t->p3 = {0, 1, 0};
    compute_triangle(*t);
    return t;
}

void BM_torus_quartic(benchmark::State& state) { run_shape(state, quartic_torus, false); }
void BM_torus_sturm(benchmark::State& state) { run_shape(state, sturm_torus, false); }
void BM_cubic_general(benchmark::State& state) { run_shape(state, cubic_surface, false); }
void BM_quadric_primary(benchmark::State& state) { run_shape(state, cylinder, true); }
void BM_quadric_secondary(benchmark::State& state) { run_shape(state, cylinder, false); }
void BM_triangle_primary(benchmark::State& state) { run_shape(state, triangle, true); }
void BM_triangle_secondary(benchmark::State& state) { run_shape(state, triangle, false); }

BENCHMARK(BM_torus_quartic);
BENCHMARK(BM_torus_sturm);
BENCHMARK(BM_cubic_general);
BENCHMARK(BM_quadric_primary);
BENCHMARK(BM_quadric_secondary);
BENCHMARK(BM_triangle_primary);
BENCHMARK(BM_triangle_secondary);

}  // namespace
}  // namespace lumiko
