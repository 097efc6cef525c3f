// Bicubic Bezier patches: sixteen control points, traced as flat triangles made in one of five
// ways, with a store of recent hits from which the normal at a hit point is looked up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/shape.h"

namespace lumiko {

struct Bezier_Node;

// Hits recorded per primary ray (with the rays traced from it) before the patch goes quiet.
inline constexpr int max_patch_hits = 32;

// A patch's hits of the current primary ray, for one worker. `primary_ray_number` is the primary
// ray the entries belong to: a store whose number is not the current one is empty, whether or
// not that primary ray ever reached the patch.
struct Patch_Hit_Store {
    std::uint64_t primary_ray_number = 0;
    std::int16_t hit_count = 0;
    std::array<Vector, max_patch_hits> hit_points{};
    std::array<Vector, max_patch_hits> hit_normals{};
};

// The hits one all_intersections call has recorded: they sit in the store from `base` on, and
// their depths in `depths`.
struct Patch_Hit_List {
    Patch_Hit_Store* store = nullptr;
    int base = 0;
    int count = 0;
    std::array<double, max_patch_hits> depths{};

    bool full() const { return base + count >= max_patch_hits; }
};

// A patch whose derived storage (grids, node tree) would not fit the scene memory budget, or
// whose storage could not be had, throws this from precompute_patch; the scene reader reports
// the message with the position and ends the run with status 1.
struct Patch_Storage_Error {
    const char* message;
};

struct Bezier_Node_Deleter {
    void operator()(Bezier_Node* node) const;
};

struct Bicubic_Patch : Shape {
    Bicubic_Patch();
    // Copies the defining fields and the hit stores; the derived data is left empty for
    // precompute_patch to build anew.
    Bicubic_Patch(const Bicubic_Patch& other);
    Bicubic_Patch& operator=(const Bicubic_Patch&) = delete;
    ~Bicubic_Patch() override;

    bool all_intersections(const Ray& ray, Prioq& queue) override;
    bool inside(const Vector& point) const override;
    // The normal recorded with the hit at exactly this point, or (1, 0, 0).
    Vector normal(const Vector& point) const override;
    Bicubic_Patch* copy(Scene_Arena& arena) const override;
    void translate(const Vector& v, Scene_Arena& arena) override;
    void rotate(const Vector& angles, Scene_Arena& arena) override;
    void scale(const Vector& factors, Scene_Arena& arena) override;
    void invert() override;
    // One hit store for each worker.
    void prepare_for_trace(const Trace_Preparation& preparation) override;

    // Gives the patch a hit store for each of `worker_count` workers.
    void make_hit_stores(int worker_count);
    // The calling worker's store, emptied first when a new primary ray has begun since it was
    // last written.
    Patch_Hit_Store& current_hit_store();
    const Patch_Hit_Store& current_hit_store() const;

    // Index of grid point (i, j) in the grid arrays: row i of u_steps + 1, v_steps + 1 columns.
    std::size_t grid_index(int i, int j) const {
        return static_cast<std::size_t>(i) * static_cast<std::size_t>(v_steps + 1) +
               static_cast<std::size_t>(j);
    }

    std::int16_t patch_type = 0;  // 0 to 4
    std::int16_t u_steps = 0;     // never negative
    std::int16_t v_steps = 0;
    std::array<Vector, 16> control_points{};  // P(4i + j): row i, column j
    Vector bounding_center;
    double bounding_radius_squared = 0.0;
    double flatness = 0.1;

    std::vector<Patch_Hit_Store> hit_stores;  // one per worker

    // Types 1 and 4 (and types outside 0 to 4): one entry per grid point, row by row.
    std::vector<Vector> Interpolated_Grid;
    // The face normals of the two triangles of the cell whose first corner is the grid point;
    // (0, 0, 0) for a degenerate triangle.
    std::vector<std::array<Vector, 2>> Interpolated_Normals;
    std::vector<Vector> Smooth_Normals;  // type 4: the surface normal at each grid point
    std::vector<std::array<double, 2>> Interpolated_D;
    // Type 3: the subdivision tree.
    std::unique_ptr<Bezier_Node, Bezier_Node_Deleter> node_tree;

    // Bytes of derived storage charged to the scene memory budget for this patch. The budget
    // has no release, so a rebuild charges only what it needs beyond this.
    std::size_t charged_bytes = 0;
};

Bicubic_Patch* create_bicubic_patch(Scene_Arena& arena);

// Computes the bounding sphere and the derived storage of the patch's type from its control
// points. Throws Patch_Storage_Error ("Scene too large\n") before allocating when the storage,
// or for types 0 and 2 the pieces traced for every ray, would not fit the scene memory budget.
void precompute_patch(Bicubic_Patch& patch);

// The storage the patch's type holds (types 1, 3, 4 and others) or would hold if its pieces were
// stored (types 0 and 2), in bytes; counting stops once it passes `limit`.
std::size_t patch_storage_bytes(const Bicubic_Patch& patch, std::size_t limit);

// S(u, v) of 16 control points.
Vector bezier_point(double u, double v, const std::array<Vector, 16>& points);
// The smooth normal at (u, v); (1, 0, 0) where a tangent vanishes.
Vector bezier_normal(double u, double v, const Bicubic_Patch& patch);

// The plane through a, b and c: false, with normal (1, 0, 0) and d = -a.x, for a degenerate
// triangle.
bool plane_from_points(const Vector& a, const Vector& b, const Vector& c, Vector& normal,
                       double& d);
void points_bounding_sphere(int count, const Vector* points, Vector& center,
                            double& radius_squared);
// False when the ray's whole line misses the sphere.
bool sphere_may_hit(const Ray& ray, const Vector& center, double radius_squared);

// One triangle of a patch. N and d are its plane; Na, Nb and Nc are vertex normals, read only
// for patch_type 4, which interpolates them.
bool intersect_patch_triangle(int patch_type, const Ray& ray, const Vector& va, const Vector& vb,
                              const Vector& vc, const Vector& n, double d, const Vector& na,
                              const Vector& nb, const Vector& nc, double& depth, Vector& point,
                              Vector& normal);

// Writes a hit into the store and the call's list. False when the routine that found it must
// stop: the store was full already, or is full now.
bool record_hit(Patch_Hit_List& hits, const Vector& point, const Vector& normal, double depth);

}  // namespace lumiko
