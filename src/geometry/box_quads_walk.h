// The walk and the scan over Box_Quad nodes, written once for each vector unit's box test.
// Included only by the files that supply a test (box_quads.cpp, box_quads_avx.cpp); each uses
// its own test type, so the two compiled walks never stand for one another.
#pragma once

#include "geometry/box_quads.h"

namespace lumiko::box_quads_detail {

// A test type is built from the ray once for a whole walk or scan (so that its values stay in
// registers), and `meets(node)` gives bit c set when the ray meets child c's box. Boxes are
// padded, so a ray grazing a face (where a zero direction component can make a slab bound not a
// number) is far from the shape inside and either answer is right.

// Where a test finds the near and far bound of each axis in a node, for rays whose direction has
// the sign bits `Negative` (see Quad_Ray): bounds[side][axis] as an index into the node's bounds
// seen as one array of four-wide rows. Known when the test is compiled, so each row is a fixed
// offset.
template <unsigned Negative>
struct Slab_Rows {
    static constexpr int near_row(int axis) { return 4 * (3 * static_cast<int>(Negative >> axis & 1u) + axis); }
    static constexpr int far_row(int axis) { return 4 * (3 * (1 - static_cast<int>(Negative >> axis & 1u)) + axis); }
};

// Runs body.template operator()<N>() with N the ray's sign bits, a constant from 0 to 7.
template <class Body>
inline auto with_signs(unsigned negative, Body&& body) {
    switch (negative & 7u) {
        case 0: return body.template operator()<0>();
        case 1: return body.template operator()<1>();
        case 2: return body.template operator()<2>();
        case 3: return body.template operator()<3>();
        case 4: return body.template operator()<4>();
        case 5: return body.template operator()<5>();
        case 6: return body.template operator()<6>();
        default: return body.template operator()<7>();
    }
}

template <class Meets>
inline std::size_t walk_signed(const Box_Quad* quads, const Quad_Ray& ray, std::uint32_t* out) {
    const Meets meets(ray);
    // Nodes met and not yet opened. A node stands for at least one level of the binary tree it
    // was made from, which is at most 40 levels split by cost and then levels that halve (32 at
    // most for a 32-bit count), and opening a node adds at most three.
    std::uint32_t stack[3 * 72 + 1];
    int top = 0;
    std::size_t found = 0;
    std::uint32_t current = 0;
    for (;;) {
        const Box_Quad& node = quads[current];
        const unsigned met = meets(node);
        for (unsigned objects = met & node.object_mask; objects != 0; objects &= objects - 1) {
            out[found++] = node.child[__builtin_ctz(objects)];
        }
        for (unsigned nodes = met & node.node_mask; nodes != 0; nodes &= nodes - 1) {
            stack[top++] = node.child[__builtin_ctz(nodes)];
        }
        if (top == 0) return found;
        current = stack[--top];
    }
}

template <class Meets>
inline void scan_signed(const Box_Quad* quads, std::size_t count, const Quad_Ray& ray,
                        std::uint64_t* met) {
    const Meets meets(ray);
    // Sixteen nodes fill a word of the mask.
    for (std::size_t first = 0; first < count; first += 16) {
        const std::size_t end = count - first < 16 ? count : first + 16;
        std::uint64_t bits = 0;
        for (std::size_t k = first; k < end; ++k) {
            const unsigned objects = meets(quads[k]) & quads[k].object_mask;
            bits |= static_cast<std::uint64_t>(objects) << (4 * (k - first));
        }
        met[first / 16] |= bits;
    }
}

template <class Meets>
inline void scan_listed_signed(const Box_Quad* quads, const std::uint64_t* listed,
                               std::size_t words, const Quad_Ray& ray, std::uint64_t* met) {
    const Meets meets(ray);
    for (std::size_t w = 0; w < words; ++w) {
        // Bit 4k of `nodes` set when node 16w + k holds a listed position.
        std::uint64_t nodes = listed[w] | listed[w] >> 1;
        nodes = (nodes | nodes >> 2) & 0x1111111111111111u;
        std::uint64_t found = 0;
        for (; nodes != 0; nodes &= nodes - 1) {
            const int shift = __builtin_ctzll(nodes);
            found |= static_cast<std::uint64_t>(meets(quads[16 * w + shift / 4])) << shift;
        }
        met[w] |= found & listed[w];
    }
}

// The walk and the scans with the test Meets<N> for the ray's sign bits N.
template <template <unsigned> class Meets>
inline std::size_t walk(const Box_Quad* quads, const Quad_Ray& ray, std::uint32_t* out) {
    return with_signs(ray.negative, [&]<unsigned N>() { return walk_signed<Meets<N>>(quads, ray, out); });
}

template <template <unsigned> class Meets>
inline void scan(const Box_Quad* quads, std::size_t count, const Quad_Ray& ray, std::uint64_t* met) {
    with_signs(ray.negative, [&]<unsigned N>() { scan_signed<Meets<N>>(quads, count, ray, met); });
}

template <template <unsigned> class Meets>
inline void scan_listed(const Box_Quad* quads, const std::uint64_t* listed, std::size_t words,
                        const Quad_Ray& ray, std::uint64_t* met) {
    with_signs(ray.negative,
               [&]<unsigned N>() { scan_listed_signed<Meets<N>>(quads, listed, words, ray, met); });
}

// The wide unit's walk and scan (box_quads_avx.cpp).
std::size_t walk_avx(const Box_Quad* quads, const Quad_Ray& ray, std::uint32_t* out);
void scan_avx(const Box_Quad* quads, std::size_t count, const Quad_Ray& ray, std::uint64_t* met);
void scan_listed_avx(const Box_Quad* quads, const std::uint64_t* listed, std::size_t words,
                     const Quad_Ray& ray, std::uint64_t* met);

}  // namespace lumiko::box_quads_detail
