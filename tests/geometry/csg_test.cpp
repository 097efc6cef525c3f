// CSG: the hit sets of unions, intersections and differences, inside, inversion, copying and
// parent links.
#include "geometry/csg.h"

#include <gtest/gtest.h>

#include <vector>

#include "geometry/geometry_fixture.h"
#include "geometry/object.h"

namespace lumiko {
namespace {

// Fixture that links shapes into CSG nodes by hand, using the arena and the sphere, hit_depths and
// all_hits helpers of Geometry_Test.
class CSG_Test : public Geometry_Test {
  protected:
    // Members in the order written.
    CSG* node(CSG* n, std::initializer_list<Shape*> members) {
        // link always points at the slot the next member goes into: first n->shapes, then each
        // member's next_shape. This keeps members in the written order, and the last member's
        // next_shape is left as it was.
        Shape** link = &n->shapes;
        for (Shape* m : members) {
            *link = m;
            link = &m->next_shape;
        }
        return n;
    }
    CSG* union_of(std::initializer_list<Shape*> members) {
        return node(create_csg_union(arena), members);
    }
    CSG* intersection_of(std::initializer_list<Shape*> members) {
        return node(create_csg_intersection(arena), members);
    }
    // As the scene reader builds DIFFERENCE: every member after the first inverted.
    CSG* difference_of(std::initializer_list<Shape*> members) {
        CSG* n = intersection_of(members);
        // Starts at the second member, so the first stays as given; this needs at least one
        // member, since n->shapes is read.
        for (Shape* m = n->shapes->next_shape; m != nullptr; m = m->next_shape) m->invert();
        return n;
    }

