// Bicubic patches.
//
//   BICUBIC_PATCH type [flatness, types 2 and 3] u_steps v_steps
//       <P0> <P1> <P2> <P3>  <P4> ... <P15>
//       [COLOUR ...] [TEXTURE ... END_TEXTURE] [TRANSLATE <v>] [ROTATE <v>] [SCALE <v>] [INVERSE]
//   END_BICUBIC
#include "shapes/bicubic_patch.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "run/exit_request.h"
#include "run/options.h"
#include "run/scene_memory.h"
#include "run/trace_state.h"
#include "shapes/bezier_subdivision.h"
#include "textures/texture.h"

namespace lumiko {

namespace {

// Bernstein polynomials and their derivatives.
void bernstein(double t, double b[4]) {
    // Cubic Bernstein weights with s = 1 - t. For example, t = 0.5 gives 0.125, 0.375, 0.375,
    // 0.125, and the four weights always sum to 1.
    const double s = 1.0 - t;
    b[0] = s * s * s;
    b[1] = 3.0 * t * s * s;
    b[2] = 3.0 * t * t * s;
    b[3] = t * t * t;
}

// Derivatives of the four weights above with respect to t, so they sum to 0. For example, t = 0
// gives -3, 3, 0, 0, and t = 0.5 gives -0.75, -0.75, 0.75, 0.75.
void bernstein_derivative(double t, double b[4]) {
    const double s = 1.0 - t;
    b[0] = -3.0 * s * s;
    b[1] = 3.0 * s * (1.0 - 3.0 * t);
    b[2] = 3.0 * t * (2.0 - 3.0 * t);
    b[3] = 3.0 * t * t;
}

// Sums bu[i] * bv[j] * P(4i + j), so bu weights the rows and bv the columns. Passing derivative
// weights in one slot yields the partial derivative in that direction, which bezier_normal relies
// on.
Vector bezier_sum(const double bu[4], const double bv[4], const std::array<Vector, 16>& points) {
    Vector result{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) result += (bu[i] * bv[j]) * points[4 * i + j];
    }
    return result;
}

// 0 for x, 1 for y, 2 for z: x only when strictly largest; ties go to z, and between x and y
// alone to y.
int dominant_component(const Vector& v) {
    // For example, (3, -3, 1) gives 1 (y), and (2, 0, 2) gives 2 (z). The caller drops this axis,
    // so the projected triangle never collapses to a line.
    const double ax = std::fabs(v.x);
    const double ay = std::fabs(v.y);
    const double az = std::fabs(v.z);
    if (ax > ay && ax > az) return 0;
    if (ax <= ay && az < ay) return 1;
    return 2;
}

// A point after one coordinate is dropped: s and t are the two remaining components in axis order.
struct Flat_Point {
    double s;
    double t;
};

// The two coordinates left when component `drop` is dropped, relative to `origin`.
Flat_Point project(const Vector& v, const Vector& origin, int drop) {
    // Coordinates are taken relative to the hit point, so the point under test sits at the 2D
    // origin of the crossing test.
    const Vector r = v - origin;
    if (drop == 0) return {r.y, r.z};
    if (drop == 1) return {r.x, r.z};
    return {r.x, r.y};
}

// Tells whether edge a-b crosses the half-line t = 0, s > 0. A t of exactly 0 counts as
// non-negative. For a = (-1, -1) and b = (3, 1), the signs differ and s is mixed, so s at t = 0 is
// -1 + 1 * 4 / 2 = 1 > 0, which counts as a crossing.
bool edge_crosses(const Flat_Point& a, const Flat_Point& b) {
    const bool a_negative = a.t < 0.0;
    const bool b_negative = b.t < 0.0;
    if (a_negative == b_negative) return false;
    if (a.s > 0.0 && b.s > 0.0) return true;
    if (a.s <= 0.0 && b.s <= 0.0) return false;
    return a.s - a.t * (b.s - a.s) / (b.t - a.t) > 0.0;
}

// Normals at the three corners, interpolated at `point` along the line from va and across.
Vector interpolate_normal(const Vector& point, const Vector& va, const Vector& vb, const Vector& vc,
                          const Vector& na, const Vector& nb, const Vector& nc) {
    // m is the part of va - vc perpendicular to edge bc, pointing from va toward that edge.
    const Vector e = normalize(vb - vc);
    const Vector w = va - vc;
    const Vector m = dot(w, e) * e - w;
    const Vector m_hat = normalize(m);
    // a is how far the point has moved from va toward the line bc: 0 at va and 1 on edge bc. Below
    // 1e-10 the point is taken as va itself, which avoids dividing by a near zero.
    const double a = -dot(m_hat, point - va) / dot(m_hat, w);
    if (a < 1e-10) return na;
    // q pushes the point out from va onto line bc. h is q's fraction from vb to vc, measured on
    // the largest axis of vc - vb. For example, a point at the midpoint of bc gives a = 1 and h =
    // 0.5, so the result is the normalized average of nb and nc.
    const Vector q = va + (point - va) / a;
    const int k = dominant_component(vc - vb);
    const double h = (component(q, k) - component(vb, k)) / (component(vc, k) - component(vb, k));
    const Vector nab = na + a * (nb - na);
    const Vector nac = na + a * (nc - na);
    return normalize(nab + h * (nac - nab));
}

// Reached from all_intersections for any patch_type outside 0 to 4. It prints on standard error
// and ends the run with status 1.
void refuse_bad_patch_type() {
    std::fprintf(stderr, "Bad patch type\n");
    throw Exit_Request{1};
}

// Type 0: the grid's points are made anew for every ray.
void intersect_sampled_grid(const Ray& ray, const Bicubic_Patch& patch, Patch_Hit_List& hits) {
    // The cell widths in the unit parameter square. With u_steps = 4, u takes 0, 0.25, 0.5 and
    // 0.75, and each cell spans u to u + 0.25. Shared corners are evaluated again for every cell.
    const double du = 1.0 / patch.u_steps;
    const double dv = 1.0 / patch.v_steps;
    for (int i = 0; i < patch.u_steps; ++i) {
        const double u = i * du;
        for (int j = 0; j < patch.v_steps; ++j) {
            const double v = j * dv;
            const Vector g00 = bezier_point(u, v, patch.control_points);
            const Vector g01 = bezier_point(u, v + dv, patch.control_points);
            const Vector g10 = bezier_point(u + du, v, patch.control_points);
            const Vector g11 = bezier_point(u + du, v + dv, patch.control_points);
            const Vector triangles[2][3] = {{g00, g01, g10}, {g10, g01, g11}};
            for (const auto& t : triangles) {
                Vector n;
                double d;
                double depth;
                Vector point;
                Vector normal;
                // Degenerate triangles are skipped because plane_from_points fails for them. A
                // false result from record_hit means the list just became full, so the whole grid
                // walk stops.
                if (plane_from_points(t[0], t[1], t[2], n, d) &&
                    intersect_patch_triangle(0, ray, t[0], t[1], t[2], n, d, n, n, n, depth, point,
                                             normal) &&
                    !record_hit(hits, point, n, depth)) {
                    return;
                }
            }
        }
    }
}

// Exact zero is the mark fill_grid leaves for a cell triangle with no plane.
bool is_zero(const Vector& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

// Types 1 and 4: the stored grid. Type 1 tests a sphere around each cell first; type 4
// interpolates the smooth normals of the corners.
void intersect_stored_grid(const Ray& ray, const Bicubic_Patch& patch, Patch_Hit_List& hits) {
    // Type 4 uses corner normals and skips the per-cell sphere test; type 1 uses the flat plane
    // normal.
    const bool smooth = patch.patch_type == 4;
    for (int i = 0; i < patch.u_steps; ++i) {
        for (int j = 0; j < patch.v_steps; ++j) {
            const std::size_t c00 = patch.grid_index(i, j);
            const std::size_t c01 = patch.grid_index(i, j + 1);
            const std::size_t c10 = patch.grid_index(i + 1, j);
            const std::size_t c11 = patch.grid_index(i + 1, j + 1);
            const Vector* grid = patch.Interpolated_Grid.data();
            // Type 1 culls the whole cell with a sphere around its four corners before testing
            // either triangle.
            if (!smooth) {
                const Vector corners[4] = {grid[c00], grid[c01], grid[c10], grid[c11]};
                Vector center;
                double radius_squared;
                points_bounding_sphere(4, corners, center, radius_squared);
                if (!sphere_may_hit(ray, center, radius_squared)) continue;
            }
            const std::size_t vertices[2][3] = {{c00, c01, c10}, {c10, c01, c11}};
            for (int k = 0; k < 2; ++k) {
                // The planes are stored at the cell's c00 index: k = 0 for (c00, c01, c10) and k =
                // 1 for (c10, c01, c11), the same order fill_grid writes them in.
                const Vector& n = patch.Interpolated_Normals[c00][k];
                if (is_zero(n)) continue;
                const double d = patch.Interpolated_D[c00][k];
                const Vector& va = grid[vertices[k][0]];
                const Vector& vb = grid[vertices[k][1]];
                const Vector& vc = grid[vertices[k][2]];
                Vector na = n;
                Vector nb = n;
                Vector nc = n;
                if (smooth) {
                    na = patch.Smooth_Normals[vertices[k][0]];
                    nb = patch.Smooth_Normals[vertices[k][1]];
                    nc = patch.Smooth_Normals[vertices[k][2]];
                    // Each corner normal is flipped to the side of the flat plane normal, so the
                    // blend in interpolate_normal cannot cancel out between corners.
                    if (dot(na, n) < 0.0) na = -na;
                    if (dot(nb, n) < 0.0) nb = -nb;
                    if (dot(nc, n) < 0.0) nc = -nc;
                }
                double depth;
                Vector point;
                Vector normal;
                if (intersect_patch_triangle(smooth ? 4 : 1, ray, va, vb, vc, n, d, na, nb, nc,
                                             depth, point, normal) &&
                    !record_hit(hits, point, normal, depth)) {
                    return;
                }
            }
        }
    }
}

// The parameter of grid line i of `steps`; a grid of no cells has its one line at 0.
double grid_parameter(int i, int steps) {
    // For example, i = 3 with steps = 4 gives 0.75, and i = steps gives exactly 1.
    return steps == 0 ? 0.0 : static_cast<double>(i) / steps;
}

// Bytes per grid point: the point, two plane normals and two plane offsets, plus a smooth normal
// for type 4. These mirror the arrays allocate_grid makes.
std::size_t grid_point_bytes(const Bicubic_Patch& patch) {
    std::size_t bytes =
        sizeof(Vector) + sizeof(std::array<Vector, 2>) + sizeof(std::array<double, 2>);
    if (patch.patch_type == 4) bytes += sizeof(Vector);
    return bytes;
}

// Points of a (u_steps + 1) by (v_steps + 1) grid; for example, 4 by 4 cells give 25 points.
std::size_t grid_point_count(const Bicubic_Patch& patch) {
    return static_cast<std::size_t>(patch.u_steps + 1) *
           static_cast<std::size_t>(patch.v_steps + 1);
}

// Allocates the grid arrays (types 1, 4 and others); kept when they exist already, since the
// steps never change once the patch is read.
void allocate_grid(Bicubic_Patch& patch) {
    const std::size_t points = grid_point_count(patch);
    // Because of this early return, repeated precompute calls after a transform only refill the
    // arrays in place.
    if (patch.Interpolated_Grid.size() == points) return;
    // Each array's bad_alloc becomes a Patch_Storage_Error naming that array.
    try {
        patch.Interpolated_Grid.assign(points, Vector{});
    } catch (const std::bad_alloc&) {
        throw Patch_Storage_Error{"Failed to allocate Interpolated_Grid"};
    }
    try {
        patch.Interpolated_Normals.assign(points, {});
    } catch (const std::bad_alloc&) {
        throw Patch_Storage_Error{"Failed to allocate Interpolated_Normals"};
    }
    if (patch.patch_type == 4) {
        try {
            patch.Smooth_Normals.assign(points, Vector{});
        } catch (const std::bad_alloc&) {
            throw Patch_Storage_Error{"Failed to allocate Smooth_Normals"};
        }
    }
    try {
        patch.Interpolated_D.assign(points, {});
    } catch (const std::bad_alloc&) {
        throw Patch_Storage_Error{"Failed to allocate Interpolated_D"};
    }
}

// Three passes in a fixed order: grid points, then two planes per cell built from those points,
// then analytic normals for type 4.
void fill_grid(Bicubic_Patch& patch) {
    for (int i = 0; i <= patch.u_steps; ++i) {
        for (int j = 0; j <= patch.v_steps; ++j) {
            patch.Interpolated_Grid[patch.grid_index(i, j)] =
                bezier_point(grid_parameter(i, patch.u_steps), grid_parameter(j, patch.v_steps),
                             patch.control_points);
        }
    }
    const Vector* grid = patch.Interpolated_Grid.data();
    for (int i = 0; i < patch.u_steps; ++i) {
        for (int j = 0; j < patch.v_steps; ++j) {
            const std::size_t c00 = patch.grid_index(i, j);
            const Vector& g00 = grid[c00];
            const Vector& g01 = grid[patch.grid_index(i, j + 1)];
            const Vector& g10 = grid[patch.grid_index(i + 1, j)];
            const Vector& g11 = grid[patch.grid_index(i + 1, j + 1)];
            const Vector triangles[2][3] = {{g00, g01, g10}, {g10, g01, g11}};
            for (int k = 0; k < 2; ++k) {
                Vector n;
                double d;
                // A triangle without a plane stores a zero normal and zero offset, which
                // intersect_stored_grid skips.
                if (plane_from_points(triangles[k][0], triangles[k][1], triangles[k][2], n, d)) {
                    patch.Interpolated_Normals[c00][k] = n;
                    patch.Interpolated_D[c00][k] = d;
                } else {
                    patch.Interpolated_Normals[c00][k] = Vector{0, 0, 0};
                    patch.Interpolated_D[c00][k] = 0.0;
                }
            }
        }
    }
    // Smooth normals come from the patch derivatives at exact grid parameters, not from
    // neighbouring triangles.
    if (patch.patch_type == 4) {
        for (int i = 0; i <= patch.u_steps; ++i) {
            for (int j = 0; j <= patch.v_steps; ++j) {
                patch.Smooth_Normals[patch.grid_index(i, j)] = bezier_normal(
                    grid_parameter(i, patch.u_steps), grid_parameter(j, patch.v_steps), patch);
            }
        }
    }
}

}  // namespace

// free_node takes ownership of the raw node, and its children and vertices go with it.
void Bezier_Node_Deleter::operator()(Bezier_Node* node) const {
    free_node(std::unique_ptr<Bezier_Node>(node));
}

// Starts with one hit store; prepare_for_trace resizes to the worker count.
Bicubic_Patch::Bicubic_Patch() : Shape(bicubic_patch_type), hit_stores(1) {}

// Copies the parameters, control net and hit stores, but not the grid arrays, node tree or charged
// bytes; copy() rebuilds those through precompute_patch.
Bicubic_Patch::Bicubic_Patch(const Bicubic_Patch& other)
    : Shape(other),
      patch_type(other.patch_type),
      u_steps(other.u_steps),
      v_steps(other.v_steps),
      control_points(other.control_points),
      bounding_center(other.bounding_center),
      bounding_radius_squared(other.bounding_radius_squared),
      flatness(other.flatness),
      hit_stores(other.hit_stores) {}

Bicubic_Patch::~Bicubic_Patch() = default;

Bicubic_Patch* create_bicubic_patch(Scene_Arena& arena) { return arena.make<Bicubic_Patch>(); }

// A worker_count of zero or less still yields one store.
void Bicubic_Patch::make_hit_stores(int worker_count) {
    hit_stores.assign(static_cast<std::size_t>(worker_count < 1 ? 1 : worker_count),
                      Patch_Hit_Store{});
}

void Bicubic_Patch::prepare_for_trace(const Trace_Preparation& preparation) {
    make_hit_stores(preparation.worker_count);
}

// Each worker has its own store. Its hits are kept for one whole primary ray and cleared when the
// ray number changes, so normal() can still find them later.
Patch_Hit_Store& Bicubic_Patch::current_hit_store() {
    Patch_Hit_Store& store = hit_stores[static_cast<std::size_t>(trace().worker_index)];
    const std::uint64_t number = trace().primary_ray_number;
    if (store.primary_ray_number != number) {
        store.primary_ray_number = number;
        store.hit_count = 0;
    }
    return store;
}

// The const form does not clear the store, so looking up a normal never discards hits.
const Patch_Hit_Store& Bicubic_Patch::current_hit_store() const {
    return hit_stores[static_cast<std::size_t>(trace().worker_index)];
}

Vector bezier_point(double u, double v, const std::array<Vector, 16>& points) {
    double bu[4];
    double bv[4];
    bernstein(u, bu);
    bernstein(v, bv);
    return bezier_sum(bu, bv, points);
}

// su and sv are the unit tangents along u and v. Their cross product is unit length only when they
// are perpendicular. For example, a flat net with u along x and v along y gives (0, 0, 1). A
// tangent with squared length below 1e-10 gives (1, 0, 0).
Vector bezier_normal(double u, double v, const Bicubic_Patch& patch) {
    double bu[4];
    double bv[4];
    double du[4];
    double dv[4];
    bernstein(u, bu);
    bernstein(v, bv);
    bernstein_derivative(u, du);
    bernstein_derivative(v, dv);
    Vector su = bezier_sum(du, bv, patch.control_points);
    double l2 = dot(su, su);
    if (l2 < 1e-10) return {1, 0, 0};
    su = su / std::sqrt(l2);
    Vector sv = bezier_sum(bu, dv, patch.control_points);
    l2 = dot(sv, sv);
    if (l2 < 1e-10) return {1, 0, 0};
    sv = sv / std::sqrt(l2);
    return cross(su, sv);
}

// The plane is n·p + d = 0 with n = (a - b) × (c - b). For a = (1, 0, 0), b = origin and c = (0,
// 1, 0), n = (0, 0, 1) and d = 0. Collinear points return false and leave a fallback plane.
bool plane_from_points(const Vector& a, const Vector& b, const Vector& c, Vector& normal,
                       double& d) {
    const Vector n = cross(a - b, c - b);
    const double l = length(n);
    if (l < 1e-10) {
        normal = {1, 0, 0};
        d = -a.x;
        return false;
    }
    normal = n / l;
    d = -dot(normal, a);
    return true;
}

// The center is the centroid and the radius reaches the farthest point, so the sphere encloses
// every point without being the smallest one.
void points_bounding_sphere(int count, const Vector* points, Vector& center,
                            double& radius_squared) {
    Vector sum{0, 0, 0};
    for (int k = 0; k < count; ++k) sum += points[k];
    center = sum * (1.0 / count);
    radius_squared = 0.0;
    for (int k = 0; k < count; ++k) {
        const Vector d = points[k] - center;
        const double r2 = dot(d, d);
        if (r2 > radius_squared) radius_squared = r2;
    }
}

// Returns true when the ray starts inside. Otherwise c2 - b*b is the squared distance from the
// center to the ray's line, taken with a unit direction. For example, ray from the origin along x,
// center (5, 1, 0) and r² = 2: 26 - 2 < 25, so it may hit.
bool sphere_may_hit(const Ray& ray, const Vector& center, double radius_squared) {
    const Vector oc = center - ray.initial;
    const double c2 = dot(oc, oc);
    if (c2 < radius_squared) return true;
    const double b = dot(oc, ray.direction);
    if (b == 0.0) return false;
    return c2 - radius_squared < b * b;
}

bool intersect_patch_triangle(int patch_type, const Ray& ray, const Vector& va, const Vector& vb,
                              const Vector& vc, const Vector& n, double d, const Vector& na,
                              const Vector& nb, const Vector& nc, double& depth, Vector& point,
                              Vector& normal) {
    // A ray parallel to the plane has den = 0. Hits nearer than depth_tolerance are rejected.
    const double den = dot(n, ray.direction);
    if (den == 0.0) return false;
    depth = -(dot(n, ray.initial) + d) / den;
    if (depth < depth_tolerance) return false;
    point = ray.initial + depth * ray.direction;

    // Dropping the normal's largest component gives the projection that shrinks the triangle
    // least.
    const int drop = dominant_component(n);
    const Flat_Point a = project(va, point, drop);
    const Flat_Point b = project(vb, point, drop);
    const Flat_Point c = project(vc, point, drop);
    // The point is inside when exactly one edge crosses the half-line from it.
    const int crossings =
        (edge_crosses(a, b) ? 1 : 0) + (edge_crosses(b, c) ? 1 : 0) + (edge_crosses(c, a) ? 1 : 0);
    if (crossings != 1) return false;

    // Types 0 to 3 return the flat triangle normal, type 4 the interpolated corner normals, and
    // any other type no hit.
    if (patch_type >= 0 && patch_type <= 3) {
        normal = n;
    } else if (patch_type == 4) {
        normal = interpolate_normal(point, va, vb, vc, na, nb, nc);
    } else {
        return false;
    }
    return true;
}

// Points and normals are written at base + count in the shared store; depths are indexed by count
// alone. The return value says whether room remains, so it is false when this hit filled the list.
bool record_hit(Patch_Hit_List& hits, const Vector& point, const Vector& normal, double depth) {
    if (hits.full()) return false;
    const std::size_t slot = static_cast<std::size_t>(hits.base + hits.count);
    hits.store->hit_points[slot] = point;
    hits.store->hit_normals[slot] = normal;
    hits.depths[static_cast<std::size_t>(hits.count)] = depth;
    ++hits.count;
    return !hits.full();
}

// For example, type 1 with 4 by 4 cells gives 25 times grid_point_bytes. Types 2 and 3 count the
// subdivision up to the limit.
std::size_t patch_storage_bytes(const Bicubic_Patch& patch, std::size_t limit) {
    switch (patch.patch_type) {
        case 2:
        case 3:
            return subdivision_bytes(patch, limit);
        default:
            // A grid of 32768 x 32768 points at most: the product cannot overflow.
            return grid_point_count(patch) * grid_point_bytes(patch);
    }
}

// The sphere over all 16 control points is the whole-patch cull for types 0, 1 and 4.
void precompute_patch(Bicubic_Patch& patch) {
    points_bounding_sphere(16, patch.control_points.data(), patch.bounding_center,
                           patch.bounding_radius_squared);

    // What fits: the room left in the budget plus what this patch holds already.
    const std::size_t room_beyond = scene_memory_budget() > scene_memory_used()
                                        ? scene_memory_budget() - scene_memory_used()
                                        : 0;
    // The sum saturates at the largest size_t instead of wrapping.
    const std::size_t limit =
        room_beyond > std::numeric_limits<std::size_t>::max() - patch.charged_bytes
            ? std::numeric_limits<std::size_t>::max()
            : room_beyond + patch.charged_bytes;
    const std::size_t bytes = patch_storage_bytes(patch, limit);
    // Thrown before anything is charged or built, so the patch keeps its old storage.
    if (bytes > limit) throw Patch_Storage_Error{"Scene too large\n"};
    // Types 0 and 2 store nothing: their figure only bounds the work of each ray.
    const bool stores = patch.patch_type != 0 && patch.patch_type != 2;
    // Only growth is charged: with 1000 already charged and 1500 needed, 500 more is charged. A
    // smaller need is not refunded.
    if (stores && bytes > patch.charged_bytes) {
        charge_scene_memory(bytes - patch.charged_bytes);
        patch.charged_bytes = bytes;
    }

    switch (patch.patch_type) {
        case 0:
        case 2:
            return;
        case 3:
            // The old tree is freed before the new one is built, so both are never held at once.
            patch.node_tree.reset();
            // The tree is moved into node_tree, whose deleter releases it through free_node.
            patch.node_tree.reset(build_node(0, patch.control_points, patch).release());
            return;
        default:
            allocate_grid(patch);
            fill_grid(patch);
            return;
    }
}

// Only a bad patch type can end the run, since all_intersections then throws.
bool Bicubic_Patch::can_end_run() const { return patch_type < 0 || patch_type > 4; }

// New hits are written after those this worker already kept for the current primary ray.
bool Bicubic_Patch::all_intersections(const Ray& ray, Prioq& queue) {
    ++trace().statistics.bicubic_tests;
    Patch_Hit_Store& store = current_hit_store();
    Patch_Hit_List hits;
    hits.store = &store;
    hits.base = store.hit_count;
    switch (patch_type) {
        case 0:
            if (sphere_may_hit(ray, bounding_center, bounding_radius_squared)) {
                intersect_sampled_grid(ray, *this, hits);
            }
            break;
        case 1:
        case 4:
            if (sphere_may_hit(ray, bounding_center, bounding_radius_squared)) {
                intersect_stored_grid(ray, *this, hits);
            }
            break;
        case 2:
            subdivide_and_intersect(0, ray, *this, control_points, hits);
            break;
        case 3:
            if (node_tree != nullptr) intersect_node(0, ray, *this, *node_tree, hits);
            break;
        default:
            refuse_bad_patch_type();
    }
    if (hits.count == 0) return false;
    ++trace().statistics.bicubic_succeeded;
    // During shadow tests hit_count is not advanced, so those hits are overwritten by the next
    // test instead of being kept for normal().
    const bool advance = trace().in_shadow_test == 0;
    for (int k = 0; k < hits.count; ++k) {
        if (advance) ++store.hit_count;
        push_prioq(queue, {hits.depths[static_cast<std::size_t>(k)], parent_object,
                           store.hit_points[static_cast<std::size_t>(hits.base + k)], this});
    }
    return true;
}

// A patch is an open surface with no inside, so this is always false and inversion has nothing to
// change.
bool Bicubic_Patch::inside(const Vector&) const { return false; }

// Finds the normal by exact equality with a stored hit point, which holds when the point is the
// one queued by all_intersections. Otherwise it returns (1, 0, 0).
Vector Bicubic_Patch::normal(const Vector& point) const {
    const Patch_Hit_Store& store = current_hit_store();
    for (int k = 0; k < store.hit_count; ++k) {
        if (store.hit_points[static_cast<std::size_t>(k)] == point) {
            return store.hit_normals[static_cast<std::size_t>(k)];
        }
    }
    if (options.has(debug)) {
        std::printf("Bicubic patch normal for unknown intersection point\n");
        std::fflush(stdout);
    }
    return {1, 0, 0};
}

// Unlinked from the shape list; the grid or tree is rebuilt and charged for the copy, and the
// texture is copied into the same arena.
Bicubic_Patch* Bicubic_Patch::copy(Scene_Arena& arena) const {
    Bicubic_Patch* copy = arena.make<Bicubic_Patch>(*this);
    copy->next_shape = nullptr;
    precompute_patch(*copy);
    if (shape_texture != nullptr) copy->shape_texture = copy_texture(shape_texture, arena);
    return copy;
}

// Moves the control net and rebuilds everything derived from it; rotate and scale below follow the
// same order.
void Bicubic_Patch::translate(const Vector& v, Scene_Arena& arena) {
    for (Vector& p : control_points) p += v;
    precompute_patch(*this);
    translate_texture(shape_texture, v, arena);
}

void Bicubic_Patch::rotate(const Vector& angles, Scene_Arena& arena) {
    const Transformation t = make_rotation_transformation(angles);
    for (Vector& p : control_points) p = transform_point(p, t);
    precompute_patch(*this);
    rotate_texture(shape_texture, angles, arena);
}

void Bicubic_Patch::scale(const Vector& factors, Scene_Arena& arena) {
    for (Vector& p : control_points) p = multiply_components(p, factors);
    precompute_patch(*this);
    scale_texture(shape_texture, factors, arena);
}

void Bicubic_Patch::invert() {}

}  // namespace lumiko
