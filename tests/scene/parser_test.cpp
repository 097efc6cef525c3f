// Parser: what the records hold after a scene is read (lists, declared values and copies,
// textures, CSG, view point, fog).
#include "scene/parser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "geometry/csg.h"
#include "geometry/object.h"
#include "geometry/scene_arena.h"
#include "render/frame.h"
#include "run/exit_request.h"
#include "run/options.h"
#include "run/scene_memory.h"
#include "scene/parser_framework.h"
#include "scene/scene_test_support.h"
#include "shapes/plane.h"
#include "shapes/sphere.h"
#include "textures/colour_map.h"
#include "textures/texture.h"

namespace lumiko {
namespace {

// Fixture with a helper that walks any object list in list order; an entry is null wherever the
// shape is not a Sphere.
class Parser_Test : public testing_support::Scene_Parse {
  protected:
    std::vector<const Sphere*> spheres_in(const Object* list) {
        std::vector<const Sphere*> found;
        for (; list != nullptr; list = list->next_object) {
            found.push_back(dynamic_cast<const Sphere*>(list->shape));
        }
        return found;
    }
};

// A sphere of radius 1 at the origin, used where only an object's other items matter.
const std::string unit_sphere = "SPHERE <0 0 0> 1 END_SPHERE";

TEST_F(Parser_Test, TopLevelObjectsAndLightsAreHeldInReverseOrder) {
    // The first and third objects are lights. They are chained a second time through
    // next_light_source, which also puts the newest first: objects 3, 2, 1 and lights 3, 1.
    ASSERT_EQ(parse("OBJECT SPHERE <1 0 0> 1 END_SPHERE LIGHT_SOURCE END_OBJECT\n"
                    "OBJECT SPHERE <2 0 0> 1 END_SPHERE END_OBJECT\n"
                    "OBJECT SPHERE <3 0 0> 1 END_SPHERE LIGHT_SOURCE END_OBJECT\n"),
              0)
        << errors;
    std::vector<double> xs;
    for (const Sphere* s : spheres_in(frame.objects)) xs.push_back(s->center.x);
    EXPECT_EQ(xs, (std::vector<double>{3, 2, 1}));
    std::vector<double> lights;
    for (Object* o = frame.light_sources; o != nullptr; o = o->next_light_source) {
        lights.push_back(static_cast<Sphere*>(o->shape)->center.x);
    }
    EXPECT_EQ(lights, (std::vector<double>{3, 1}));
}

TEST_F(Parser_Test, LightSourcesInNestedCompositesAreFoundButDeclaredOnesAreNot) {
    // Trace: the outer members in list order are sphere 3, the inner composite and sphere 1.
    // Sphere 3 is no light, the inner composite yields sphere 2 (lights = 2), and sphere 1 then
    // goes in front (lights = 1, 2). The unused Lamp never appears.
    ASSERT_EQ(parse("DECLARE Lamp = OBJECT SPHERE <9 0 0> 1 END_SPHERE LIGHT_SOURCE END_OBJECT\n"
                    "COMPOSITE\n"
                    "  OBJECT SPHERE <1 0 0> 1 END_SPHERE LIGHT_SOURCE END_OBJECT\n"
                    "  COMPOSITE OBJECT SPHERE <2 0 0> 1 END_SPHERE LIGHT_SOURCE END_OBJECT\n"
                    "  END_COMPOSITE\n"
                    "  OBJECT SPHERE <3 0 0> 1 END_SPHERE END_OBJECT\n"
                    "END_COMPOSITE\n"),
              0)
        << errors;
    std::vector<double> lights;
    for (Object* o = frame.light_sources; o != nullptr; o = o->next_light_source) {
        lights.push_back(static_cast<Sphere*>(o->shape)->center.x);
    }
    // Members are visited in list order (reverse of written), depth first; each goes to the
    // front of the lights list.
    EXPECT_EQ(lights, (std::vector<double>{1, 2}));
    ASSERT_NE(frame.objects, nullptr);
    EXPECT_EQ(frame.objects->type, composite_type);
    EXPECT_EQ(frame.objects->next_object, nullptr);
}

TEST_F(Parser_Test, DeclaredLightSourceEntersTheSceneOnlyWhenUsed) {
    // Using Lamp copies it, light flag included, so the one record heads both lists; its centre
    // moves from 9 to 9 + 1 = 10.
    ASSERT_EQ(parse("DECLARE Lamp = OBJECT SPHERE <9 0 0> 1 END_SPHERE LIGHT_SOURCE END_OBJECT\n"
                    "OBJECT Lamp TRANSLATE <1 0 0> END_OBJECT\n"),
              0)
        << errors;
    ASSERT_NE(frame.light_sources, nullptr);
    EXPECT_EQ(frame.light_sources, frame.objects);
    EXPECT_EQ(static_cast<Sphere*>(frame.objects->shape)->center, (Vector{10, 0, 0}));
}

TEST_F(Parser_Test, DeclaredValuesAreCopiedAtEachUse) {
    // The second DECLARE R replaces the first, so R is 3. Ball is radius 3 moved by C to (1, 2,
    // 3). The last object negates R to −3.
    ASSERT_EQ(parse("DECLARE R = 2\nDECLARE R = 3\n"
                    "DECLARE C = <1 2 3>\n"
                    "DECLARE Ball = SPHERE <0 0 0> R TRANSLATE C END_SPHERE\n"
                    "OBJECT SPHERE Ball TRANSLATE <10 0 0> END_SPHERE END_OBJECT\n"
                    "OBJECT SPHERE Ball END_SPHERE END_OBJECT\n"
                    "OBJECT SPHERE <0 0 0> -R END_SPHERE END_OBJECT\n"),
              0)
        << errors;
    // List order reverses the writing: s[0] is the −R sphere, s[1] the plain Ball and s[2] the
    // Ball moved ten more along x, (11, 2, 3).
    std::vector<const Sphere*> s = spheres_in(frame.objects);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0]->radius, -3.0);
    EXPECT_EQ(s[1]->center, (Vector{1, 2, 3}));  // the declared sphere did not move
    EXPECT_EQ(s[1]->radius, 3.0);
    EXPECT_EQ(s[2]->center, (Vector{11, 2, 3}));
    // Distinct records show that each use copied the declared sphere.
    EXPECT_NE(s[1], s[2]);
    // The copy's parent is the object that used it, not the declaration.
    EXPECT_EQ(s[1]->parent_object, frame.objects->next_object);
}

