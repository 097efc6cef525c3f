// Subdivision of a patch's control net by de Casteljau halving: the per-ray descent of patch
// type 2 and the stored tree of Bezier_Node records of type 3.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "geometry/vector.h"
#include "shapes/bicubic_patch.h"

namespace lumiko {

// Sixteen control points, P(4i + j) at row i, column j.
using Bezier_Piece = std::array<Vector, 16>;

struct Bezier_Node {
    std::int16_t node_type = 0;  // 0 interior, 1 leaf
    Vector node_center;
    double node_radius_squared = 0.0;
    std::int16_t child_count = 0;  // interior nodes: 2 or 4
    // Interior nodes: child_count children. Leaves: the corners P0, P3, P15, P12 in this order.
    std::unique_ptr<std::unique_ptr<Bezier_Node>[]> children;
    std::unique_ptr<Vector[]> vertices;
};

// Halves every row (across the v range) or every column (across the u range); `near` gets the
// half that starts at each row's or column's first point. Either output may be the input.
void halve_rows(const Bezier_Piece& piece, Bezier_Piece& near, Bezier_Piece& far);
void halve_columns(const Bezier_Piece& piece, Bezier_Piece& near, Bezier_Piece& far);

// The largest distance of the piece's points from the plane through three of its corners, or
// -1 when no plane can be formed.
double patch_flatness(const Bezier_Piece& piece);
double point_plane_distance(const Vector& point, const Vector& normal, double d);
bool flat_enough(const Bicubic_Patch& patch, const Bezier_Piece& piece);

// The piece's corner triangles (P0, P3, P15) and (P0, P15, P12).
void intersect_flat_piece(const Ray& ray, const Bicubic_Patch& patch, const Bezier_Piece& piece,
                          Patch_Hit_List& hits);
// Type 2: halves the piece for this ray until it is flat enough or the levels run out.
void subdivide_and_intersect(int level, const Ray& ray, const Bicubic_Patch& patch,
                             const Bezier_Piece& piece, Patch_Hit_List& hits);

// Type 3: the tree of the piece. A failed allocation prints its message on standard output and
// throws Exit_Request{1}.
std::unique_ptr<Bezier_Node> build_node(int depth, const Bezier_Piece& piece,
                                        const Bicubic_Patch& patch);
// Releases a node and everything below it.
void free_node(std::unique_ptr<Bezier_Node> node);
void intersect_node(int level, const Ray& ray, const Bicubic_Patch& patch, const Bezier_Node& node,
                    Patch_Hit_List& hits);

// Bytes of the tree build_node would make for the patch, or of the pieces a type-2 descent
// would visit if they were stored; counting stops once the sum passes `limit`.
std::size_t subdivision_bytes(const Bicubic_Patch& patch, std::size_t limit);

}  // namespace lumiko
