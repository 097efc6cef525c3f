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
// Where a test finds the near and far bound of each axis in a node: bounds[side][axis] as an
// index into the node's bounds seen as one array of four-wide rows.
struct Slab_Rows {
    int near_row[3];
    int far_row[3];
    explicit Slab_Rows(const Quad_Ray& ray) {
        for (int axis = 0; axis < 3; ++axis) {
            const int near_side = static_cast<int>(ray.negative >> axis & 1u);
            near_row[axis] = 4 * (3 * near_side + axis);
            far_row[axis] = 4 * (3 * (1 - near_side) + axis);
        }
    }
};

template <class Meets>
inline std::size_t walk(const Box_Quad* quads, const Quad_Ray& ray, std::uint32_t* out) {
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
inline void scan(const Box_Quad* quads, std::size_t count, const Quad_Ray& ray,
                 std::uint64_t* met) {
    const Meets meets(ray);
    for (std::size_t k = 0; k < count; ++k) {
        const unsigned objects = meets(quads[k]) & quads[k].object_mask;
        met[k / 16] |= static_cast<std::uint64_t>(objects) << (4 * (k % 16));
    }
}

template <class Meets>
inline void scan_listed(const Box_Quad* quads, const std::uint64_t* listed, std::size_t words,
                        const Quad_Ray& ray, std::uint64_t* met) {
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

// The wide unit's walk and scan (box_quads_avx.cpp).
std::size_t walk_avx(const Box_Quad* quads, const Quad_Ray& ray, std::uint32_t* out);
void scan_avx(const Box_Quad* quads, std::size_t count, const Quad_Ray& ray, std::uint64_t* met);
void scan_listed_avx(const Box_Quad* quads, const std::uint64_t* listed, std::size_t words,
                     const Quad_Ray& ray, std::uint64_t* met);

}  // namespace lumiko::box_quads_detail