TEST_F(Parser_Test, SphereAndPlaneValues) {
    // The plane's distance is stored negated (5 becomes −5); a radius of 2 gives a stored square
    // of 4 and an inverse of 0.5.
    ASSERT_EQ(parse("OBJECT SPHERE <0 0 0> 2 END_SPHERE END_OBJECT\n"
                    "OBJECT PLANE <0 1 0> 5 END_PLANE END_OBJECT\n"),
              0)
        << errors;
    const Plane* plane = dynamic_cast<const Plane*>(frame.objects->shape);
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->distance, -5.0);
    EXPECT_EQ(plane->normal_vector, (Vector{0, 1, 0}));
    const Sphere* sphere = dynamic_cast<const Sphere*>(frame.objects->next_object->shape);
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->radius_squared, 4.0);
    EXPECT_EQ(sphere->inverse_radius, 0.5);
}

TEST_F(Parser_Test, TexturesLayerOnTopAndTheFirstReplacesTheDefault) {
    // The first object stacks two blocks, the second has none. The later block goes on top, and
    // the first block replaces the default rather than layering over it, so the list holds exactly
    // two layers.
    ASSERT_EQ(parse("OBJECT " + unit_sphere +
                    " TEXTURE AMBIENT 0.1 END_TEXTURE TEXTURE AMBIENT 0.2 END_TEXTURE END_OBJECT\n"
                    "OBJECT " +
                    unit_sphere + " END_OBJECT\n"),
              0)
        << errors;
    const Texture* plain = frame.objects->object_texture;
    EXPECT_EQ(plain->constant, 1);  // still the shared default
    const Texture* layered = frame.objects->next_object->object_texture;
    ASSERT_NE(layered, nullptr);
    EXPECT_EQ(layered->ambient, 0.2);
    ASSERT_NE(layered->next, nullptr);
    EXPECT_EQ(layered->next->ambient, 0.1);
    EXPECT_EQ(layered->next->next, nullptr);
    // The constant flag marks the shared default: 1 on the plain object, 0 on a texture the object
    // built itself.
    EXPECT_EQ(layered->constant, 0);
}

