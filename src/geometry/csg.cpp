// CSG unions and intersections.
//
//   UNION        SPHERE <0 0 0> 1 END_SPHERE  SPHERE <1 0 0> 1 END_SPHERE  END_UNION
//   INTERSECTION SPHERE <0 0 0> 1 END_SPHERE  PLANE <0 1 0> 0 END_PLANE    END_INTERSECTION
//   DIFFERENCE   SPHERE <0 0 0> 2 END_SPHERE  SPHERE <0 0 0> 1 END_SPHERE  END_DIFFERENCE
#include "geometry/csg.h"

#include "geometry/prioq.h"
#include "geometry/scene_arena.h"

namespace lumiko {

CSG* create_csg_union(Scene_Arena& arena) { return arena.make<CSG>(csg_union_type); }

CSG* create_csg_intersection(Scene_Arena& arena) { return arena.make<CSG>(csg_intersection_type); }

void set_csg_parent(CSG& node, Object* object) {
    for (Shape* member = node.shapes; member != nullptr; member = member->next_shape) {
        member->parent_object = object;
        if (member->type == csg_union_type || member->type == csg_intersection_type) {
            set_csg_parent(static_cast<CSG&>(*member), object);
        }
    }
}

// A union pushes every member's hits straight into the caller's queue. An intersection collects
// one member's hits at a time into a local queue and keeps a hit only when every other member
// holds its point.
bool CSG::all_intersections(const Ray& ray, Prioq& queue) {
    bool pushed = false;
    if (type == csg_union_type) {
        // Every hit of every member stays, inner surfaces of overlapping members included.
        for (Shape* member = shapes; member != nullptr; member = member->next_shape) {
            if (member->all_intersections(ray, queue)) pushed = true;
        }
        return pushed;
    }
    Scoped_Prioq local;
    for (Shape* member = shapes; member != nullptr; member = member->next_shape) {
        // The local queue is drained by the loop below before the next member pushes, so each hit
        // is tested only against the members other than its own.
        member->all_intersections(ray, *local);
        while (const Intersection* hit = top_prioq(*local)) {
            bool kept = true;
            // The member that made the hit is skipped, since a point on its own surface need not
            // count as inside it. With a single member, nothing is tested and all of its hits are
            // kept.
            for (const Shape* other = shapes; other != nullptr; other = other->next_shape) {
                if (other != member && !other->inside(hit->point)) {
                    kept = false;
                    break;
                }
            }
            if (kept) {
                push_prioq(queue, *hit);
                pushed = true;
            }
            // Each hit is popped whether kept or not; otherwise top_prioq would return the same
            // hit forever.
            pop_prioq(*local);
        }
    }
    return pushed;
}

bool CSG::inside(const Vector& point) const {
    const bool is_union = type == csg_union_type;
    for (const Shape* member = shapes; member != nullptr; member = member->next_shape) {
        const bool in = member->inside(point);
        if (is_union && in) return true;
        if (!is_union && !in) return false;
    }
    // No member said yes to a union; an intersection (even an empty one) holds everywhere.
    return !is_union;
}

// Each member copy is put at the head of the list, so the copy holds the members in reverse order.
// This can change which member ends an inside() loop early, but not its answer.
CSG* CSG::copy(Scene_Arena& arena) const {
    CSG* copy = arena.make<CSG>(type);
    for (const Shape* member = shapes; member != nullptr; member = member->next_shape) {
        Shape* member_copy = member->copy(arena);
        member_copy->next_shape = copy->shapes;
        copy->shapes = member_copy;
    }
    return copy;
}

void CSG::translate(const Vector& v, Scene_Arena& arena) {
    for (Shape* member = shapes; member != nullptr; member = member->next_shape) {
        member->translate(v, arena);
    }
}

void CSG::rotate(const Vector& angles, Scene_Arena& arena) {
    for (Shape* member = shapes; member != nullptr; member = member->next_shape) {
        member->rotate(angles, arena);
    }
}

void CSG::scale(const Vector& factors, Scene_Arena& arena) {
    for (Shape* member = shapes; member != nullptr; member = member->next_shape) {
        member->scale(factors, arena);
    }
}

// Following De Morgan, swapping the node's kind and inverting each member turns the complement of
// a union into an intersection of complements, and the complement of an intersection into a union.
void CSG::invert() {
    type = type == csg_union_type ? csg_intersection_type : csg_union_type;
    for (Shape* member = shapes; member != nullptr; member = member->next_shape) {
        member->invert();
    }
}

// Nested CSG members receive the preparation through their own override, so it reaches every level
// of the tree.
void CSG::prepare_for_trace(const Trace_Preparation& preparation) {
    for (Shape* s = shapes; s != nullptr; s = s->next_shape) s->prepare_for_trace(preparation);
}

}  // namespace lumiko
