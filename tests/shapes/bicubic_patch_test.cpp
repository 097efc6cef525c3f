// Bicubic patches: surface evaluation, the triangle test with its crossing rule, the hit store
// (its limit, its emptying by each new primary ray, shadow-test writes), all five types on one
// flat patch, degenerate grid triangles and the storage budget.
#include "shapes/bicubic_patch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "geometry/geometry_fixture.h"
#include "run/scene_memory.h"
#include "shapes/bezier_subdivision.h"

namespace lumiko {
namespace {

// P(4i + j) = (j, 0, i): a flat square of 3 x 3 whose control points are evenly spaced, so the
// surface is bilinear: S(u, v) = (3v, 0, 3u).
std::array<Vector, 16> flat_net() {
    std::array<Vector, 16> p;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) p[4 * i + j] = {double(j), 0.0, double(i)};
    }
    return p;
}

// The flat net with heights y = i·j: S(u, v) = (3v, 9uv, 3u).
std::array<Vector, 16> bent_net() {
    std::array<Vector, 16> p = flat_net();
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) p[4 * i + j].y = double(i * j);
    }
    return p;
}

class Patch_Test : public Geometry_Test {
  protected:
    Bicubic_Patch* patch(int type, int u_steps, int v_steps, double flatness,
                         const std::array<Vector, 16>& points) {
        Bicubic_Patch* p = create_bicubic_patch(arena);
        p->patch_type = static_cast<std::int16_t>(type);
        p->u_steps = static_cast<std::int16_t>(u_steps);
        p->v_steps = static_cast<std::int16_t>(v_steps);
        p->flatness = flatness;
        p->control_points = points;
        precompute_patch(*p);
        return p;
    }
    // Starts a new primary ray, as the render loop does for each pixel or sample.
    void next_primary_ray() { ++trace().primary_ray_number; }
};

TEST_F(Patch_Test, BezierPointReproducesItsNet) {
    const auto flat = flat_net();
    const auto bent = bent_net();
    EXPECT_EQ(bezier_point(0, 0, bent), bent[0]);
    EXPECT_EQ(bezier_point(0, 1, bent), bent[3]);
    EXPECT_EQ(bezier_point(1, 0, bent), bent[12]);
    EXPECT_EQ(bezier_point(1, 1, bent), bent[15]);
    // Evenly spaced control points reproduce a linear map; the heights i·j give 9uv. Sums of a
    // dozen products: 1e-12 covers their rounding.
    for (const auto& [u, v] : {std::pair{0.25, 0.5}, {0.7, 0.1}, {0.5, 0.5}}) {
        const Vector f = bezier_point(u, v, flat);
        EXPECT_NEAR(f.x, 3 * v, 1e-12);
        EXPECT_NEAR(f.z, 3 * u, 1e-12);
        EXPECT_NEAR(bezier_point(u, v, bent).y, 9 * u * v, 1e-12);
    }
}

TEST_F(Patch_Test, SmoothNormalIsTheCrossProductOfTheTangents) {
    Bicubic_Patch* p = patch(0, 1, 1, 0.1, bent_net());
    // Su = (0, 9v, 3), Sv = (3, 9u, 0), each divided by its length before the cross product.
    const double u = 0.25;
    const double v = 0.5;
    const Vector su = normalize(Vector{0, 9 * v, 3});
    const Vector sv = normalize(Vector{3, 9 * u, 0});
    const Vector expected = cross(su, sv);
    const Vector n = bezier_normal(u, v, *p);
    EXPECT_NEAR(n.x, expected.x, 1e-12);
    EXPECT_NEAR(n.y, expected.y, 1e-12);
    EXPECT_NEAR(n.z, expected.z, 1e-12);
}