TEST_F(Parser_Test, DeclaredTexturesAreSharedAndCopiedBeforeAChange) {
    // The use names T and then changes AMBIENT within the same block, so only its top layer is
    // copied and changed.
    ASSERT_EQ(parse("DECLARE T = TEXTURE AMBIENT 0.5 END_TEXTURE TEXTURE DIFFUSE 0.4 END_TEXTURE\n"
                    "OBJECT " +
                    unit_sphere + " TEXTURE T AMBIENT 0.9 END_TEXTURE END_OBJECT\n"),
              0)
        << errors;
    const Texture* used = frame.objects->object_texture;
    // The later block lies on top: the list is (diffuse 0.4, ambient 0.5); the use changed a
    // copy of its top layer.
    EXPECT_EQ(used->ambient, 0.9);
    EXPECT_EQ(used->diffuse, 0.4);
    ASSERT_NE(used->next, nullptr);
    EXPECT_EQ(used->next->ambient, 0.5);
}

// A declared texture that no move changes is used as it is by an object that takes it first;
// a TEXTURE on top and the object's moves leave the declared list alone, and the scene is charged
// exactly what it was when every use was a copy (a patterned texture is still copied).
TEST_F(Parser_Test, ADeclaredTextureThatNothingMovesIsSharedAndChargedAsACopy) {
    // T has no pattern; B's first block carries a BOZO pattern.
    const std::string declare =
        "DECLARE T = TEXTURE COLOUR RED 1 END_TEXTURE TEXTURE AMBIENT 0.5 END_TEXTURE\n"
        "DECLARE B = TEXTURE BOZO AMBIENT 0.5 END_TEXTURE TEXTURE COLOUR RED 1 END_TEXTURE\n";
    // Builds three objects that use the named texture: one plain, one moved after the texture, and
    // one with a DIFFUSE 0.25 block laid over it.
    const auto objects_with = [&](const char* name) {
        std::string scene;
        for (const char* moves : {"", "TRANSLATE <1 2 3> ROTATE <0 30 0> SCALE <2 2 2>"}) {
            scene += std::string("OBJECT ") + unit_sphere + " TEXTURE " + name + " END_TEXTURE " +
                     moves + " END_OBJECT\n";
        }
        scene += std::string("OBJECT ") + unit_sphere + " TEXTURE " + name +
                 " END_TEXTURE TEXTURE DIFFUSE 0.25 END_TEXTURE END_OBJECT\n";
        return scene;
    };

    // What the objects add to the scene, over what the declarations alone take.
    const auto charged_for = [&](const std::string& objects) {
        std::size_t before = scene_memory_used();
        EXPECT_EQ(parse(declare), 0) << errors;
        const std::size_t declarations = scene_memory_used() - before;
        before = scene_memory_used();
        EXPECT_EQ(parse(declare + objects), 0) << errors;
        return scene_memory_used() - before - declarations;
    };
    const std::size_t copied = charged_for(objects_with("B"));
    // Sharing T must cost exactly what copying the patterned B costs. The frame now holds the
    // scene built with T.
    EXPECT_EQ(charged_for(objects_with("T")), copied);

    // Objects in reverse order: the layered one, the moved one, the plain one.
    const Object* layered = frame.objects;
    const Object* moved = layered->next_object;
    const Object* plain = moved->next_object;
    const Texture* declared = plain->object_texture;
    // The moved object points at the same list as the plain one, so its moves wrote no
    // transformation into it.
    EXPECT_EQ(moved->object_texture, declared);
    ASSERT_NE(layered->object_texture, declared);
    EXPECT_EQ(layered->object_texture->diffuse, 0.25);
    // The new block is put on top of the shared list by pointing at it, not at a copy of it.
    EXPECT_EQ(layered->object_texture->next, declared);
    // The declared list itself: (ambient 0.5, red), nothing below, nothing moved.
    EXPECT_EQ(declared->ambient, 0.5);
    ASSERT_NE(declared->next, nullptr);
    EXPECT_EQ(declared->next->colour1->red, 1.0);
    EXPECT_EQ(declared->next->next, nullptr);
    EXPECT_FALSE(declared->transformation.has_value());
    EXPECT_FALSE(declared->next->transformation.has_value());
}

