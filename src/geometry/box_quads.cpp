// The box tests on the SSE2 unit, and the choice between them and the AVX ones.
#include "geometry/box_quads.h"

#include <cmath>

#include <emmintrin.h>

#include "geometry/box_quads_walk.h"

namespace lumiko {

namespace {

using namespace box_quads_detail;

struct Meets_Sse2 {
    unsigned operator()(const Quad_Ray& r, const double (&bounds)[2][3][4]) const {
        __m128d near_01 = _mm_setzero_pd();
        __m128d near_23 = _mm_setzero_pd();
        __m128d far_01 = _mm_set1_pd(INFINITY);
        __m128d far_23 = far_01;
        for (int axis = 0; axis < 3; ++axis) {
            const __m128d o = _mm_set1_pd(r.origin[axis]);
            const __m128d inverse = _mm_set1_pd(r.inverse[axis]);
            const double* lower = bounds[r.near_side[axis]][axis];
            const double* upper = bounds[1 - r.near_side[axis]][axis];
            near_01 = _mm_max_pd(_mm_mul_pd(_mm_sub_pd(_mm_load_pd(lower), o), inverse), near_01);
            near_23 = _mm_max_pd(_mm_mul_pd(_mm_sub_pd(_mm_load_pd(lower + 2), o), inverse), near_23);
            far_01 = _mm_min_pd(_mm_mul_pd(_mm_sub_pd(_mm_load_pd(upper), o), inverse), far_01);
            far_23 = _mm_min_pd(_mm_mul_pd(_mm_sub_pd(_mm_load_pd(upper + 2), o), inverse), far_23);
        }
        return static_cast<unsigned>(_mm_movemask_pd(_mm_cmple_pd(near_01, far_01)) |
                                     _mm_movemask_pd(_mm_cmple_pd(near_23, far_23)) << 2);
    }
};

bool processor_has_avx() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}

// Read by every worker; set once before tracing (and by tests).
bool use_avx = processor_has_avx();

}  // namespace

Quad_Ray make_quad_ray(const double (&origin)[3], const double (&direction)[3]) {
    Quad_Ray r;
    for (int axis = 0; axis < 3; ++axis) {
        r.origin[axis] = origin[axis];
        r.inverse[axis] = 1.0 / direction[axis];
        r.near_side[axis] = std::signbit(r.inverse[axis]) ? 1 : 0;
    }
    return r;
}

std::size_t walk_box_quads(const Box_Quad* quads, const Quad_Ray& ray, std::uint32_t* out) {
    return use_avx ? walk_avx(quads, ray, out) : walk(quads, ray, out, Meets_Sse2{});
}

std::uint64_t scan_box_quads(const Box_Quad* quads, std::size_t count, const Quad_Ray& ray) {
    return use_avx ? scan_avx(quads, count, ray) : scan(quads, count, ray, Meets_Sse2{});
}

bool box_quads_use_avx() { return use_avx; }

void box_quads_force_narrow(bool narrow) { use_avx = !narrow && processor_has_avx(); }

}  // namespace lumiko