TEST_F(Patch_Test, HalvesFollowTheSurface) {
    std::array<Vector, 16> net = bent_net();
    net[5] = {1.3, 2.5, 0.7};
    net[10] = {2.2, -1.0, 1.9};
    Bezier_Piece near_rows;
    Bezier_Piece far_rows;
    Bezier_Piece near_columns;
    Bezier_Piece far_columns;
    halve_rows(net, near_rows, far_rows);
    halve_columns(net, near_columns, far_columns);
    // Halving rows splits the v range, halving columns the u range.
    for (double u : {0.0, 0.3, 1.0}) {
        for (double t : {0.0, 0.4, 1.0}) {
            const struct {
                Vector got;
                Vector want;
            } cases[] = {
                {bezier_point(u, t, near_rows), bezier_point(u, t / 2, net)},
                {bezier_point(u, t, far_rows), bezier_point(u, 0.5 + t / 2, net)},
                {bezier_point(t, u, near_columns), bezier_point(t / 2, u, net)},
                {bezier_point(t, u, far_columns), bezier_point(0.5 + t / 2, u, net)},
            };
            for (const auto& c : cases) {
                EXPECT_NEAR(c.got.x, c.want.x, 1e-12);
                EXPECT_NEAR(c.got.y, c.want.y, 1e-12);
                EXPECT_NEAR(c.got.z, c.want.z, 1e-12);
            }
        }
    }
    // The output may be the input.
    Bezier_Piece in_place = net;
    Bezier_Piece other;
    halve_columns(in_place, in_place, other);
    EXPECT_EQ(in_place, near_columns);
}

TEST_F(Patch_Test, FlatnessOfFlatBentAndCollapsedNets) {
    EXPECT_NEAR(patch_flatness(flat_net()), 0.0, 1e-12);
    std::array<Vector, 16> lifted = flat_net();
    lifted[5].y = 0.25;  // one inner point off the corners' plane
    EXPECT_NEAR(patch_flatness(lifted), 0.25, 1e-12);
    std::array<Vector, 16> collapsed = flat_net();
    collapsed[3] = collapsed[0];
    collapsed[15] = collapsed[0];
    EXPECT_EQ(patch_flatness(collapsed), -1.0);

    Bicubic_Patch* p = patch(2, 0, 0, 0.3, lifted);
    EXPECT_TRUE(flat_enough(*p, lifted));
    p->flatness = 0.2;
    EXPECT_FALSE(flat_enough(*p, lifted));
    p->flatness = 0.0;  // never satisfied, not even by a flat net
    EXPECT_FALSE(flat_enough(*p, flat_net()));
}

struct Crossing_Case {
    const char* name;
    double x;
    double y;
    bool hit;
};

void PrintTo(const Crossing_Case& c, std::ostream* os) { *os << c.name; }

class Crossing_Test : public Patch_Test, public testing::WithParamInterface<Crossing_Case> {};

// The triangle (0, 0), (2, 0), (0, 2) in the plane z = 5, met by rays along +z. A vertex on the
// line t = 0 counts as on its positive side, and an edge crossing at s = 0 does not count.
TEST_P(Crossing_Test, FollowsTheCrossingRule) {
    const Crossing_Case& c = GetParam();
    const Vector va{0, 0, 5};
    const Vector vb{2, 0, 5};
    const Vector vc{0, 2, 5};
    Vector n;
    double d;
    ASSERT_TRUE(plane_from_points(va, vb, vc, n, d));
    double depth = 0;
    Vector point;
    Vector normal;
    const bool hit = intersect_patch_triangle(1, make_ray({c.x, c.y, 0}, {0, 0, 1}), va, vb, vc, n,
                                              d, n, n, n, depth, point, normal);
    EXPECT_EQ(hit, c.hit);
    if (hit) {
        EXPECT_EQ(depth, 5.0);
        EXPECT_EQ(point, (Vector{c.x, c.y, 5}));
        EXPECT_EQ(normal, n);
    }
}