TEST_F(Parser_Test, TextureItemsFillTheRecord) {
    // Four blocks; the last written (MARBLE) ends up on top, so the checks below walk from the
    // last block back to the first.
    ASSERT_EQ(
        parse("OBJECT " + unit_sphere +
              " TEXTURE ROUGHNESS 5 PHONGSIZE 0.5 0.25 WAVES 0.5 PHASE 0.25 METALLIC END_TEXTURE"
              " TEXTURE ROUGHNESS 0 PHONGSIZE 500 RIPPLES 0.3 FREQUENCY 2 PAINTED3 END_TEXTURE"
              " TEXTURE CHECKER COLOUR RED 1 COLOUR BLUE 1 GRADIENT <0 1 0> END_TEXTURE"
              " TEXTURE MARBLE COLOUR_MAP [0 0.5 COLOUR RED 1 COLOUR RED 1 ALPHA 0.5]"
              " [0.5 1 COLOUR GREEN 1 COLOUR BLUE 1] END_COLOUR_MAP TRANSLATE <1 0 0> END_TEXTURE"
              " END_OBJECT\n"),
        0)
        << errors;
    const Texture* t = frame.objects->object_texture;
    ASSERT_NE(t->colour_map, nullptr);
    EXPECT_EQ(t->pattern, marble_pattern);
    // The first colour map entry has an ALPHA of 0.5, which sets the map's transparent flag.
    ASSERT_EQ(t->colour_map->count, 2);
    EXPECT_EQ(t->colour_map->entries[1].end_colour, (Colour{0, 0, 1, 0}));
    EXPECT_EQ(t->colour_map->transparent, 1);
    ASSERT_TRUE(t->transformation.has_value());
    // The translation of 1 along x shows up at element (3, 0) of the forward matrix.
    EXPECT_EQ(t->transformation->forward(3, 0), 1.0);

    t = t->next;
    EXPECT_EQ(t->pattern, gradient_pattern);  // the later item wins
    EXPECT_EQ(t->gradient, (Vector{0, 1, 0}));
    // CHECKER's two colours stay even though GRADIENT replaced the pattern.
    EXPECT_EQ(*t->colour1, (Colour{1, 0, 0, 0}));
    EXPECT_EQ(*t->colour2, (Colour{0, 0, 1, 0}));

    t = t->next;
    // The out-of-range roughness 0 and phong size 500 come back as 0.001 and 100.
    EXPECT_EQ(t->roughness, 0.001);
    EXPECT_EQ(t->phong_size, 100.0);
    EXPECT_EQ(t->normal_pattern, ripples_pattern);
    EXPECT_EQ(t->bump_amount, 0.3);
    EXPECT_EQ(t->phase, 0.0);  // RIPPLES takes no PHASE of its own
    EXPECT_EQ(t->pattern, painted2_pattern);

    t = t->next;
    // In the first block, roughness 5 comes back as 1.0 and phong size 0.5 as 1.0; the second
    // PHONGSIZE number, 0.25, is stored as randomness.
    EXPECT_EQ(t->roughness, 1.0);
    EXPECT_EQ(t->phong_size, 1.0);
    EXPECT_EQ(t->randomness, 0.25);
    EXPECT_EQ(t->normal_pattern, waves_pattern);
    EXPECT_EQ(t->bump_amount, 0.5);
    EXPECT_EQ(t->phase, 0.25);
    EXPECT_EQ(t->metallic, 1);
    EXPECT_EQ(t->next, nullptr);
}