    const Ray along_z = make_ray({0, 0, 0}, {0, 0, 1});
};

TEST_F(CSG_Test, IntersectionKeepsTheLens) {
    CSG* lens = intersection_of({sphere({0, 0, 5}, 1), sphere({0, 0, 6}, 1)});
    // The spheres span z 4 to 6 and 5 to 7, so the ray is inside both only from 5, where the
    // second begins, to 6, where the first ends.
    EXPECT_EQ(hit_depths(*lens, along_z), (std::vector<double>{5, 6}));
    EXPECT_EQ(free_queue_count(), 32);
}

TEST_F(CSG_Test, UnionKeepsInnerSurfaces) {
    CSG* both = union_of({sphere({0, 0, 5}, 1), sphere({0, 0, 6}, 1)});
    // A union reports every surface along the ray, the inner ones at 5 and 6 included.
    EXPECT_EQ(hit_depths(*both, along_z), (std::vector<double>{4, 5, 6, 7}));
}

TEST_F(CSG_Test, DifferenceKeepsOuterAndCutSurfaces) {
    Sphere* big = sphere({0, 0, 10}, 2);
    Sphere* small = sphere({0, 0, 10}, 1);
    CSG* shell = difference_of({big, small});
    const auto hits = all_hits(*shell, along_z);
    ASSERT_EQ(hits.size(), 4u);
    // The ray enters big at 8, meets the cut surfaces of small at 9 and 11, and leaves big at 12;
    // the cut hits belong to small.
    const Shape* expected_shapes[] = {big, small, small, big};
    const double expected_depths[] = {8, 9, 11, 12};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(hits[i].depth, expected_depths[i]);
        EXPECT_EQ(hits[i].shape, expected_shapes[i]);
    }
    // z 8.5 lies in big but not in small; z 10 is in small, so it is cut away.
    EXPECT_TRUE(shell->inside({0, 0, 8.5}));
    EXPECT_FALSE(shell->inside({0, 0, 10}));
}

TEST_F(CSG_Test, SingleMemberIntersectionKeepsEveryHit) {
    CSG* only = intersection_of({sphere({0, 0, 5}, 1)});
    // With one member there is nothing to clip against, so both of its hits remain.
    EXPECT_EQ(hit_depths(*only, along_z), (std::vector<double>{4, 6}));
}

TEST_F(CSG_Test, InsideOfUnionAndIntersection) {
    CSG* both = union_of({sphere({0, 0, 5}, 1), sphere({0, 0, 6}, 1)});
    CSG* lens = intersection_of({sphere({0, 0, 5}, 1), sphere({0, 0, 6}, 1)});
    for (const auto& [z, in_union, in_lens] :
         {std::tuple{4.5, true, false}, std::tuple{5.5, true, true},
          std::tuple{8.0, false, false}}) {
        EXPECT_EQ(both->inside({0, 0, z}), in_union) << z;
        EXPECT_EQ(lens->inside({0, 0, z}), in_lens) << z;
    }
    // An empty intersection holds every point and an empty union holds none.
    EXPECT_TRUE(intersection_of({})->inside({1, 2, 3}));
    EXPECT_FALSE(union_of({})->inside({1, 2, 3}));
}

TEST_F(CSG_Test, InvertSwitchesKindAndInvertsMembers) {
    CSG* both = union_of({sphere({0, 0, 5}, 1), sphere({0, 0, 9}, 1)});
    both->invert();
    // Inverting a union gives the intersection of the inverted members, that is, the space outside
    // both spheres: z 5 is inside a sphere and so out, z 7 lies between them and so in.
    EXPECT_EQ(both->type, csg_intersection_type);
    EXPECT_FALSE(both->inside({0, 0, 5}));
    EXPECT_TRUE(both->inside({0, 0, 7}));
    // Seen from outside everything, the outside of two spheres has the same surfaces.
    EXPECT_EQ(hit_depths(*both, along_z), (std::vector<double>{4, 6, 8, 10}));
}

TEST_F(CSG_Test, InvertingTwiceRestoresTheIntersection) {
    Sphere* a = sphere({0, 0, 5}, 1);
    Sphere* b = sphere({0, 0, 6}, 1);
    CSG* lens = intersection_of({a, b});
    lens->invert();
    EXPECT_EQ(lens->type, csg_union_type);
    lens->invert();
    EXPECT_EQ(lens->type, csg_intersection_type);
    EXPECT_EQ(a->inverted, 0);
    EXPECT_EQ(b->inverted, 0);
    // The second invert also inverts each member back, so the lens hits 5 and 6 again.
    EXPECT_EQ(hit_depths(*lens, along_z), (std::vector<double>{5, 6}));
}

TEST_F(CSG_Test, CopyReversesMembers) {
    CSG* original = union_of({sphere({0, 0, 1}, 1), sphere({0, 0, 2}, 1)});
    CSG* copy = original->copy(arena);
    EXPECT_EQ(copy->type, csg_union_type);
    ASSERT_NE(copy->shapes, nullptr);
    // The copy lists its members in reverse, so the sphere at z 2 comes first.
    EXPECT_EQ(static_cast<Sphere*>(copy->shapes)->center.z, 2.0);
    EXPECT_EQ(static_cast<Sphere*>(copy->shapes->next_shape)->center.z, 1.0);
    EXPECT_EQ(copy->shapes->next_shape->next_shape, nullptr);
    // The copy's members are shapes of their own, not the original ones relinked.
    EXPECT_NE(copy->shapes, original->shapes->next_shape);
}

TEST_F(CSG_Test, TransformationsReachEveryMember) {
    CSG* lens = intersection_of({sphere({0, 0, 5}, 1), sphere({0, 0, 6}, 1)});
    lens->translate({0, 0, 1}, arena);
    // Translating by 1 moves the lens from 5..6 to 6..7; scaling by 2 then doubles those depths to
    // 12..14.
    EXPECT_EQ(hit_depths(*lens, along_z), (std::vector<double>{6, 7}));
    lens->scale({2, 2, 2}, arena);
    EXPECT_EQ(hit_depths(*lens, along_z), (std::vector<double>{12, 14}));
}

TEST_F(CSG_Test, SetParentDescendsIntoNestedNodes) {
    Sphere* a = sphere({0, 0, 5}, 1);
    Sphere* b = sphere({0, 0, 9}, 1);
    CSG* inner = intersection_of({b});
    CSG* outer = union_of({a, inner});
    Object* owner = create_object(arena, nullptr);
    set_csg_parent(*outer, owner);
    EXPECT_EQ(a->parent_object, owner);
    EXPECT_EQ(inner->parent_object, owner);
    EXPECT_EQ(b->parent_object, owner);
    // set_csg_parent sets the owner on members at every depth but not on the node it is given;
    // hits then report that owner.
    EXPECT_EQ(outer->parent_object, nullptr);
    for (const Intersection& hit : all_hits(*outer, along_z)) EXPECT_EQ(hit.object, owner);
}

}  // namespace
}  // namespace lumiko
