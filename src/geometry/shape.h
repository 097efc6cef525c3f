// The object model: the nine operations every geometric record carries, the type codes of all
// record kinds, the header every shape shares, and the depth window in which shapes accept hits.
#pragma once

#include <cstdint>
#include <optional>

#include "geometry/ray.h"
#include "geometry/vector.h"

namespace lumiko {

class Scene_Arena;
struct Bounding_Box;
struct Miss_Counts;
struct Prioq;
struct Texture;
struct Object;

// Type codes. The parser, the light-source search and the CSG parent links read them; every
// other caller acts through the operations alone.
enum Type_Code : std::int16_t {
    sphere_type = 0,
    triangle_type = 1,
    smooth_triangle_type = 2,
    plane_type = 3,
    quadric_type = 4,
    poly_type = 5,
    bicubic_patch_type = 6,
    composite_type = 7,
    object_type = 8,
    csg_union_type = 9,
    csg_intersection_type = 10,
    csg_type = 11,  // no record carries it, but object copies treat it as CSG
    viewpoint_type = 12,
    height_field_type = 13,
};

inline bool is_csg_type(std::int16_t type) {
    return type == csg_union_type || type == csg_intersection_type || type == csg_type;
}

// Hits nearer than this are the surface the ray starts on; farther than max_depth are lost.
inline constexpr double depth_tolerance = 0.001;
inline constexpr double max_depth = 10000000.0;

inline bool depth_acceptable(double depth) {
    return depth >= depth_tolerance && depth <= max_depth;
}

// What shapes may prepare before the first line is traced: values for the rays that leave the
// view point, and stores of their own for each worker.
struct Trace_Preparation {
    Vector view_location;
    int worker_count = 1;
    // Composites build a bounding hierarchy over their members; without it they test every
    // member on every ray.
    bool bounding_hierarchy = false;
    // The frame's light sources (linked by next_light_source), for the hierarchies' tables of
    // directions around each light.
    const Object* light_sources = nullptr;
};

// The table of nine operations. Operations that transform or copy may create records (a copied
// texture, say), which the scene's arena owns.
struct Methods {
    explicit Methods(std::int16_t type) : type(type) {}
    virtual ~Methods() = default;

    // Slot 0, the same for every kind: the nearest hit of all_intersections, or nothing. Takes
    // a queue from the pool for the search and gives it back.
    std::optional<Intersection> intersection(const Ray& ray);

    // Pushes every hit onto `queue`; true when at least one was pushed.
    virtual bool all_intersections(const Ray& ray, Prioq& queue) = 0;
    // The depths of the hits all_intersections would push into an empty queue, written to
    // `depths` (room for two) in the order the queue would give them back, nearest first,
    // counting what all_intersections counts; returns how many. Each hit is the one
    // all_intersections makes: {depth, parent_object, initial + depth × direction, this}.
    // −1, having counted nothing, for a record whose hits come only through a queue (the
    // default). Simple shapes answer this way: most tests along most rays are theirs, and one
    // or two hits need no queue.
    virtual int direct_depths(const Ray& ray, double* depths);
    virtual bool inside(const Vector& point) const = 0;
    // The surface normal at a point on the surface. Only primitive shapes have one (a hit
    // always names the primitive shape); the others give the zero vector.
    virtual Vector normal(const Vector& point) const;
    // A deep copy, owned by `arena`.
    virtual Methods* copy(Scene_Arena& arena) const = 0;
    virtual void translate(const Vector& v, Scene_Arena& arena) = 0;
    virtual void rotate(const Vector& angles, Scene_Arena& arena) = 0;
    virtual void scale(const Vector& factors, Scene_Arena& arena) = 0;
    // Exchanges inside and outside.
    virtual void invert() = 0;

    // Called once after parsing, before tracing. Records holding others pass it on; a shape that
    // keeps values for the primary ray computes them here, so that tracing only reads them and
    // workers can share them. Nothing by default.
    virtual void prepare_for_trace(const Trace_Preparation& preparation);

    // The bounding hierarchy's view of a record. A record without a box of its own (the
    // default) is tested on every ray, which is always right.
    //
    // A box that holds every hit all_intersections can report and every point inside accepts;
    // false when there is none (an unbounded or inverted shape).
    virtual bool bounding_box(Bounding_Box& box) const;
    // What one all_intersections call adds to the counters when the ray misses that box.
    virtual void add_miss_counts(Miss_Counts& counts) const;
    // The most queues all_intersections holds at once, counting those its members take.
    virtual int queue_depth() const;
    // True when intersecting can end the run (and so which records are tested decides more
    // than the counters).
    virtual bool can_end_run() const;

    std::int16_t type;

  protected:
    Methods(const Methods&) = default;
    Methods& operator=(const Methods&) = default;
};

// The header of every shape, primitive or CSG.
struct Shape : Methods {
    using Methods::Methods;

    Shape* copy(Scene_Arena& arena) const override = 0;

    Shape* next_shape = nullptr;      // link in an object's bounding or clipping list or a CSG
    Object* parent_object = nullptr;  // copied into every Intersection the shape reports
    // Primitive shapes only; CSG nodes leave both empty.
    Texture* shape_texture = nullptr;
    Colour* shape_colour = nullptr;

  protected:
    Shape(const Shape&) = default;
    Shape& operator=(const Shape&) = default;
};

}  // namespace lumiko