TEST_F(Parser_Test, CheckerTextureTilesLayerLaterBlocksOnTop) {
    // The two AMBIENT blocks before TILE2 make the first tile: 0.2 lies over 0.1. TILE2 is
    // followed by an empty block.
    ASSERT_EQ(parse("OBJECT " + unit_sphere +
                    " TEXTURE CHECKER_TEXTURE TEXTURE AMBIENT 0.1 END_TEXTURE"
                    " TEXTURE AMBIENT 0.2 END_TEXTURE TILE2 TEXTURE END_TEXTURE"
                    " END_CHECKER_TEXTURE END_TEXTURE END_OBJECT\n"),
              0)
        << errors;
    const Texture* t = frame.objects->object_texture;
    EXPECT_EQ(t->pattern, checker_texture_pattern);
    ASSERT_NE(t->tile1, nullptr);
    EXPECT_EQ(t->tile1->ambient, 0.2);
    EXPECT_EQ(t->tile1->next->ambient, 0.1);
    ASSERT_NE(t->tile2, nullptr);
    EXPECT_EQ(t->tile2->constant, 1);  // an unchanged default tile is shared, copied on write
}

TEST_F(Parser_Test, TwentyColourMapEntriesAreAccepted) {
    std::string entries;
    // Twenty identical entries fill the map; the test only checks that all are accepted and
    // counted.
    for (int i = 0; i < 20; ++i) entries += "[0 1 COLOUR RED 1 COLOUR BLUE 1] ";
    ASSERT_EQ(parse("OBJECT " + unit_sphere + " TEXTURE BOZO COLOUR_MAP " + entries +
                    "END_COLOUR_MAP END_TEXTURE END_OBJECT\n"),
              0)
        << errors;
    EXPECT_EQ(frame.objects->object_texture->colour_map->count, 20);
}

// Each CSG block may end with any of the three end keywords.
struct Csg_End_Case {
    const char* block;
    const char* end;
    Type_Code type;
};

class Csg_Ends : public Parser_Test, public ::testing::WithParamInterface<Csg_End_Case> {};

TEST_P(Csg_Ends, AnyEndKeywordClosesTheBlock) {
    const Csg_End_Case& c = GetParam();
    ASSERT_EQ(
        parse(std::string("OBJECT ") + c.block + " " + unit_sphere + " " + c.end + " END_OBJECT\n"),
        0)
        << errors;
    EXPECT_EQ(frame.objects->shape->type, c.type);
}

// DIFFERENCE gives an intersection-type node, since it is built as an intersection with every
// member after the first inverted, as the next test checks.
INSTANTIATE_TEST_SUITE_P(
    Parser, Csg_Ends,
    ::testing::Values(Csg_End_Case{"UNION", "END_UNION", csg_union_type},
                      Csg_End_Case{"UNION", "END_INTERSECTION", csg_union_type},
                      Csg_End_Case{"UNION", "END_DIFFERENCE", csg_union_type},
                      Csg_End_Case{"INTERSECTION", "END_UNION", csg_intersection_type},
                      Csg_End_Case{"INTERSECTION", "END_INTERSECTION", csg_intersection_type},
                      Csg_End_Case{"DIFFERENCE", "END_UNION", csg_intersection_type},
                      Csg_End_Case{"DIFFERENCE", "END_DIFFERENCE", csg_intersection_type}));

TEST_F(Parser_Test, DifferenceKeepsTheFirstMemberAndInvertsTheRest) {
    // The first object is a difference with one member; the second has three.
    ASSERT_EQ(parse("OBJECT DIFFERENCE SPHERE <0 0 0> 2 END_SPHERE END_DIFFERENCE END_OBJECT\n"
                    "OBJECT DIFFERENCE SPHERE <0 0 0> 2 END_SPHERE SPHERE <0 0 0> 1 END_SPHERE\n"
                    "  SPHERE <5 0 0> 1 END_SPHERE END_DIFFERENCE END_OBJECT\n"),
              0)
        << errors;
    const CSG* three = static_cast<const CSG*>(frame.objects->shape);
    // Members in reverse order: <5 0 0> (inverted), radius 1 (inverted), radius 2 (as written).
    std::vector<int> inverted;
    // Every member's parent is the enclosing object, whatever its position in the node.
    for (const Shape* s = three->shapes; s != nullptr; s = s->next_shape) {
        inverted.push_back(static_cast<const Sphere*>(s)->inverted);
        EXPECT_EQ(s->parent_object, frame.objects);
    }
    EXPECT_EQ(inverted, (std::vector<int>{1, 1, 0}));
    // The origin lies inside the inverted radius-1 sphere, so it is excluded; at 1.5 a point is
    // outside that sphere but inside the radius-2 one, so it counts as inside.
    EXPECT_FALSE(three->inside(Vector{0, 0, 0}));
    EXPECT_TRUE(three->inside(Vector{1.5, 0, 0}));
    const CSG* one = static_cast<const CSG*>(frame.objects->next_object->shape);
    // A lone member is never inverted, so the origin stays inside.
    EXPECT_TRUE(one->inside(Vector{0, 0, 0}));
}

