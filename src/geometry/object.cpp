// Objects and composites: bounding and clipping around a shape or a group, copying and moving.
#include "geometry/object.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "geometry/bounding_box.h"
#include "geometry/csg.h"
#include "geometry/object_search.h"
#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "run/options.h"
#include "run/trace_state.h"
#include "textures/texture.h"

namespace lumiko {

namespace {

// Copies of a shape list, each put at the head of the new list, so the copy runs in reverse.
Shape* copy_shape_list(const Shape* head, Scene_Arena& arena, Object* csg_parent) {
    Shape* copies = nullptr;
    for (const Shape* s = head; s != nullptr; s = s->next_shape) {
        Shape* copy = s->copy(arena);
        if (csg_parent != nullptr && is_csg_type(copy->type)) {
            set_csg_parent(static_cast<CSG&>(*copy), csg_parent);
        }
        copy->next_shape = copies;
        copies = copy;
    }
    return copies;
}

template <class Operation>
void for_each_shape(Shape* head, Operation operation) {
    for (Shape* s = head; s != nullptr; s = s->next_shape) operation(*s);
}

// Whether a search may collect its hits straight into the caller's `queue` instead of a local
// one of its own (whose limit is prioq_request). With no clipping shapes, moving the local
// queue's hits across only pushes them in popping order, and into an empty queue of the same
// limit requeue_prioq gives the same result; into a queue that already holds hits the result
// depends on the move itself. The pool must still run out exactly where it always did, when
// the local queue was taken.
bool collects_directly(const Prioq& queue) {
    return prioq_empty(queue) && queue.max_entries == prioq_request;
}

bool inside_all(const Shape* head, const Vector& point) {
    for (const Shape* s = head; s != nullptr; s = s->next_shape) {
        if (!s->inside(point)) return false;
    }
    return true;
}

}  // namespace

Object* create_object(Scene_Arena& arena, Texture* texture) {
    Object* object = arena.make<Object>();
    object->object_texture = texture;
    return object;
}

Composite* create_composite(Scene_Arena& arena) { return arena.make<Composite>(); }

bool Object::passes_bounding_shapes(const Ray& ray) const {
    for (Shape* b = bounding_shapes; b != nullptr; b = b->next_shape) {
        ++trace().statistics.bounds_tests;
        // A hit anywhere along the ray, or an origin inside, lets the ray through.
        if (!b->intersection(ray) && !b->inside(ray.initial)) return false;
        ++trace().statistics.bounds_succeeded;
    }
    return true;
}

bool Object::clip_hits(Prioq& local, Prioq& queue, bool print_debug) const {
    const bool debug_lines = print_debug && options.has(debug);
    bool pushed = false;
    while (const Intersection* hit = top_prioq(local)) {
        bool kept = true;
        for (const Shape* c = clipping_shapes; c != nullptr; c = c->next_shape) {
            ++trace().statistics.clips_tests;
            if (debug_lines) {
                std::printf("Test (%.4lf, %.4lf, %.4lf)\n", hit->point.x, hit->point.y,
                            hit->point.z);
            }
            if (!c->inside(hit->point)) {
                if (debug_lines) std::printf("not ok\n");
                kept = false;
                break;
            }
            ++trace().statistics.clips_succeeded;
        }
        if (kept) {
            if (debug_lines) std::printf("ok\n");
            push_prioq(queue, *hit);
            pushed = true;
        }
        pop_prioq(local);
    }
    return pushed;
}

bool Object::inside_bounds_and_clips(const Vector& point) const {
    return inside_all(bounding_shapes, point) && inside_all(clipping_shapes, point);
}

bool Object::all_intersections(const Ray& ray, Prioq& queue) {
    if (!passes_bounds(ray)) return false;
    // Under debug every hit moved across prints a line, so the hits must move.
    if (clipping_shapes == nullptr && !options.has(debug) && collects_directly(queue)) {
        // The local queue would be taken and given back unused; without one free the search
        // still ends here, as taking it would.
        require_free_prioq();
        if (shape != nullptr) shape->all_intersections(ray, queue);
        requeue_prioq(queue);
        return !prioq_empty(queue);
    }
    Scoped_Prioq local;
    if (shape != nullptr) shape->all_intersections(ray, *local);
    return clip_hits(*local, queue, true);
}

int Object::depths_without_queue(const Ray& ray, const Prioq& queue, double* depths) {
    if (type != object_type || shape == nullptr || bounding_shapes != nullptr ||
        clipping_shapes != nullptr || options.has(debug) || !collects_directly(queue)) {
        return -1;
    }
    // As in all_intersections: the run ends here when the pool has no queue left.
    require_free_prioq();
    return shape->direct_depths(ray, depths);
}

bool Object::inside(const Vector& point) const {
    if (!inside_bounds_and_clips(point)) return false;
    return shape != nullptr && shape->inside(point);
}

Object* Object::copy(Scene_Arena& arena) const {
    Object* copy = arena.make<Object>(*this);
    copy->next_object = nullptr;
    copy->next_light_source = nullptr;
    // Copied bounding and clipping shapes that are not CSG keep the parent they had; only
    // hits of the object's own shape ever reach the shading.
    copy->bounding_shapes = copy_shape_list(bounding_shapes, arena, copy);
    copy->clipping_shapes = copy_shape_list(clipping_shapes, arena, copy);
    if (shape != nullptr) {
        copy->shape = shape->copy(arena);
        if (is_csg_type(copy->shape->type)) {
            set_csg_parent(static_cast<CSG&>(*copy->shape), copy);
        } else {
            copy->shape->parent_object = copy;
        }
    }
    if (copy->object_texture != nullptr) {
        copy->object_texture = copy_texture(copy->object_texture, arena);
    }
    return copy;
}

void Object::translate(const Vector& v, Scene_Arena& arena) {
    for_each_shape(bounding_shapes, [&](Shape& s) { s.translate(v, arena); });
    for_each_shape(clipping_shapes, [&](Shape& s) { s.translate(v, arena); });
    if (shape != nullptr) shape->translate(v, arena);
    object_center += v;
    translate_texture(object_texture, v, arena);
}

void Object::rotate(const Vector& angles, Scene_Arena& arena) {
    for_each_shape(bounding_shapes, [&](Shape& s) { s.rotate(angles, arena); });
    for_each_shape(clipping_shapes, [&](Shape& s) { s.rotate(angles, arena); });
    if (shape != nullptr) shape->rotate(angles, arena);
    object_center = transform_point(object_center, make_rotation_transformation(angles));
    rotate_texture(object_texture, angles, arena);
}

void Object::scale(const Vector& factors, Scene_Arena& arena) {
    for_each_shape(bounding_shapes, [&](Shape& s) { s.scale(factors, arena); });
    for_each_shape(clipping_shapes, [&](Shape& s) { s.scale(factors, arena); });
    if (shape != nullptr) shape->scale(factors, arena);
    object_center = multiply_components(object_center, factors);
    scale_texture(object_texture, factors, arena);
}

void Object::invert() {
    for_each_shape(bounding_shapes, [](Shape& s) { s.invert(); });
    for_each_shape(clipping_shapes, [](Shape& s) { s.invert(); });
    if (shape != nullptr) shape->invert();
}

bool Composite::all_intersections(const Ray& ray, Prioq& queue) {
    if (!passes_bounds(ray)) return false;
    Scoped_Prioq local;
    // A composite's clipping prints no debug lines, so only clipping shapes need the move.
    Prioq& members_queue =
        clipping_shapes == nullptr && collects_directly(queue) ? queue : *local;
    if (member_search != nullptr) {
        // Members the ray skips would have pushed nothing; the others push in list order.
        const Object_Search& search = *member_search;
        Statistics& statistics = trace().statistics;
        search.total_miss_counts().add_to(statistics);
        Candidate_List candidates(search, ray);
        for (std::uint32_t position; candidates.next(position);) {
            search.miss_counts(position).subtract_from(statistics);
            search.object(position)->all_intersections(ray, members_queue);
        }
    } else {
        for (Object* member = objects; member != nullptr; member = member->next_object) {
            member->all_intersections(ray, members_queue);
        }
    }
    if (&members_queue == &queue) {
        requeue_prioq(queue);
        return !prioq_empty(queue);
    }
    return clip_hits(*local, queue, false);
}

bool Composite::inside(const Vector& point) const {
    if (!inside_bounds_and_clips(point)) return false;
    for (const Object* member = objects; member != nullptr; member = member->next_object) {
        if (member->inside(point)) return true;
    }
    return false;
}

Composite* Composite::copy(Scene_Arena& arena) const {
    Composite* copy = arena.make<Composite>(*this);
    copy->next_object = nullptr;
    copy->next_light_source = nullptr;
    copy->objects = nullptr;
    copy->member_search = nullptr;
    for (const Object* member = objects; member != nullptr; member = member->next_object) {
        Object* member_copy = member->copy(arena);
        member_copy->next_object = copy->objects;
        copy->objects = member_copy;
    }
    copy->bounding_shapes = copy_shape_list(bounding_shapes, arena, nullptr);
    copy->clipping_shapes = copy_shape_list(clipping_shapes, arena, nullptr);
    return copy;
}

template <class Operation>
static void for_each_member(Object* head, Operation operation) {
    for (Object* member = head; member != nullptr; member = member->next_object) {
        operation(*member);
    }
}

void Composite::translate(const Vector& v, Scene_Arena& arena) {
    for_each_member(objects, [&](Object& o) { o.translate(v, arena); });
    for_each_shape(bounding_shapes, [&](Shape& s) { s.translate(v, arena); });
    for_each_shape(clipping_shapes, [&](Shape& s) { s.translate(v, arena); });
}

void Composite::rotate(const Vector& angles, Scene_Arena& arena) {
    for_each_member(objects, [&](Object& o) { o.rotate(angles, arena); });
    for_each_shape(bounding_shapes, [&](Shape& s) { s.rotate(angles, arena); });
    for_each_shape(clipping_shapes, [&](Shape& s) { s.rotate(angles, arena); });
}

void Composite::scale(const Vector& factors, Scene_Arena& arena) {
    for_each_member(objects, [&](Object& o) { o.scale(factors, arena); });
    for_each_shape(bounding_shapes, [&](Shape& s) { s.scale(factors, arena); });
    for_each_shape(clipping_shapes, [&](Shape& s) { s.scale(factors, arena); });
}

void Composite::invert() {
    for_each_member(objects, [](Object& o) { o.invert(); });
    for_each_shape(bounding_shapes, [](Shape& s) { s.invert(); });
    for_each_shape(clipping_shapes, [](Shape& s) { s.invert(); });
}

void Object::prepare_for_trace(const Trace_Preparation& preparation) {
    for (Shape* s = bounding_shapes; s != nullptr; s = s->next_shape)
        s->prepare_for_trace(preparation);
    if (shape != nullptr) shape->prepare_for_trace(preparation);
    for (Shape* s = clipping_shapes; s != nullptr; s = s->next_shape)
        s->prepare_for_trace(preparation);
}

void Composite::prepare_for_trace(const Trace_Preparation& preparation) {
    Object::prepare_for_trace(preparation);
    for (Object* o = objects; o != nullptr; o = o->next_object) o->prepare_for_trace(preparation);
    member_search = nullptr;
    if (preparation.bounding_hierarchy) {
        auto search = std::make_shared<Object_Search>(objects, false);
        search->build_direction_tables(preparation.view_location, preparation.light_sources, false);
        member_search = std::move(search);
    }
}

namespace {

int list_queue_depth(const Shape* head) {
    int deepest = 0;
    for (const Shape* s = head; s != nullptr; s = s->next_shape) {
        deepest = std::max(deepest, s->queue_depth());
    }
    return deepest;
}

bool list_can_end_run(const Shape* head) {
    for (const Shape* s = head; s != nullptr; s = s->next_shape) {
        if (s->can_end_run()) return true;
    }
    return false;
}

}  // namespace

bool Object::bounding_box(Bounding_Box& box) const {
    if (bounding_shapes != nullptr) return bounding_shapes->bounding_box(box);
    return shape != nullptr && shape->bounding_box(box);
}

void Object::add_miss_counts(Miss_Counts& counts) const {
    if (bounding_shapes != nullptr) {
        counts.count(&Statistics::bounds_tests);
        bounding_shapes->add_miss_counts(counts);
    } else if (shape != nullptr) {
        shape->add_miss_counts(counts);
    }
}

// A bounding shape is tested through a queue of its own; the shape's hits go to a local queue.
int Object::queue_depth() const {
    const int bounds = bounding_shapes != nullptr ? 1 + list_queue_depth(bounding_shapes) : 0;
    const int own = 1 + (shape != nullptr ? shape->queue_depth() : 0);
    return std::max(bounds, own);
}

bool Object::can_end_run() const {
    return list_can_end_run(bounding_shapes) || list_can_end_run(clipping_shapes) ||
           (shape != nullptr && shape->can_end_run());
}

bool Composite::bounding_box(Bounding_Box& box) const {
    if (bounding_shapes != nullptr) return bounding_shapes->bounding_box(box);
    if (objects == nullptr) return false;
    for (const Object* member = objects; member != nullptr; member = member->next_object) {
        Bounding_Box member_box;
        if (!member->bounding_box(member_box)) return false;
        box = member == objects ? member_box : box_union(box, member_box);
    }
    return true;
}

void Composite::add_miss_counts(Miss_Counts& counts) const {
    if (bounding_shapes != nullptr) {
        counts.count(&Statistics::bounds_tests);
        bounding_shapes->add_miss_counts(counts);
        return;
    }
    for (const Object* member = objects; member != nullptr; member = member->next_object) {
        member->add_miss_counts(counts);
    }
}

int Composite::queue_depth() const {
    const int bounds = bounding_shapes != nullptr ? 1 + list_queue_depth(bounding_shapes) : 0;
    int members = 0;
    for (const Object* member = objects; member != nullptr; member = member->next_object) {
        members = std::max(members, member->queue_depth());
    }
    return std::max(bounds, 1 + members);
}

bool Composite::can_end_run() const {
    if (list_can_end_run(bounding_shapes) || list_can_end_run(clipping_shapes)) return true;
    for (const Object* member = objects; member != nullptr; member = member->next_object) {
        if (member->can_end_run()) return true;
    }
    return false;
}

}  // namespace lumiko
