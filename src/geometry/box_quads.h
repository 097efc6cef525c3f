// Testing a ray against boxes four at a time: the nodes of the bounding hierarchy and the
// short lists that are scanned rather than searched.
//
// The tests run on the widest vector unit the processor has (four boxes in one step with AVX,
// two steps of two otherwise). Which one runs changes nothing but the time: both give the same
// answers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lumiko {

// Up to four boxes side by side: bounds[side][axis][child], side 0 the lower corner. Child c is
// the object at list position child[c] when bit c of object_mask is set, the node child[c] of
// the same array when bit c of node_mask is set, and unused when neither is (its box is empty,
// which no ray meets).
struct alignas(32) Box_Quad {
    double bounds[2][3][4];
    std::uint32_t child[4];
    std::uint32_t object_mask;
    std::uint32_t node_mask;
};

// A ray prepared for slab tests: its origin, the inverse of its direction, and the signs of its
// direction (bit a set when component a is negative, −0 included, as the sign of its inverse
// is). The signs tell the side of a box the ray enters by (the upper one when negative), so that
// no test needs a minimum or maximum per axis; taken from the direction, they are known before
// the divisions end.
struct Quad_Ray {
    double origin[3];
    double inverse[3];
    unsigned negative;
};

// Walks the hierarchy whose root is quads[0]: writes to `out` the list position of every object
// whose box the ray meets, in no particular order, and returns how many. `out` has room for
// every object of the hierarchy.
std::size_t walk_box_quads(const Box_Quad* quads, const Quad_Ray& ray, std::uint32_t* out);

// Tests the boxes of `count` nodes holding list positions 4k ... 4k + 3: sets bit p % 64 of
// met[p / 64] when the ray meets the box of position p (and p is an object), leaving the other
// bits as they are.
void scan_box_quads(const Box_Quad* quads, std::size_t count, const Quad_Ray& ray,
                    std::uint64_t* met);

// The same for the positions whose bits are set in `listed` (`words` words): tests only the
// nodes that hold such a position, and sets in `met` the bits of the listed positions whose
// boxes the ray meets.
void scan_listed_box_quads(const Box_Quad* quads, const std::uint64_t* listed, std::size_t words,
                           const Quad_Ray& ray, std::uint64_t* met);

// Whether the wide vector unit is used (for tests that compare the two).
bool box_quads_use_avx();
void box_quads_force_narrow(bool narrow);

}  // namespace lumiko