INSTANTIATE_TEST_SUITE_P(Points, Crossing_Test,
                         testing::Values(Crossing_Case{"Inside", 0.5, 0.5, true},
                                         Crossing_Case{"Outside", 1.5, 1.5, false},
                                         Crossing_Case{"OnTheEdgeAlongS", 1.0, 0.0, false},
                                         Crossing_Case{"OnTheEdgeAlongT", 0.0, 1.0, true},
                                         Crossing_Case{"OnTheDiagonalEdge", 1.0, 1.0, false},
                                         Crossing_Case{"OnVertexA", 0.0, 0.0, false},
                                         Crossing_Case{"OnVertexB", 2.0, 0.0, false},
                                         Crossing_Case{"OnVertexC", 0.0, 2.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Patch_Test, TriangleIgnoresParallelRaysAndNearHits) {
    const Vector va{0, 0, 5};
    const Vector vb{2, 0, 5};
    const Vector vc{0, 2, 5};
    Vector n;
    double d;
    plane_from_points(va, vb, vc, n, d);
    double depth;
    Vector point;
    Vector normal;
    EXPECT_FALSE(intersect_patch_triangle(1, make_ray({0.5, 0.5, 0}, {1, 0, 0}), va, vb, vc, n, d,
                                          n, n, n, depth, point, normal));
    EXPECT_FALSE(intersect_patch_triangle(1, make_ray({0.5, 0.5, 4.9995}, {0, 0, 1}), va, vb, vc, n,
                                          d, n, n, n, depth, point, normal));
    EXPECT_TRUE(intersect_patch_triangle(1, make_ray({0.5, 0.5, 4.998}, {0, 0, 1}), va, vb, vc, n,
                                         d, n, n, n, depth, point, normal));
    EXPECT_FALSE(intersect_patch_triangle(5, make_ray({0.5, 0.5, 0}, {0, 0, 1}), va, vb, vc, n, d,
                                          n, n, n, depth, point, normal));
}

struct Type_Case {
    int type;
    int steps;
    double flatness;
    friend void PrintTo(const Type_Case& c, std::ostream* os) { *os << "type " << c.type; }
};

class All_Types_Test : public Patch_Test, public testing::WithParamInterface<Type_Case> {};

// Every type approximates the flat square by triangles in its own plane, so they all find the
// same hits: depth, point and the normal (0, 1, 0) looked up from the store. Types 2 and 3 with
// flatness 0 cut the square into 16 pieces first.
TEST_P(All_Types_Test, FindTheSameHitsOnAFlatSquare) {
    const Type_Case& c = GetParam();
    Bicubic_Patch* p = patch(c.type, c.steps, c.steps, c.flatness, flat_net());
    const Vector origins[] = {{0.4, 2, 0.3}, {2.2, 5, 1.3}, {1.7, 0.5, 2.9}, {2.9, 1, 0.05}};
    for (const Vector& o : origins) {
        next_primary_ray();
        const auto hits = all_hits(*p, make_ray(o, {0, -1, 0}));
        ASSERT_EQ(hits.size(), 1u) << o.x << " " << o.z;
        // The planes are exact here except for types 2 and 3, whose pieces come from halving.
        EXPECT_NEAR(hits[0].depth, o.y, 1e-12);
        EXPECT_NEAR(hits[0].point.x, o.x, 1e-12);
        EXPECT_NEAR(hits[0].point.y, 0.0, 1e-12);
        EXPECT_NEAR(hits[0].point.z, o.z, 1e-12);
        const Vector n = p->normal(hits[0].point);
        EXPECT_NEAR(n.x, 0.0, 1e-12);
        EXPECT_NEAR(n.y, 1.0, 1e-12);
        EXPECT_NEAR(n.z, 0.0, 1e-12);
    }
    // Beside the square and away from it.
    EXPECT_TRUE(all_hits(*p, make_ray({3.5, 1, 1}, {0, -1, 0})).empty());
    EXPECT_TRUE(all_hits(*p, make_ray({1, 1, 1}, {0, 1, 0})).empty());
    EXPECT_EQ(trace().statistics.bicubic_tests, 6);
    EXPECT_EQ(trace().statistics.bicubic_succeeded, 4);
}

INSTANTIATE_TEST_SUITE_P(Types, All_Types_Test,
                         testing::Values(Type_Case{0, 3, 0.1}, Type_Case{1, 3, 0.1},
                                         Type_Case{2, 2, 0.0}, Type_Case{3, 2, 0.0},
                                         Type_Case{4, 3, 0.1}),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

TEST_F(Patch_Test, SmoothGridInterpolatesCornerNormals) {
    // A sheet bent along z only (heights i²): the grid's edges along z are chords, so the face
    // normals differ from the smooth normals. Next to grid point G(1, 1) = S(0.5, 0.5), at
    // x = z = 1.5, inside the cell it begins, the interpolated normal is that point's smooth
    // normal.
    std::array<Vector, 16> net = flat_net();
    for (int k = 0; k < 16; ++k) net[k].y = double((k / 4) * (k / 4));
    Bicubic_Patch* p = patch(4, 2, 2, 0.1, net);
    next_primary_ray();
    const auto hits = all_hits(*p, make_ray({1.5 + 1e-6, 20, 1.5 + 1e-6}, {0, -1, 0}));
    ASSERT_EQ(hits.size(), 1u);
    const Vector n = p->normal(hits[0].point);
    // The smooth normal is the cross product of unit tangents, which need not be perpendicular;
    // the interpolated one is divided by its length.
    const Vector expected = normalize(bezier_normal(0.5, 0.5, *p));
    // The offset of 1e-6 moves the normal by a few 1e-6.
    EXPECT_NEAR(n.x, expected.x, 1e-4);
    EXPECT_NEAR(n.y, expected.y, 1e-4);
    EXPECT_NEAR(n.z, expected.z, 1e-4);
    const Vector face = p->Interpolated_Normals[p->grid_index(1, 1)][0];
    EXPECT_GT(length(face - expected), 0.01);
}

TEST_F(Patch_Test, StoreHoldsThirtyTwoHitsUntilTheNextPrimaryRay) {
    Bicubic_Patch* p = patch(1, 1, 1, 0.1, flat_net());
    const Ray down = make_ray({1, 1, 1.5}, {0, -1, 0});
    next_primary_ray();
    for (int k = 0; k < 32; ++k) EXPECT_EQ(all_hits(*p, down).size(), 1u) << k;
    EXPECT_EQ(p->current_hit_store().hit_count, 32);
    EXPECT_TRUE(all_hits(*p, down).empty());
    // A new primary ray empties the store even though it never reaches the patch (turned away
    // by a bounding shape, say): the patch is seen again in what that ray reflects.
    next_primary_ray();
    EXPECT_EQ(all_hits(*p, down).size(), 1u);
    EXPECT_EQ(p->current_hit_store().hit_count, 1);
}

TEST_F(Patch_Test, ShadowTestsWriteWithoutAdvancing) {
    Bicubic_Patch* p = patch(1, 1, 1, 0.1, flat_net());
    next_primary_ray();
    ASSERT_EQ(all_hits(*p, make_ray({1, 1, 1.5}, {0, -1, 0})).size(), 1u);
    trace().in_shadow_test = 1;
    ASSERT_EQ(all_hits(*p, make_ray({2, 1, 0.5}, {0, -1, 0})).size(), 1u);
    ASSERT_EQ(all_hits(*p, make_ray({0.5, 1, 2}, {0, -1, 0})).size(), 1u);
    trace().in_shadow_test = 0;
    const Patch_Hit_Store& store = p->current_hit_store();
    EXPECT_EQ(store.hit_count, 1);
    EXPECT_EQ(store.hit_points[0], (Vector{1, 0, 1.5}));
    EXPECT_EQ(store.hit_points[1], (Vector{0.5, 0, 2}));  // the second shadow hit overwrote it
}

TEST_F(Patch_Test, EachWorkerHasAStoreOfItsOwn) {
    Bicubic_Patch* p = patch(1, 1, 1, 0.1, flat_net());
    p->prepare_for_trace({Vector{0, 0, -5}, 2});
    ASSERT_EQ(p->hit_stores.size(), 2u);
    next_primary_ray();
    const auto hits = all_hits(*p, make_ray({1, 1, 1.5}, {0, -1, 0}));
    ASSERT_EQ(hits.size(), 1u);
    Trace_State second;
    second.worker_index = 1;
    {
        Trace_State_Binding binding(second);
        ++trace().primary_ray_number;
        EXPECT_EQ(p->current_hit_store().hit_count, 0);
        EXPECT_EQ(p->normal(hits[0].point), (Vector{1, 0, 0}));  // not this worker's hit
        EXPECT_EQ(all_hits(*p, make_ray({2, 1, 0.5}, {0, -1, 0})).size(), 1u);
    }
    EXPECT_EQ(p->current_hit_store().hit_count, 1);
    EXPECT_EQ(p->normal(hits[0].point), (Vector{0, 1, 0}));
    EXPECT_EQ(second.statistics.bicubic_tests, 1);
}

TEST_F(Patch_Test, UnknownPointGetsTheXAxis) {
    Bicubic_Patch* p = patch(1, 1, 1, 0.1, flat_net());
    EXPECT_EQ(p->normal({1, 0, 1}), (Vector{1, 0, 0}));
}

TEST_F(Patch_Test, CollapsedRowGivesDegenerateTrianglesThatAreSkipped) {
    std::array<Vector, 16> net = flat_net();
    for (int j = 0; j < 4; ++j) net[j] = {1.5, 0, 0};  // the first row is one point
    Bicubic_Patch* p = patch(1, 2, 2, 0.1, net);
    EXPECT_EQ(p->Interpolated_Normals[p->grid_index(0, 0)][0], (Vector{0, 0, 0}));
    EXPECT_EQ(p->Interpolated_D[p->grid_index(0, 0)][0], 0.0);
    EXPECT_NE(p->Interpolated_Normals[p->grid_index(0, 0)][1], (Vector{0, 0, 0}));
    EXPECT_NE(p->Interpolated_Normals[p->grid_index(1, 0)][0], (Vector{0, 0, 0}));
}

TEST_F(Patch_Test, ZeroStepsGiveNoCells) {
    Bicubic_Patch* p = patch(1, 0, 0, 0.1, flat_net());
    EXPECT_EQ(p->Interpolated_Grid.size(), 1u);
    EXPECT_TRUE(all_hits(*p, make_ray({1, 1, 1.5}, {0, -1, 0})).empty());
    Bicubic_Patch* sampled = patch(0, 0, 3, 0.1, flat_net());
    EXPECT_TRUE(all_hits(*sampled, make_ray({1, 1, 1.5}, {0, -1, 0})).empty());
    // Types 2 and 3 with no halving test the whole net as two triangles.
    Bicubic_Patch* whole = patch(3, 0, 0, 0.0, flat_net());
    EXPECT_EQ(whole->node_tree->node_type, 1);
    EXPECT_EQ(all_hits(*whole, make_ray({1, 1, 1.5}, {0, -1, 0})).size(), 1u);
}

TEST_F(Patch_Test, TreeHalvesRowsOnlyPastTheColumnLimit) {
    Bicubic_Patch* p = patch(3, 2, 0, 0.0, bent_net());
    // Two levels of halving the rows: four strips, each a leaf.
    const Bezier_Node& root = *p->node_tree;
    ASSERT_EQ(root.node_type, 0);
    ASSERT_EQ(root.child_count, 2);
    for (int k = 0; k < 2; ++k) {
        const Bezier_Node& child = *root.children[k];
        ASSERT_EQ(child.child_count, 2);
        EXPECT_EQ(child.children[0]->node_type, 1);
        EXPECT_EQ(child.children[1]->node_type, 1);
    }
}

TEST_F(Patch_Test, TransformationsMoveTheTrianglesAndCopiesOwnTheirs) {
    for (int type : {1, 3}) {
        Bicubic_Patch* p = patch(type, 2, 2, 0.1, flat_net());
        Bicubic_Patch* c = p->copy(arena);
        p->translate({10, 0, 0}, arena);
        next_primary_ray();
        EXPECT_TRUE(all_hits(*p, make_ray({1, 1, 1.5}, {0, -1, 0})).empty());
        EXPECT_EQ(all_hits(*p, make_ray({11, 1, 1.5}, {0, -1, 0})).size(), 1u);
        EXPECT_EQ(all_hits(*c, make_ray({1, 1, 1.5}, {0, -1, 0})).size(), 1u);
        c->scale({1, 1, 2}, arena);
        const auto hits = all_hits(*c, make_ray({1, 1, 5.5}, {0, -1, 0}));
        ASSERT_EQ(hits.size(), 1u) << type;
        EXPECT_EQ(hits[0].depth, 1.0);
    }
}

class Patch_Budget_Test : public Patch_Test {
  protected:
    void SetUp() override {
        Patch_Test::SetUp();
        const char* old = std::getenv("LUMIKO_SCENE_MEMORY");
        if (old != nullptr) saved = old;
        setenv("LUMIKO_SCENE_MEMORY", "1", 1);  // one megabyte
        reset_scene_memory();
    }
    void TearDown() override {
        if (saved) {
            setenv("LUMIKO_SCENE_MEMORY", saved->c_str(), 1);
        } else {
            unsetenv("LUMIKO_SCENE_MEMORY");
        }
        reset_scene_memory();
    }
    std::optional<std::string> saved;
};

TEST_F(Patch_Budget_Test, StorageBeyondTheBudgetIsRefusedBeforeItIsMade) {
    struct Case {
        int type;
        int steps;
        double flatness;
        bool fits;
    } cases[] = {
        {1, 50, 0.1, true},                          // 51 x 51 grid points of 88 bytes
        {1, 200, 0.1, false},                        // 201 x 201 of 88 bytes: 3.6 MB
        {4, 90, 0.1, true},                          // 91 x 91 of 112 bytes
        {4, 150, 0.1, false}, {0, 200, 0.1, false},  // judged as if its grid were stored
        {3, 4, 0.0, true},                           // 341 nodes
        {3, 8, 0.0, false},                          // 87 381 nodes
        {2, 15, 0.0, false},                         // 4^15 pieces, traced for every ray
        {2, 15, 0.1, true},                          // the flat square is one piece
    };
    for (const Case& c : cases) {
        reset_scene_memory();
        Bicubic_Patch* p = create_bicubic_patch(arena);
        p->patch_type = static_cast<std::int16_t>(c.type);
        p->u_steps = p->v_steps = static_cast<std::int16_t>(c.steps);
        p->flatness = c.flatness;
        p->control_points = flat_net();
        const std::size_t record_charged = scene_memory_used();  // the patch record itself
        bool refused = false;
        try {
            precompute_patch(*p);
        } catch (const Patch_Storage_Error& e) {
            refused = true;
            EXPECT_STREQ(e.message, "Scene too large\n");
        }
        EXPECT_EQ(refused, !c.fits) << "type " << c.type << " steps " << c.steps;
        if (refused) {
            EXPECT_TRUE(p->Interpolated_Grid.empty());
            EXPECT_EQ(p->node_tree, nullptr);
            EXPECT_EQ(scene_memory_used(), record_charged);
        }
    }
}

TEST_F(Patch_Budget_Test, RebuildsChargeOnlyWhatTheyAdd) {
    Bicubic_Patch* p = patch(3, 4, 4, 0.0, bent_net());
    const std::size_t used = scene_memory_used();
    EXPECT_GT(used, 0u);
    p->translate({1, 2, 3}, arena);
    p->rotate({0, 30, 0}, arena);
    EXPECT_EQ(scene_memory_used(), used);
}

// Steps in the thousands: a sheet bent along u, halved along v only, is never flat enough, so
// its pieces double at every level until the halvings stop (below the precision of the points,
// long before 30000) or the budget refuses them; the descent never runs deep enough to exhaust
// the stack. The flat square is one piece whatever the steps.
TEST_F(Patch_Budget_Test, ThousandsOfStepsEndInTheBudgetOrAFlatPiece) {
    for (int type : {2, 3}) {
        Bicubic_Patch* bent = create_bicubic_patch(arena);
        bent->patch_type = static_cast<std::int16_t>(type);
        bent->u_steps = 30000;
        bent->flatness = 0.5;
        bent->control_points = flat_net();
        for (int k = 0; k < 16; ++k) bent->control_points[k].y = double((k / 4) * (k / 4));
        EXPECT_THROW(precompute_patch(*bent), Patch_Storage_Error);
        Bicubic_Patch* flat = patch(type, 30000, 30000, 0.5, flat_net());
        next_primary_ray();
        EXPECT_EQ(all_hits(*flat, make_ray({1, 5, 1.2}, {0, -1, 0})).size(), 1u);
    }
}

}  // namespace
}  // namespace lumiko
