// The box tests on the AVX unit. This file alone is compiled for AVX, and it holds nothing that
// another file could share (no library templates, no inline functions of other headers), so no
// AVX instruction can reach a path that runs on a processor without it.
#include <immintrin.h>

#include "geometry/box_quads_walk.h"

namespace lumiko::box_quads_detail {

namespace {

struct Meets_Avx {
    unsigned operator()(const Quad_Ray& r, const double (&bounds)[2][3][4]) const {
        __m256d near = _mm256_setzero_pd();
        __m256d far = _mm256_set1_pd(__builtin_inf());
        for (int axis = 0; axis < 3; ++axis) {
            const __m256d o = _mm256_set1_pd(r.origin[axis]);
            const __m256d inverse = _mm256_set1_pd(r.inverse[axis]);
            const __m256d lower = _mm256_load_pd(bounds[r.near_side[axis]][axis]);
            const __m256d upper = _mm256_load_pd(bounds[1 - r.near_side[axis]][axis]);
            near = _mm256_max_pd(_mm256_mul_pd(_mm256_sub_pd(lower, o), inverse), near);
            far = _mm256_min_pd(_mm256_mul_pd(_mm256_sub_pd(upper, o), inverse), far);
        }
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(near, far, _CMP_LE_OQ)));
    }
};

}  // namespace

std::size_t walk_avx(const Box_Quad* quads, const Quad_Ray& ray, std::uint32_t* out) {
    return walk(quads, ray, out, Meets_Avx{});
}

std::uint64_t scan_avx(const Box_Quad* quads, std::size_t count, const Quad_Ray& ray) {
    return scan(quads, count, ray, Meets_Avx{});
}

}  // namespace lumiko::box_quads_detail
