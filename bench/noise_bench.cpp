// Calls per second of Noise, DNoise and Turbulence over a spread of texture-space points.
#include <benchmark/benchmark.h>

#include "textures/noise.h"

namespace {

using namespace lumiko;

// A walk through texture space that crosses lattice cells at an irregular rate, so the hash
// lookups do not repeat from call to call.
struct Walk {
    double x = 0.13, y = -2.71, z = 5.37;
    void step() {
        x += 0.731;
        y += 0.417;
        z -= 0.293;
    }
};

void BM_Noise(benchmark::State& state) {
    initialize_noise();
    Walk p;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Noise(p.x, p.y, p.z));
        p.step();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Noise);

void BM_DNoise(benchmark::State& state) {
    initialize_noise();
    Walk p;
    Vector d;
    for (auto _ : state) {
        DNoise(d, p.x, p.y, p.z);
        benchmark::DoNotOptimize(d);
        p.step();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DNoise);

void BM_Turbulence(benchmark::State& state) {
    initialize_noise();
    Walk p;
    for (auto _ : state) {
        benchmark::DoNotOptimize(Turbulence(p.x, p.y, p.z));
        p.step();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Turbulence);

}  // namespace

BENCHMARK_MAIN();
