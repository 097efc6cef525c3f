// Objects and composites: bounding and clipping with their counters and debug lines, the
// generic nearest hit, inside, copying and transformation.
#include "geometry/object.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/csg.h"
#include "geometry/geometry_fixture.h"
#include "textures/texture.h"

namespace lumiko {
namespace {

class Object_Test : public Geometry_Test {
  protected:
    Object* object_of(Shape* shape) {
        Object* o = create_object(arena, default_texture);
        o->shape = shape;
        shape->parent_object = o;
        return o;
    }
    // Appends at the end so that the list holds the shapes in the order given.
    static void add(Shape*& list, Shape* shape) {
        Shape** link = &list;
        while (*link != nullptr) link = &(*link)->next_shape;
        *link = shape;
    }

    Texture* default_texture = create_texture(arena);
    const Ray along_z = make_ray({0, 0, 0}, {0, 0, 1});
};

TEST_F(Object_Test, MissedBoundingShapeHidesTheWholeObject) {
    // The object's sphere pokes out of the bounding sphere, and the ray meets only that part.
    Object* o = object_of(sphere({0, 0, 5}, 2));
    o->bounding_shapes = sphere({0, 2, 5}, 1);
    const Ray ray = make_ray({0, 0, 0}, {0, -0.2, 1});
    EXPECT_TRUE(hit_depths(*o, ray).empty());
    EXPECT_EQ(trace().statistics.bounds_tests, 1);
    EXPECT_EQ(trace().statistics.bounds_succeeded, 0);
}

TEST_F(Object_Test, RayStartingInsideABoundingShapeItMissesGetsThrough) {
    Object* o = object_of(sphere({0, 0, 5}, 1));
    o->bounding_shapes = plane({1, 0, 0}, 0);  // x ≤ 0; the ray runs within it, parallel
    EXPECT_EQ(hit_depths(*o, along_z), (std::vector<double>{4, 6}));
    EXPECT_EQ(trace().statistics.bounds_tests, 1);
    EXPECT_EQ(trace().statistics.bounds_succeeded, 1);
}

TEST_F(Object_Test, FirstBoundingMissSkipsTheRest) {
    Object* o = object_of(sphere({0, 0, 5}, 1));
    add(o->bounding_shapes, sphere({10, 0, 0}, 1));
    add(o->bounding_shapes, sphere({0, 0, 5}, 3));
    EXPECT_TRUE(hit_depths(*o, along_z).empty());
    EXPECT_EQ(trace().statistics.bounds_tests, 1);
    EXPECT_EQ(trace().statistics.bounds_succeeded, 0);
}

TEST_F(Object_Test, EveryPassedBoundingShapeIsCounted) {
    Object* o = object_of(sphere({0, 0, 5}, 1));
    add(o->bounding_shapes, sphere({0, 0, 5}, 3));
    add(o->bounding_shapes, sphere({0, 0, 5}, 2));
    EXPECT_EQ(hit_depths(*o, along_z).size(), 2u);
    EXPECT_EQ(trace().statistics.bounds_tests, 2);
    EXPECT_EQ(trace().statistics.bounds_succeeded, 2);
    EXPECT_EQ(free_queue_count(), 32);
}

TEST_F(Object_Test, ClippedSphereShowsItsInnerSurface) {
    Object* o = object_of(sphere({0, 0, 5}, 1));
    o->clipping_shapes = plane({0, 0, -1}, -5);  // keeps z ≥ 5
    options.option_flags |= debug;
    testing::internal::CaptureStdout();
    const auto hits = all_hits(*o, along_z);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Test (0.0000, 0.0000, 4.0000)\nnot ok\nTest (0.0000, 0.0000, 6.0000)\nok\n");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].depth, 6.0);
    EXPECT_EQ(hits[0].object, o);
    EXPECT_EQ(trace().statistics.clips_tests, 2);
    EXPECT_EQ(trace().statistics.clips_succeeded, 1);
}

TEST_F(Object_Test, ClippingPrintsNothingWithoutDebug) {
    Object* o = object_of(sphere({0, 0, 5}, 1));
    o->clipping_shapes = plane({0, 0, -1}, -5);
    testing::internal::CaptureStdout();
    hit_depths(*o, along_z);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Object_Test, IntersectionGivesTheNearestHitAndReturnsItsQueue) {
    Object* o = object_of(sphere({0, 0, 5}, 1));
    const auto hit = o->intersection(along_z);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->depth, 4.0);
    EXPECT_EQ(hit->object, o);
    EXPECT_FALSE(o->intersection(make_ray({0, 0, 0}, {0, 0, -1})).has_value());
    EXPECT_EQ(free_queue_count(), 32);
}

TEST_F(Object_Test, InsideNeedsBoundsClipsAndShape) {
    Object* o = object_of(sphere({0, 0, 0}, 2));
    EXPECT_TRUE(o->inside({0, 0, 1.5}));
    o->clipping_shapes = plane({0, 0, 1}, 1);  // z ≤ 1
    EXPECT_FALSE(o->inside({0, 0, 1.5}));
    EXPECT_TRUE(o->inside({0, 0, 0.5}));
    o->bounding_shapes = sphere({0, 0, 0}, 0.25);
    EXPECT_FALSE(o->inside({0, 0, 0.5}));
}

TEST_F(Object_Test, CompositeReportsHitsOfNestedMembers) {
    Composite* outer = create_composite(arena);
    Composite* inner = create_composite(arena);
    Object* a = object_of(sphere({0, 0, 5}, 1));
    Object* b = object_of(sphere({0, 0, 10}, 1));
    inner->objects = b;
    a->next_object = inner;
    outer->objects = a;
    EXPECT_EQ(hit_depths(*outer, along_z), (std::vector<double>{4, 6, 9, 11}));
    EXPECT_TRUE(outer->inside({0, 0, 10}));
    EXPECT_FALSE(outer->inside({0, 0, 7.5}));
    EXPECT_TRUE(hit_depths(*create_composite(arena), along_z).empty());
}

TEST_F(Object_Test, CompositeBoundsAndClipsApplyToAllMembers) {
    Composite* group = create_composite(arena);
    Object* a = object_of(sphere({0, 0, 5}, 1));
    a->next_object = object_of(sphere({0, 0, 10}, 1));
    group->objects = a;
    group->clipping_shapes = plane({0, 0, 1}, 8);  // z ≤ 8
    options.option_flags |= debug;
    testing::internal::CaptureStdout();
    EXPECT_EQ(hit_depths(*group, along_z), (std::vector<double>{4, 6}));
    // Only the member objects report their (empty) clipping; the composite's own test of the
    // four hits prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ok\nok\nok\nok\n");
    group->bounding_shapes = sphere({0, 50, 0}, 1);
    EXPECT_TRUE(hit_depths(*group, along_z).empty());
}

// Without clipping shapes an object or composite collects its hits in the caller's queue when
// that is empty, instead of moving them across from a queue of its own. The caller's queue
// must come out the same either way, equal depths included: a clipping shape that holds
// everything forces the move, and the two must agree slot for slot.
struct Collect_Case {
    const char* name;
    bool composite;         // three coincident member objects, else a union of three spheres
    bool caller_holds_hit;  // the caller's queue already holds a hit at the near depth
    bool debug;             // under debug every hit moved across prints "ok"
};

class Collect_Test : public Object_Test, public testing::WithParamInterface<Collect_Case> {
  protected:
    // The shapes in slot order, and the entry count, after one search into a fresh queue.
    std::vector<const Shape*> caller_slots(Object& record) {
        Scoped_Prioq queue;
        if (GetParam().caller_holds_hit) push_prioq(*queue, {4, nullptr, {0, 0, 4}, nullptr});
        record.all_intersections(along_z, *queue);
        std::vector<const Shape*> slots;
        for (int i = 1; i <= queue->current_entry; ++i) slots.push_back(queue->entries[i].shape);
        return slots;
    }
};

TEST_P(Collect_Test, CallersQueueIsAsIfTheHitsWereMoved) {
    Object* record;
    if (GetParam().composite) {
        Composite* group = create_composite(arena);
        for (int i = 0; i < 3; ++i) {
            Object* member = object_of(sphere({0, 0, 5}, 1));
            member->next_object = group->objects;
            group->objects = member;
        }
        record = group;
    } else {
        CSG* both = create_csg_union(arena);
        for (int i = 0; i < 3; ++i) add(both->shapes, sphere({0, 0, 5}, 1));
        record = object_of(both);
        set_csg_parent(*both, record);
    }
    if (GetParam().debug) options.option_flags |= debug;
    testing::internal::CaptureStdout();
    const std::vector<const Shape*> collected = caller_slots(*record);
    const std::string collected_output = testing::internal::GetCapturedStdout();
    record->clipping_shapes = sphere({0, 0, 0}, 100);
    testing::internal::CaptureStdout();
    const std::vector<const Shape*> moved = caller_slots(*record);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(collected.size(), GetParam().caller_holds_hit ? 7u : 6u);
    EXPECT_EQ(collected, moved);
    // Unclipped, an object still prints "ok" for each hit under debug; a composite never does,
    // but its members are objects.
    EXPECT_EQ(collected_output, GetParam().debug ? "ok\nok\nok\nok\nok\nok\n" : "");
    EXPECT_EQ(free_queue_count(), 32);
}

INSTANTIATE_TEST_SUITE_P(
    Records, Collect_Test,
    testing::Values(Collect_Case{"UnionOfThreeSpheres", false, false, false},
                    Collect_Case{"UnionIntoAQueueHoldingAHit", false, true, false},
                    Collect_Case{"UnionUnderDebug", false, false, true},
                    Collect_Case{"CompositeOfThreeObjects", true, false, false},
                    Collect_Case{"CompositeIntoAQueueHoldingAHit", true, true, false},
                    Collect_Case{"CompositeUnderDebug", true, false, true}),
    [](const testing::TestParamInfo<Collect_Case>& info) { return info.param.name; });

TEST_F(Object_Test, CopyReversesListsAndOwnsItsTexture) {
    Object* o = object_of(sphere({0, 0, 5}, 1));
    add(o->bounding_shapes, sphere({0, 0, 0}, 10));  // A
    add(o->bounding_shapes, sphere({0, 0, 0}, 20));  // B
    add(o->clipping_shapes, plane({0, 0, 1}, 4.5));  // z ≤ 4.5
    add(o->clipping_shapes, plane({0, 0, 1}, 10));
    Colour colour{0, 1, 0, 0};
    o->object_colour = &colour;
    o->next_object = o;

    Object* copy = o->copy(arena);
    auto* first = static_cast<Sphere*>(copy->bounding_shapes);
    auto* second = static_cast<Sphere*>(first->next_shape);
    EXPECT_EQ(first->radius, 20.0);
    EXPECT_EQ(second->radius, 10.0);
    EXPECT_EQ(second->next_shape, nullptr);
    EXPECT_NE(first, o->bounding_shapes->next_shape);
    EXPECT_EQ(static_cast<Plane*>(copy->clipping_shapes)->distance, -10.0);
    EXPECT_NE(copy->shape, o->shape);
    EXPECT_EQ(copy->shape->parent_object, copy);
    EXPECT_EQ(copy->next_object, nullptr);
    EXPECT_EQ(copy->object_colour, &colour);
    EXPECT_NE(copy->object_texture, default_texture);
    EXPECT_EQ(copy->object_texture->constant, 0);
    EXPECT_EQ(hit_depths(*copy, along_z), (std::vector<double>{4}));
}

TEST_F(Object_Test, CopyGivesCsgShapesTheNewParent) {
    CSG* u = create_csg_union(arena);
    CSG* inner = create_csg_intersection(arena);
    inner->shapes = sphere({0, 0, 5}, 1);
    u->shapes = inner;
    Object* o = object_of(u);
    CSG* bounds = create_csg_union(arena);
    bounds->shapes = sphere({0, 0, 0}, 100);
    o->bounding_shapes = bounds;
    Object* copy = o->copy(arena);
    auto* copied_union = static_cast<CSG*>(copy->shape);
    auto* copied_inner = static_cast<CSG*>(copied_union->shapes);
    EXPECT_EQ(copied_inner->parent_object, copy);
    EXPECT_EQ(copied_inner->shapes->parent_object, copy);
    EXPECT_EQ(static_cast<CSG*>(copy->bounding_shapes)->shapes->parent_object, copy);
    EXPECT_EQ(all_hits(*copy, along_z)[0].object, copy);
}

TEST_F(Object_Test, InvertReachesBoundingAndClippingShapes) {
    Object* o = object_of(sphere({0, 0, 0}, 1));
    o->bounding_shapes = sphere({0, 0, 0}, 2);
    o->clipping_shapes = plane({0, 0, 1}, 0);
    o->invert();
    EXPECT_EQ(static_cast<Sphere*>(o->shape)->inverted, 1);
    EXPECT_EQ(static_cast<Sphere*>(o->bounding_shapes)->inverted, 1);
    EXPECT_EQ(static_cast<Plane*>(o->clipping_shapes)->normal_vector, (Vector{0, 0, -1}));
}

TEST_F(Object_Test, TransformationsMoveShapesCentreAndTexture) {
    Object* o = object_of(sphere({1, 0, 0}, 1));
    o->bounding_shapes = sphere({1, 0, 0}, 2);
    o->light_source = 1;
    o->object_center = {1, 0, 0};
    o->object_texture = create_texture(arena);
    o->object_texture->pattern = wood_pattern;
    o->object_texture->constant = 0;
    o->translate({1, 2, 3}, arena);
    o->scale({2, 2, 2}, arena);
    EXPECT_EQ(o->object_center, (Vector{4, 4, 6}));
    EXPECT_EQ(static_cast<Sphere*>(o->shape)->center, (Vector{4, 4, 6}));
    EXPECT_EQ(static_cast<Sphere*>(o->bounding_shapes)->radius, 4.0);
    EXPECT_EQ(transform_point({1, 0, 0}, *o->object_texture->transformation), (Vector{4, 4, 6}));
    o->rotate({0, 90, 0}, arena);
    // The degree factor is a little off π/180, which moves the result by about 1e-10 × 6.
    EXPECT_NEAR(o->object_center.x, 6.0, 1e-9);
    EXPECT_NEAR(o->object_center.z, -4.0, 1e-9);
}

TEST_F(Object_Test, CompositeCopyReversesMembers) {
    Composite* group = create_composite(arena);
    Object* a = object_of(sphere({0, 0, 5}, 1));
    Object* b = object_of(sphere({0, 0, 10}, 1));
    a->next_object = b;
    group->objects = a;
    Composite* copy = group->copy(arena);
    ASSERT_NE(copy->objects, nullptr);
    EXPECT_EQ(static_cast<Sphere*>(copy->objects->shape)->center.z, 10.0);
    EXPECT_EQ(static_cast<Sphere*>(copy->objects->next_object->shape)->center.z, 5.0);
    EXPECT_EQ(copy->type, composite_type);
    copy->translate({0, 0, 1}, arena);
    EXPECT_EQ(hit_depths(*copy, along_z), (std::vector<double>{5, 7, 10, 12}));
    EXPECT_EQ(hit_depths(*group, along_z), (std::vector<double>{4, 6, 9, 11}));
}

// An object of a simple shape gives its hits without a queue: the same hits (depth, object,
// point, shape) in the order the queue gives them back, and the same counters, as its
// all_intersections into an empty queue. Anything else answers −1 having counted nothing.
struct Direct_Case {
    const char* name;
    bool use_sphere;  // else the plane y = 1
    Vector origin;
    Vector direction;
    bool primary;  // traced through the primary ray record, whose values the shapes prepare
};

class Object_Direct_Test : public Object_Test, public ::testing::WithParamInterface<Direct_Case> {};

INSTANTIATE_TEST_SUITE_P(
    Rays, Object_Direct_Test,
    ::testing::Values(Direct_Case{"SphereThroughTheCentre", true, {0, 0, 0}, {0, 0, 1}, false},
                      Direct_Case{"SphereFromInside", true, {0, 0, 5}, {0.3, 0.1, 1}, false},
                      Direct_Case{"SphereGrazed", true, {1.9999, 0, 0}, {0, 0, 1}, false},
                      Direct_Case{"SphereBehind", true, {0, 0, 9}, {0, 0, 1}, false},
                      Direct_Case{"SphereFromItsSurface", true, {0, 0, 3}, {0, 0.1, 1}, false},
                      Direct_Case{"SpherePrimary", true, {0, 0, 0}, {0.1, 0.2, 1}, true},
                      Direct_Case{"PlaneHit", false, {0, 0, 0}, {0, 1, 1}, false},
                      Direct_Case{"PlaneParallel", false, {0, 0, 0}, {1, 0, 1}, false},
                      Direct_Case{"PlaneBehind", false, {0, 0, 0}, {0, -1, 1}, false},
                      Direct_Case{"PlaneFromItsSurface", false, {0, 1, 0}, {0, 1, 1}, false},
                      Direct_Case{"PlanePrimary", false, {0, 0, 0}, {0.2, 1, 1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Object_Direct_Test, HitsWithoutAQueueAreTheQueuesHits) {
    const Direct_Case& c = GetParam();
    Object* o = object_of(c.use_sphere ? static_cast<Shape*>(sphere({0, 0, 5}, 2)) : plane({0, 1, 0}, 1));
    o->prepare_for_trace(Trace_Preparation{{0, 0, 0}, 1, false});
    const Ray ray = make_ray(c.origin, c.direction);

    reset_trace_state();
    if (c.primary) trace().primary_ray = &ray;
    const std::vector<Intersection> expected = all_hits(*o, ray);
    const Statistics counted = trace().statistics;

    reset_trace_state();
    if (c.primary) trace().primary_ray = &ray;
    std::vector<Intersection> found;
    {
        Scoped_Prioq queue;
        double depths[2];
        const int count = o->depths_without_queue(ray, *queue, depths);
        ASSERT_GE(count, 0);
        for (int i = 0; i < count; ++i) found.push_back(o->direct_hit(ray, depths[i]));
    }
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].depth, expected[i].depth);
        EXPECT_EQ(found[i].object, expected[i].object);
        EXPECT_EQ(found[i].point, expected[i].point);
        EXPECT_EQ(found[i].shape, expected[i].shape);
    }
    for (Counter Statistics::*counter : statistics_counters) {
        EXPECT_EQ(trace().statistics.*counter, counted.*counter);
    }
}

TEST_F(Object_Test, HitsComeThroughTheQueueWhenTheObjectNeedsOne) {
    Scoped_Prioq queue;
    double depths[2];
    const auto answers = [&](Object* o) {
        reset_trace_state();
        const int count = o->depths_without_queue(along_z, *queue, depths);
        EXPECT_EQ(trace().statistics.sphere_tests, 0);
        return count;
    };
    Object* bounded = object_of(sphere({0, 0, 5}, 1));
    bounded->bounding_shapes = sphere({0, 0, 5}, 2);
    EXPECT_EQ(answers(bounded), -1);
    Object* clipped = object_of(sphere({0, 0, 5}, 1));
    clipped->clipping_shapes = sphere({0, 0, 5}, 2);
    EXPECT_EQ(answers(clipped), -1);
    Composite* group = create_composite(arena);
    group->objects = object_of(sphere({0, 0, 5}, 1));
    EXPECT_EQ(answers(group), -1);
    // A queue that holds a hit, or one of another limit, is not one the hits could go to as
    // they are; under debug every hit prints its lines.
    Object* plain = object_of(sphere({0, 0, 5}, 1));
    push_prioq(*queue, Intersection{});
    EXPECT_EQ(answers(plain), -1);
    clear_prioq(*queue);
    Scoped_Prioq small(4);
    reset_trace_state();
    EXPECT_EQ(plain->depths_without_queue(along_z, *small, depths), -1);
    options.option_flags |= debug;
    EXPECT_EQ(answers(plain), -1);
    options.option_flags &= ~debug;
    // The same object and queue otherwise answer directly.
    reset_trace_state();
    EXPECT_EQ(plain->depths_without_queue(along_z, *queue, depths), 2);
    EXPECT_EQ(trace().statistics.sphere_tests, 1);
}

}  // namespace
}  // namespace lumiko