TEST_F(Parser_Test, DeclaredCsgNamedInADifferenceIsTheFirstMember) {
    // The declared intersection, written first, is kept as it is, and the later sphere is
    // inverted: the origin is excluded and 1.5 is kept.
    ASSERT_EQ(
        parse("DECLARE Ball = INTERSECTION SPHERE <0 0 0> 2 END_SPHERE END_INTERSECTION\n"
              "OBJECT DIFFERENCE Ball SPHERE <0 0 0> 1 END_SPHERE END_DIFFERENCE END_OBJECT\n"),
        0)
        << errors;
    const CSG* node = static_cast<const CSG*>(frame.objects->shape);
    EXPECT_FALSE(node->inside(Vector{0, 0, 0}));
    EXPECT_TRUE(node->inside(Vector{1.5, 0, 0}));
    // Members copied from the declaration are given the new object as their parent.
    for (const Shape* s = node->shapes; s != nullptr; s = s->next_shape) {
        EXPECT_EQ(s->parent_object, frame.objects);
    }
}

TEST_F(Parser_Test, BoundingAndClippingListsAreInReverseOrder) {
    // Two bounding spheres and a clipping plane; the list is checked by centre, with the one
    // written last first.
    ASSERT_EQ(parse("OBJECT " + unit_sphere +
                    " BOUNDED_BY SPHERE <1 0 0> 1 END_SPHERE SPHERE <2 0 0> 1 END_SPHERE END_BOUND"
                    " CLIPPED_BY PLANE <0 1 0> 3 END_PLANE END_CLIP END_OBJECT\n"),
              0)
        << errors;
    const Object* o = frame.objects;
    ASSERT_NE(o->bounding_shapes, nullptr);
    EXPECT_EQ(static_cast<const Sphere*>(o->bounding_shapes)->center.x, 2.0);
    EXPECT_EQ(static_cast<const Sphere*>(o->bounding_shapes->next_shape)->center.x, 1.0);
    EXPECT_EQ(o->bounding_shapes->parent_object, o);
    ASSERT_NE(o->clipping_shapes, nullptr);
    EXPECT_EQ(o->clipping_shapes->type, plane_type);
}

TEST_F(Parser_Test, CompositeNamedAfterMembersReplacesThem) {
    // The declared Pair holds two members; using its name among the new composite's members must
    // give 1 + 2 + 1 = 3 members.
    ASSERT_EQ(parse("DECLARE Pair = COMPOSITE OBJECT " + unit_sphere + " END_OBJECT OBJECT " +
                    unit_sphere +
                    " END_OBJECT END_COMPOSITE\n"
                    "COMPOSITE OBJECT " +
                    unit_sphere + " END_OBJECT Pair OBJECT " + unit_sphere +
                    " END_OBJECT END_COMPOSITE\n"),
              0)
        << errors;
    int members = 0;
    for (Object* o = static_cast<Composite*>(frame.objects)->objects; o; o = o->next_object) {
        ++members;
    }
    EXPECT_EQ(members, 3);
}

// One case: the text inside the second VIEW_POINT block and the four vectors expected afterwards;
// name labels the test.
struct Viewpoint_Case {
    const char* name;
    const char* block;
    Vector location, direction, up, right;
};

class Viewpoints : public Parser_Test, public ::testing::WithParamInterface<Viewpoint_Case> {};

