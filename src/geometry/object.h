// Objects (a shape with its texture, colour, bounding and clipping shapes) and composites (a
// group of objects and composites sharing bounding and clipping shapes).
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/shape.h"

namespace lumiko {

class Object_Search;

// An OBJECT. The frame's and a composite's object lists hold objects and composites alike,
// linked by next_object; a composite is an Object whose own shape fields stay empty.
struct Object : Methods {
    Object() : Methods(object_type) {}

    bool all_intersections(const Ray& ray, Prioq& queue) override;
    // The depths of the hits all_intersections would leave in `queue` (empty, of the usual
    // limit), nearest first, written to `depths` (room for two) without the queue: for an
    // object without bounding or clipping shapes whose shape gives its hits directly (see
    // direct_depths). Returns how many, or −1 (nothing counted) when they come only through
    // the queue; direct_hit makes each hit.
    int depths_without_queue(const Ray& ray, const Prioq& queue, double* depths);
    Intersection direct_hit(const Ray& ray, double depth) const {
        return {depth, shape->parent_object, ray.initial + depth * ray.direction, shape};
    }
    bool inside(const Vector& point) const override;
    Object* copy(Scene_Arena& arena) const override;
    void translate(const Vector& v, Scene_Arena& arena) override;
    void rotate(const Vector& angles, Scene_Arena& arena) override;
    void scale(const Vector& factors, Scene_Arena& arena) override;
    void invert() override;
    void prepare_for_trace(const Trace_Preparation& preparation) override;
    // The box of the first bounding shape (the one tested first), or else of the shape:
    // clipping shapes do not shrink it, so that a miss counts the shape's test and nothing else.
    bool bounding_box(Bounding_Box& box) const override;
    void add_miss_counts(Miss_Counts& counts) const override;
    int queue_depth() const override;
    bool can_end_run() const override;

    Object* next_object = nullptr;
    Object* next_light_source = nullptr;
    Shape* bounding_shapes = nullptr;  // BOUNDED_BY, linked by next_shape
    Shape* clipping_shapes = nullptr;  // CLIPPED_BY, linked by next_shape
    Shape* shape = nullptr;
    std::uint8_t light_source = 0;
    Vector object_center{0, 0, 0};  // a light source's position
    Colour* object_colour = nullptr;
    Texture* object_texture = nullptr;
    // Where the object stands in the list that holds it, set when a search is built over it.
    std::uint32_t list_position = 0;

    Object(const Object&) = default;

  protected:
    explicit Object(std::int16_t type) : Methods(type) {}

    // True when the ray hits every bounding shape, or starts inside the one it misses.
    bool passes_bounds(const Ray& ray) const {
        return bounding_shapes == nullptr || passes_bounding_shapes(ray);
    }
    bool passes_bounding_shapes(const Ray& ray) const;
    // Moves the hits of `local` that lie inside every clipping shape onto `queue`.
    bool clip_hits(Prioq& local, Prioq& queue, bool print_debug) const;
    // Both lists at once, for inside.
    bool inside_bounds_and_clips(const Vector& point) const;
};

// A COMPOSITE.
struct Composite : Object {
    Composite() : Object(composite_type) {}

    bool all_intersections(const Ray& ray, Prioq& queue) override;
    bool inside(const Vector& point) const override;
    Composite* copy(Scene_Arena& arena) const override;
    void translate(const Vector& v, Scene_Arena& arena) override;
    void rotate(const Vector& angles, Scene_Arena& arena) override;
    void scale(const Vector& factors, Scene_Arena& arena) override;
    void invert() override;
    void prepare_for_trace(const Trace_Preparation& preparation) override;
    // Without bounding shapes, the union of the members' boxes.
    bool bounding_box(Bounding_Box& box) const override;
    void add_miss_counts(Miss_Counts& counts) const override;
    int queue_depth() const override;
    bool can_end_run() const override;

    Object* objects = nullptr;  // members, linked by next_object
    // The hierarchy over the members, built when tracing is prepared with one; shared by the
    // workers and only read while tracing.
    std::shared_ptr<const Object_Search> member_search;
};

// A new object holding `texture` (the scene's default texture) and nothing else.
Object* create_object(Scene_Arena& arena, Texture* texture);
Composite* create_composite(Scene_Arena& arena);

}  // namespace lumiko
