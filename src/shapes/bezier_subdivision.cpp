// Patch subdivision: de Casteljau halving at 1/2, flatness, the per-ray descent (type 2) and the
// node tree built once (type 3).
#include "shapes/bezier_subdivision.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "run/exit_request.h"

namespace lumiko {

namespace {

// Halves the cubic p[0..3] into near and far, written `stride` apart.
void halve_curve(const Vector p[4], int stride, Vector* near, Vector* far) {
    const Vector p0 = p[0];
    const Vector p1 = p[1];
    const Vector p2 = p[2];
    const Vector p3 = p[3];
    const Vector q1 = 0.5 * (p0 + p1);
    const Vector q2 = 0.5 * (p1 + p2);
    const Vector q3 = 0.5 * (p2 + p3);
    const Vector r1 = 0.5 * (q1 + q2);
    const Vector r2 = 0.5 * (q2 + q3);
    const Vector m = 0.5 * (r1 + r2);
    near[0] = p0;
    near[stride] = q1;
    near[2 * stride] = r1;
    near[3 * stride] = m;
    far[0] = m;
    far[stride] = r2;
    far[2 * stride] = q3;
    far[3 * stride] = p3;
}

[[noreturn]] void allocation_failed(const char* message) {
    std::printf("%s", message);
    std::fflush(stdout);
    throw Exit_Request{1};
}

void piece_bounding_sphere(const Bezier_Piece& piece, Vector& center, double& radius_squared) {
    Vector sum{0, 0, 0};
    for (const Vector& p : piece) sum += p;
    center = 0.0625 * sum;
    radius_squared = 0.0;
    for (const Vector& p : piece) {
        const Vector d = p - center;
        const double r2 = dot(d, d);
        if (r2 > radius_squared) radius_squared = r2;
    }
}

// Halvings beyond this many leave pieces below the precision of their coordinates (2^-64 of
// the patch), so no step limit takes the descent deeper; it also bounds the recursion, which
// must not run through the stack for steps in the thousands.
constexpr int max_halvings = 64;

bool halves_rows(const Bicubic_Patch& patch, int level) {
    return level < patch.u_steps && level < max_halvings;
}

bool halves_columns(const Bicubic_Patch& patch, int level) {
    return level < patch.v_steps && level < max_halvings;
}

// How a piece at `level` is cut: 0 not at all (a final piece), 2 or 4 parts. Rows are halved
// while level < u_steps, columns while level < v_steps.
int parts_of(const Bicubic_Patch& patch, int level, const Bezier_Piece& piece) {
    if (flat_enough(patch, piece)) return 0;
    const bool rows = halves_rows(patch, level);
    const bool columns = halves_columns(patch, level);
    if (rows && columns) return 4;
    if (rows || columns) return 2;
    return 0;
}

// The parts of a piece that parts_of says is cut, in the order of the tree's children.
int cut_piece(const Bicubic_Patch& patch, int level, const Bezier_Piece& piece,
              Bezier_Piece parts[4]) {
    const bool rows = halves_rows(patch, level);
    const bool columns = halves_columns(patch, level);
    if (rows && columns) {
        halve_rows(piece, parts[0], parts[1]);
        halve_columns(parts[0], parts[0], parts[2]);
        halve_columns(parts[1], parts[1], parts[3]);
        return 4;
    }
    if (rows) {
        halve_rows(piece, parts[0], parts[1]);
    } else {
        halve_columns(piece, parts[0], parts[1]);
    }
    return 2;
}

void test_triangle(const Ray& ray, const Bicubic_Patch& patch, const Vector& a, const Vector& b,
                   const Vector& c, Patch_Hit_List& hits) {
    Vector n;
    double d;
    double depth;
    Vector point;
    Vector normal;
    if (plane_from_points(a, b, c, n, d) &&
        intersect_patch_triangle(patch.patch_type, ray, a, b, c, n, d, n, n, n, depth, point,
                                 normal)) {
        record_hit(hits, point, n, depth);
    }
}

// Adds the bytes of the piece's node and everything below it to `bytes`, stopping once the sum
// passes `limit`.
void count_node_bytes(int level, const Bezier_Piece& piece, const Bicubic_Patch& patch,
                      std::size_t limit, std::size_t& bytes) {
    if (bytes > limit) return;
    const int parts = parts_of(patch, level, piece);
    bytes += sizeof(Bezier_Node);
    if (parts == 0) {
        bytes += 4 * sizeof(Vector);
        return;
    }
    bytes += static_cast<std::size_t>(parts) * sizeof(std::unique_ptr<Bezier_Node>);
    Bezier_Piece cut[4];
    cut_piece(patch, level, piece, cut);
    for (int k = 0; k < parts; ++k) count_node_bytes(level + 1, cut[k], patch, limit, bytes);
}

}  // namespace

void halve_rows(const Bezier_Piece& piece, Bezier_Piece& near, Bezier_Piece& far) {
    for (int i = 0; i < 4; ++i) {
        const Vector row[4] = {piece[4 * i], piece[4 * i + 1], piece[4 * i + 2], piece[4 * i + 3]};
        halve_curve(row, 1, &near[4 * i], &far[4 * i]);
    }
}

void halve_columns(const Bezier_Piece& piece, Bezier_Piece& near, Bezier_Piece& far) {
    // Each column is read whole before either output is written, so both may be the input.
    for (int j = 0; j < 4; ++j) {
        const Vector column[4] = {piece[j], piece[4 + j], piece[8 + j], piece[12 + j]};
        halve_curve(column, 4, &near[j], &far[j]);
    }
}

double point_plane_distance(const Vector& point, const Vector& normal, double d) {
    const double l = length(normal);
    if (l < 1e-10) return 0.0;
    return (dot(normal, point) + d) / l;
}

double patch_flatness(const Bezier_Piece& piece) {
    const Vector& a = piece[0];
    Vector b;
    const Vector& c = piece[12];
    if (length(piece[0] - piece[3]) >= 1e-10) {
        b = piece[3];
    } else {
        b = piece[15];
        if (length(piece[0] - piece[15]) < 1e-10) return -1.0;
    }
    if (length(b - c) < 1e-10) return -1.0;
    Vector n;
    double d;
    if (!plane_from_points(a, b, c, n, d)) return -1.0;
    double largest = 0.0;
    for (const Vector& p : piece) {
        const double distance = std::fabs(point_plane_distance(p, n, d));
        if (distance > largest) largest = distance;
    }
    return largest;
}

bool flat_enough(const Bicubic_Patch& patch, const Bezier_Piece& piece) {
    const double x = patch_flatness(piece);
    return x >= 0.0 && x < patch.flatness;
}

void intersect_flat_piece(const Ray& ray, const Bicubic_Patch& patch, const Bezier_Piece& piece,
                          Patch_Hit_List& hits) {
    if (hits.full()) return;
    test_triangle(ray, patch, piece[0], piece[3], piece[15], hits);
    if (hits.full()) return;
    test_triangle(ray, patch, piece[0], piece[15], piece[12], hits);
}

void subdivide_and_intersect(int level, const Ray& ray, const Bicubic_Patch& patch,
                             const Bezier_Piece& piece, Patch_Hit_List& hits) {
    if (hits.full()) return;
    Vector center;
    double radius_squared;
    piece_bounding_sphere(piece, center, radius_squared);
    if (!sphere_may_hit(ray, center, radius_squared)) return;
    const int parts = parts_of(patch, level, piece);
    if (parts == 0) {
        intersect_flat_piece(ray, patch, piece, hits);
        return;
    }
    // The parts live in this step's own storage.
    Bezier_Piece cut[4];
    cut_piece(patch, level, piece, cut);
    for (int k = 0; k < parts; ++k) subdivide_and_intersect(level + 1, ray, patch, cut[k], hits);
}

std::unique_ptr<Bezier_Node> build_node(int depth, const Bezier_Piece& piece,
                                        const Bicubic_Patch& patch) {
    std::unique_ptr<Bezier_Node> node(new (std::nothrow) Bezier_Node);
    if (node == nullptr) allocation_failed("Failed to allocate Bezier node\n");
    piece_bounding_sphere(piece, node->node_center, node->node_radius_squared);
    const int parts = parts_of(patch, depth, piece);
    if (parts <= 0) {
        node->node_type = 1;
        node->vertices.reset(new (std::nothrow) Vector[4]);
        if (node->vertices == nullptr) allocation_failed("Failed to allocate Bezier vertices\n");
        node->vertices[0] = piece[0];
        node->vertices[1] = piece[3];
        node->vertices[2] = piece[15];
        node->vertices[3] = piece[12];
        return node;
    }
    node->node_type = 0;
    node->children.reset(new (std::nothrow) std::unique_ptr<Bezier_Node>[parts]);
    if (node->children == nullptr) allocation_failed("Failed to allocate Bezier children\n");
    Bezier_Piece cut[4];
    cut_piece(patch, depth, piece, cut);
    for (int k = 0; k < parts; ++k) node->children[k] = build_node(depth + 1, cut[k], patch);
    node->child_count = static_cast<std::int16_t>(parts);
    return node;
}

void free_node(std::unique_ptr<Bezier_Node> node) {
    // The children and vertices go with the node they belong to.
    node.reset();
}

void intersect_node(int level, const Ray& ray, const Bicubic_Patch& patch, const Bezier_Node& node,
                    Patch_Hit_List& hits) {
    if (hits.full() || !sphere_may_hit(ray, node.node_center, node.node_radius_squared)) return;
    switch (node.node_type) {
        case 0:
            for (int k = 0; k < node.child_count; ++k) {
                intersect_node(level + 1, ray, patch, *node.children[k], hits);
            }
            return;
        case 1: {
            const Vector* w = node.vertices.get();
            test_triangle(ray, patch, w[0], w[1], w[2], hits);
            if (hits.full()) return;
            test_triangle(ray, patch, w[0], w[2], w[3], hits);
            return;
        }
        default:
            std::printf("Bad Node type at depth %d\n", level);
            return;
    }
}

std::size_t subdivision_bytes(const Bicubic_Patch& patch, std::size_t limit) {
    std::size_t bytes = 0;
    count_node_bytes(0, patch.control_points, patch, limit, bytes);
    return bytes;
}

}  // namespace lumiko
