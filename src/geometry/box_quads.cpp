// The box tests on the SSE2 unit, and the choice between them and the AVX ones.
#include "geometry/box_quads.h"

#include <cmath>

#include <emmintrin.h>

#include "geometry/box_quads_walk.h"

namespace lumiko {

namespace {

using namespace box_quads_detail;

// Negative is the ray's sign bits known at compile time. Slab_Rows<Negative> gives, for each axis,
// the rows of bounds that serve as the near and the far side, so the loop needs no per-axis
// minimum or maximum.
template <unsigned Negative>
class Meets_Sse2 {
  public:
    // Each axis's origin and negated inverse are copied into both lanes. Because the inverse is
    // negated, (origin − bound)·(−inverse) equals (bound − origin)·inverse, the distance along the
    // ray to that slab.
    explicit Meets_Sse2(const Quad_Ray& ray) {
        for (int axis = 0; axis < 3; ++axis) {
            origin_[axis] = _mm_set1_pd(ray.origin[axis]);
            negated_inverse_[axis] = _mm_set1_pd(-ray.inverse[axis]);
        }
    }

    // Returns a four-bit mask in which bit c is set when the ray meets child c's box.
    unsigned operator()(const Box_Quad& node) const {
        using Rows = Slab_Rows<Negative>;
        const double* bounds = &node.bounds[0][0][0];
        // near starts at 0 so that a box lying wholly behind the origin is not met, and far starts
        // at infinity. Lanes 0–1 and 2–3 cover the four children in two steps of two.
        __m128d near_01 = _mm_setzero_pd();
        __m128d near_23 = _mm_setzero_pd();
        __m128d far_01 = _mm_set1_pd(INFINITY);
        __m128d far_23 = far_01;
        for (int axis = 0; axis < 3; ++axis) {
            const double* lower = bounds + Rows::near_row(axis);
            const double* upper = bounds + Rows::far_row(axis);
            const __m128d o = origin_[axis];
            // (origin − bound) · −inverse: as in the AVX test.
            const __m128d inverse = negated_inverse_[axis];
            // _mm_load_pd needs 16-byte alignment. Box_Quad is 32-byte aligned and each row holds
            // four doubles, so offsets 0 and 2 meet it. When a slab value is not a number, max and
            // min return their second operand, the running bound.
            near_01 = _mm_max_pd(_mm_mul_pd(_mm_sub_pd(o, _mm_load_pd(lower)), inverse), near_01);
            near_23 = _mm_max_pd(_mm_mul_pd(_mm_sub_pd(o, _mm_load_pd(lower + 2)), inverse), near_23);
            far_01 = _mm_min_pd(_mm_mul_pd(_mm_sub_pd(o, _mm_load_pd(upper)), inverse), far_01);
            far_23 = _mm_min_pd(_mm_mul_pd(_mm_sub_pd(o, _mm_load_pd(upper + 2)), inverse), far_23);
        }
        // Each movemask gives two bits, and the upper pair is shifted into bits 2–3. Example:
        // children 0 and 3 met gives 0b01 | 0b10 << 2 = 9.
        return static_cast<unsigned>(_mm_movemask_pd(_mm_cmple_pd(near_01, far_01)) |
                                     _mm_movemask_pd(_mm_cmple_pd(near_23, far_23)) << 2);
    }

  private:
    __m128d origin_[3];
    __m128d negated_inverse_[3];
};

// __builtin_cpu_init has to come before __builtin_cpu_supports because this runs during static
// initialisation, possibly before the runtime has filled in the CPU data.
bool processor_has_avx() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}

// Read by every worker; set once before tracing (and by tests).
bool use_avx = processor_has_avx();

}  // namespace

// Both paths fill `out` with the same positions; the choice changes only the speed.
std::size_t walk_box_quads(const Box_Quad* quads, const Quad_Ray& ray, std::uint32_t* out) {
    return use_avx ? walk_avx(quads, ray, out) : walk<Meets_Sse2>(quads, ray, out);
}

void scan_box_quads(const Box_Quad* quads, std::size_t count, const Quad_Ray& ray,
                    std::uint64_t* met) {
    if (use_avx) {
        scan_avx(quads, count, ray, met);
    } else {
        scan<Meets_Sse2>(quads, count, ray, met);
    }
}

void scan_listed_box_quads(const Box_Quad* quads, const std::uint64_t* listed, std::size_t words,
                           const Quad_Ray& ray, std::uint64_t* met) {
    if (use_avx) {
        scan_listed_avx(quads, listed, words, ray, met);
    } else {
        scan_listed<Meets_Sse2>(quads, listed, words, ray, met);
    }
}

bool box_quads_use_avx() { return use_avx; }

// Passing false detects support again, so AVX is used only if the processor has it. Passing true
// always selects the SSE2 path.
void box_quads_force_narrow(bool narrow) { use_avx = !narrow && processor_has_avx(); }

}  // namespace lumiko