TEST_P(Viewpoints, HoldTheComputedVectors) {
    const Viewpoint_Case& c = GetParam();
    // The earlier VIEW_POINT at <9 9 9> appears in no expected value, so each block starts again
    // from location 0, direction z, up y and right x.
    ASSERT_EQ(parse(std::string("VIEW_POINT LOCATION <9 9 9> END_VIEW_POINT\nVIEW_POINT ") +
                    c.block + " END_VIEW_POINT\n"),
              0)
        << errors;
    const Viewpoint& v = frame.viewpoint;
    // Sums and products of a few exact values, one normalisation: 1e-12 covers the rounding.
    constexpr double tolerance = 1e-12;
    for (auto [got, want] : {std::pair{v.location, c.location}, std::pair{v.direction, c.direction},
                             std::pair{v.up, c.up}, std::pair{v.right, c.right}}) {
        EXPECT_NEAR(got.x, want.x, tolerance);
        EXPECT_NEAR(got.y, want.y, tolerance);
        EXPECT_NEAR(got.z, want.z, tolerance);
    }
}

// In the third case LOOK_AT aims from the origin, so direction is (1, 0, 0) and right turns to (0,
// 0, −1), and LOCATION then moves the eye without aiming again. In the fourth, direction keeps its
// length 2 and right its length 1.5 after turning toward +x. In the fifth, a negative right stays
// negative.
INSTANTIATE_TEST_SUITE_P(Parser, Viewpoints,
                         ::testing::Values(Viewpoint_Case{"only_location",
                                                          "LOCATION <0 0 -5>",
                                                          {0, 0, -5},
                                                          {0, 0, 1},
                                                          {0, 1, 0},
                                                          {1, 0, 0}},
                                           Viewpoint_Case{"look_ahead_changes_nothing",
                                                          "LOOK_AT <0 0 5>",
                                                          {0, 0, 0},
                                                          {0, 0, 1},
                                                          {0, 1, 0},
                                                          {1, 0, 0}},
                                           Viewpoint_Case{"look_at_before_location_uses_the_origin",
                                                          "LOOK_AT <5 0 0> LOCATION <0 0 -5>",
                                                          {0, 0, -5},
                                                          {1, 0, 0},
                                                          {0, 1, 0},
                                                          {0, 0, -1}},
                                           Viewpoint_Case{"look_at_keeps_lengths",
                                                          "LOCATION <0 0 -5> DIRECTION <0 0 2> "
                                                          "RIGHT <1.5 0 0> LOOK_AT <5 0 -5>",
                                                          {0, 0, -5},
                                                          {2, 0, 0},
                                                          {0, 1, 0},
                                                          {0, 0, -1.5}},
                                           Viewpoint_Case{"right_handed_stays_right_handed",
                                                          "RIGHT <-1 0 0> LOOK_AT <0 0 5>",
                                                          {0, 0, 0},
                                                          {0, 0, 1},
                                                          {0, 1, 0},
                                                          {-1, 0, 0}},
                                           Viewpoint_Case{"translate_moves_only_location",
                                                          "TRANSLATE <1 2 3>",
                                                          {1, 2, 3},
                                                          {0, 0, 1},
                                                          {0, 1, 0},
                                                          {1, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Parser_Test, FogTakesAPlainNumberAndAColour) {
    // The second FOG block replaces the first.
    ASSERT_EQ(parse("FOG 50 END_FOG FOG 100 COLOUR RED 0.5 END_FOG\n"), 0) << errors;
    EXPECT_EQ(frame.fog_distance, 100.0);
    EXPECT_EQ(frame.fog_colour, (Colour{0.5, 0, 0, 0}));
}

TEST_F(Parser_Test, AColourFollowedByAKeywordIsBlack) {
    // A COLOUR with no components before the next keyword leaves an all-zero colour, and
    // LIGHT_SOURCE is still read afterwards.
    ASSERT_EQ(parse("OBJECT " + unit_sphere + " COLOUR LIGHT_SOURCE END_OBJECT\n"), 0) << errors;
    ASSERT_NE(frame.objects->object_colour, nullptr);
    EXPECT_EQ(*frame.objects->object_colour, (Colour{}));
    EXPECT_EQ(frame.objects->light_source, 1);
}

TEST_F(Parser_Test, At249DeclaredIdentifiersTheNextIsTooMany) {
    std::string scene;
    for (int i = 0; i < 249; ++i) scene += "DECLARE V" + std::to_string(i) + " = 1\n";
    EXPECT_EQ(parse(scene + "DECLARE V0 = 2\n"), 0) << errors;
    // The first run's scene file is closed before the same name is parsed again.
    close_scene_file();
    EXPECT_EQ(parse(scene + "DECLARE One_More = 2\n"), 1);
    EXPECT_EQ(errors, "Error in file s.dat line 249\nToo many constants \"DECLARED\"");
}

TEST_F(Parser_Test, ScaleMovesTheTextureOnlyWhenWrittenAfterIt) {
    ASSERT_EQ(parse("OBJECT " + unit_sphere +
                    " TEXTURE MARBLE END_TEXTURE SCALE <2 2 2>"
                    " END_OBJECT\n"
                    "OBJECT " +
                    unit_sphere +
                    " SCALE <2 2 2> TEXTURE MARBLE END_TEXTURE"
                    " END_OBJECT\n"),
              0)
        << errors;
    EXPECT_FALSE(frame.objects->object_texture->transformation.has_value());
    ASSERT_TRUE(frame.objects->next_object->object_texture->transformation.has_value());
    EXPECT_EQ(frame.objects->next_object->object_texture->transformation->forward(0, 0), 2.0);
}

// Every use of a declared value is a deep copy, so each line below doubles the composite: a
// few lines would ask for more memory than any machine holds. The reader stops before a record
// would pass the budget (1 MB here), with everything charged still within it.
TEST_F(Parser_Test, ACopyExplosionStopsAtTheMemoryBudget) {
    // The budget setting is saved, set to 1 and reloaded by reset_scene_memory; it is put back
    // before any check, so a failure cannot leave the 1 MB limit set for later tests.
    std::optional<std::string> saved;
    if (const char* old = std::getenv("LUMIKO_SCENE_MEMORY")) saved = old;
    setenv("LUMIKO_SCENE_MEMORY", "1", 1);
    reset_scene_memory();
    std::string scene =
        "DECLARE C = COMPOSITE OBJECT " + unit_sphere + " END_OBJECT END_COMPOSITE\n";
    // Each redeclaration nests two copies of the previous C, so the sphere count doubles per line:
    // 2⁴⁰ spheres after 40 lines.
    for (int i = 0; i < 40; ++i) {
        scene +=
            "DECLARE C = COMPOSITE COMPOSITE C END_COMPOSITE COMPOSITE C END_COMPOSITE "
            "END_COMPOSITE\n";
    }
    const int status = parse(scene + "COMPOSITE C END_COMPOSITE\n");
    const std::size_t used = scene_memory_used();
    if (saved) {
        setenv("LUMIKO_SCENE_MEMORY", saved->c_str(), 1);
    } else {
        unsetenv("LUMIKO_SCENE_MEMORY");
    }
    reset_scene_memory();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errors, "Error in file s.dat line 9\nScene too large\n");
    EXPECT_LE(used, 1024u * 1024);
    EXPECT_GT(used, 1000u * 1024);  // it stopped because the budget was full, not before
}

// The example scenes shipped in scenes/ must stay readable.
TEST_F(Parser_Test, ExampleScenesAreRead) {
    // The scene files are found through the library directories, which are set to the scenes
    // folder.
    options.library_directories = {std::string(LUMIKO_SOURCE_DIR) + "/scenes"};
    for (const char* name : {"spheres.dat", "csg.dat", "glass.dat", "composite.dat"}) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // Each file gets a new frame and arena. A stop comes back as an Exit_Request, whose status
        // replaces 0.
        int status = 0;
        Frame scene_frame;
        Scene_Arena scene_arena;
        try {
            open_scene_file(name);
            parse_frame(scene_frame, scene_arena);
        } catch (const Exit_Request& request) {
            status = request.status;
        }
        close_scene_file();
        // Standard output is captured and thrown away; the error text is kept to explain a failing
        // status.
        std::string scene_errors = ::testing::internal::GetCapturedStderr();
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0) << name << ": " << scene_errors;
        EXPECT_NE(scene_frame.objects, nullptr) << name;
        // Each example scene must give at least one object and one light.
        EXPECT_NE(scene_frame.light_sources, nullptr) << name;
    }
}

}  // namespace
}  // namespace lumiko
