// The box tests on the AVX unit. This file alone is compiled for AVX, and it holds nothing that
// another file could share (no library templates, no inline functions of other headers), so no
// AVX instruction can reach a path that runs on a processor without it.
#include <immintrin.h>

#include "geometry/box_quads_walk.h"

namespace lumiko::box_quads_detail {

namespace {

template <unsigned Negative>
class Meets_Avx {
  public:
    explicit Meets_Avx(const Quad_Ray& ray) {
        for (int axis = 0; axis < 3; ++axis) {
            origin_[axis] = _mm256_set1_pd(ray.origin[axis]);
            negated_inverse_[axis] = _mm256_set1_pd(-ray.inverse[axis]);
        }
    }

    unsigned operator()(const Box_Quad& node) const {
        using Rows = Slab_Rows<Negative>;
        const double* bounds = &node.bounds[0][0][0];
        __m256d near = _mm256_setzero_pd();
        __m256d far = _mm256_set1_pd(__builtin_inf());
        // (origin − bound) · −inverse is (bound − origin) · inverse to the bit, up to the sign
        // of a zero, which no comparison below sees; in this order the bound is read straight
        // from memory by the subtraction.
        for (int axis = 0; axis < 3; ++axis) {
            const __m256d lower = _mm256_load_pd(bounds + Rows::near_row(axis));
            const __m256d upper = _mm256_load_pd(bounds + Rows::far_row(axis));
            near = _mm256_max_pd(_mm256_mul_pd(_mm256_sub_pd(origin_[axis], lower), negated_inverse_[axis]), near);
            far = _mm256_min_pd(_mm256_mul_pd(_mm256_sub_pd(origin_[axis], upper), negated_inverse_[axis]), far);
        }
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(near, far, _CMP_LE_OQ)));
    }

  private:
    __m256d origin_[3];
    __m256d negated_inverse_[3];
};

}  // namespace

std::size_t walk_avx(const Box_Quad* quads, const Quad_Ray& ray, std::uint32_t* out) {
    return walk<Meets_Avx>(quads, ray, out);
}

void scan_avx(const Box_Quad* quads, std::size_t count, const Quad_Ray& ray, std::uint64_t* met) {
    scan<Meets_Avx>(quads, count, ray, met);
}

void scan_listed_avx(const Box_Quad* quads, const std::uint64_t* listed, std::size_t words,
                     const Quad_Ray& ray, std::uint64_t* met) {
    scan_listed<Meets_Avx>(quads, listed, words, ray, met);
}

}  // namespace lumiko::box_quads_detail
