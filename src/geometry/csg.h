// Constructive solid geometry: unions and intersections of shapes. A DIFFERENCE is built as an
// intersection whose members after the first are inverted.
#pragma once

#include "geometry/shape.h"

namespace lumiko {

// One record for both kinds, since inverting a node turns a union into an intersection and
// back (De Morgan); `type` says which it is now.
struct CSG : Shape {
    explicit CSG(std::int16_t csg_kind) : Shape(csg_kind) {}

    bool all_intersections(const Ray& ray, Prioq& queue) override;
    bool inside(const Vector& point) const override;
    CSG* copy(Scene_Arena& arena) const override;
    void translate(const Vector& v, Scene_Arena& arena) override;
    void rotate(const Vector& angles, Scene_Arena& arena) override;
    void scale(const Vector& factors, Scene_Arena& arena) override;
    void invert() override;
    void prepare_for_trace(const Trace_Preparation& preparation) override;

    Shape* shapes = nullptr;  // members, linked by next_shape
};

CSG* create_csg_union(Scene_Arena& arena);
CSG* create_csg_intersection(Scene_Arena& arena);

// Sets parent_object of every member, descending into nested CSG nodes; the node's own
// parent_object is left alone.
void set_csg_parent(CSG& node, Object* object);

}  // namespace lumiko
