// Height fields: the worked example of the cell walk, the box from inside and outside, the
// height window, the water level, GIF and POT heights, transformations and normals.
#include "shapes/height_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "geometry/geometry_fixture.h"
#include "textures/image.h"

namespace lumiko {
namespace {

class Height_Field_Test : public Geometry_Test {
  protected:
    // A GIF-kind field over a width x depth picture whose pixel at column i, row r is
    // pixel(i, r).
    Height_Field* field(int width, int depth, const std::function<int(int, int)>& pixel) {
        Image* image = arena.make<Image>();
        EXPECT_TRUE(allocate_image_rows(*image, width, depth, true));
        for (int r = 0; r < depth; ++r) {
            for (int i = 0; i < width; ++i) {
                image->rows[static_cast<std::size_t>(r)].index[i] =
                    static_cast<std::uint8_t>(pixel(i, r));
            }
        }
        Height_Field* f = create_height_field(arena);
        f->set_grid(image, 0);
        return f;
    }
    Height_Field* level_field(int height) {
        return field(8, 8, [height](int, int) { return height; });
    }
};

const Vector worked_direction{1, -2, 0};

// An 8 x 8 picture of height 10 and a ray from (0.5, 20, 3.5) along (1, -2, 0)/√5: it starts
// in the box, skips cells (0, 3) to (3, 3) by the height window, finds the plane hit outside
// both triangles of cell (4, 3) and on the diagonal of cell (5, 3).
TEST_F(Height_Field_Test, WorkedExample) {
    Height_Field* f = level_field(10);
    const auto hits = all_hits(*f, make_ray({0.5, 20, 3.5}, worked_direction));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].depth, 5 * std::sqrt(5.0), 1e-12);
    EXPECT_NEAR(hits[0].point.x, 5.5, 1e-12);
    EXPECT_NEAR(hits[0].point.y, 10.0, 1e-12);
    EXPECT_NEAR(hits[0].point.z, 3.5, 1e-12);
    EXPECT_EQ(hits[0].shape, f);
    EXPECT_EQ(trace().statistics.height_field_tests, 1);
    EXPECT_EQ(trace().statistics.height_field_succeeded, 1);
}

struct Ray_Case {
    const char* name;
    int height;  // of every pixel
    double water_level;
    Vector origin;
    Vector direction;
    double depth;  // -1: no hit
};

void PrintTo(const Ray_Case& c, std::ostream* os) { *os << c.name; }

class Height_Field_Ray_Test : public Height_Field_Test,
                              public testing::WithParamInterface<Ray_Case> {};

TEST_P(Height_Field_Ray_Test, FindsTheNearestHitOrNone) {
    const Ray_Case& c = GetParam();
    Height_Field* f = level_field(c.height);
    f->face_offsets[face_minus_y] = c.water_level;
    double depth = -1;
    const bool hit = find_height_field_hit(*f, make_ray(c.origin, c.direction), depth);
    EXPECT_EQ(hit, c.depth >= 0);
    if (hit) {
        EXPECT_NEAR(depth, c.depth, 1e-9);
    }
    EXPECT_EQ(trace().statistics.height_field_tests, 1);
    EXPECT_EQ(trace().statistics.height_field_succeeded, hit ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rays, Height_Field_Ray_Test,
    testing::Values(
        // Enters through the top face and leaves through the bottom: a vertical ray is solved
        // in the one cell under it, whatever the window.
        Ray_Case{"VerticalFromAbove", 10, 0, {4.5, 300, 3.5}, {0, -1, 0}, 290},
        // Enters through the -x face and meets the plane y = 10 at x = 6.5.
        Ray_Case{"FromOutsideThroughASide",
                 10,
                 0,
                 {-1, 13.75, 3.5},
                 {1, -0.5, 0},
                 7.5 * std::sqrt(1.25)},
        Ray_Case{"MissesTheBox", 10, 0, {-5, 20, 3.5}, {-1, 0, 0}, -1},
        // Level over every height at y = 100, travelling along x: every cell is skipped.
        Ray_Case{"AboveEveryHeight", 0, 0, {-1, 100, 3.5}, {1, 0, 0}, -1},
        // The worked example's ray with the bottom of the box raised above its origin: it
        // starts below the box and never reaches it; a water level under the heights changes
        // nothing.
        Ray_Case{"BelowTheWaterLevel", 10, 50, {0.5, 20, 3.5}, {1, -2, 0}, -1},
        Ray_Case{
            "WaterLevelUnderTheHeights", 10, 5, {0.5, 20, 3.5}, {1, -2, 0}, 5 * std::sqrt(5.0)},
        // Walking along z with a step in x as well.
        Ray_Case{"DiagonalAlongZ", 10, 0, {1.2, 16, 0.1}, {0.5, -2, 1}, 3 * std::sqrt(5.25)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Height_Field_Test, HeightsFromGifAndPotPictures) {
    // Row r of the picture is grid row k = depth - 1 - r: the top line is the far edge.
    Height_Field* gif = field(4, 3, [](int i, int r) { return 10 * r + i; });
    EXPECT_EQ(vertex_height(*gif, 0, 0), 20.0);
    EXPECT_EQ(vertex_height(*gif, 3, 2), 3.0);
    // Outside the grid the height is 0, so the last cells fall to 0 at their far side.
    EXPECT_EQ(vertex_height(*gif, 4, 0), 0.0);
    EXPECT_EQ(vertex_height(*gif, 0, 3), 0.0);
    EXPECT_EQ(vertex_height(*gif, -1, 0), 0.0);

    // POT: whole heights in the left half of each row, 256ths in the right half.
    Height_Field* pot = field(512, 2, [](int i, int) { return i == 7 ? 3 : i == 263 ? 128 : 0; });
    pot->set_grid(pot->image, 1);
    EXPECT_EQ(pot->grid_width, 256);
    EXPECT_EQ(pot->grid_depth, 2);
    EXPECT_EQ(pot->face_offsets[face_plus_x], -256.0);
    EXPECT_EQ(vertex_height(*pot, 7, 0), 3.5);
    EXPECT_EQ(vertex_height(*pot, 7, 1), 3.5);
    EXPECT_EQ(vertex_height(*pot, 8, 0), 0.0);
}

TEST_F(Height_Field_Test, ScaledFieldReportsWorldDepths) {
    Height_Field* f = level_field(10);
    f->scale({0.5, 0.5, 0.5}, arena);
    f->translate({1, 0, 0}, arena);
    const auto hits = all_hits(*f, make_ray({1.25, 10, 1.75}, worked_direction));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].depth, 2.5 * std::sqrt(5.0), 1e-9);
    EXPECT_NEAR(hits[0].point.x, 3.75, 1e-9);
    EXPECT_NEAR(hits[0].point.y, 5.0, 1e-9);
}

TEST_F(Height_Field_Test, NormalsFollowScalingAndRotation) {
    // Heights rise by 1 a column: the surface is the plane y = x of normal (-1, 1, 0)/√2.
    Height_Field* f = field(8, 8, [](int i, int) { return i; });
    const Vector grid_point{2.3, 2.3, 4.2};
    Vector n = f->normal(grid_point);
    EXPECT_NEAR(n.x, -1 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(n.y, 1 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(n.z, 0.0, 1e-12);

    // Stretched twice in y the slope is 2: normal (-2, 1, 0)/√5, the same on both triangles.
    f->scale({1, 2, 1}, arena);
    for (const Vector& p : {Vector{2.3, 4.6, 4.2}, Vector{2.8, 5.6, 4.9}}) {
        n = f->normal(p);
        EXPECT_NEAR(n.x, -2 / std::sqrt(5.0), 1e-12);
        EXPECT_NEAR(n.y, 1 / std::sqrt(5.0), 1e-12);
        EXPECT_NEAR(n.z, 0.0, 1e-12);
    }

    // Turned about y the normal turns with it.
    const Vector angles{0, 90, 0};
    f->rotate(angles, arena);
    const Transformation turn = make_rotation_transformation(angles);
    const Vector expected =
        transform_point(Vector{-2 / std::sqrt(5.0), 1 / std::sqrt(5.0), 0}, turn);
    n = f->normal(transform_point(Vector{2.3, 4.6, 4.2}, turn));
    EXPECT_NEAR(n.x, expected.x, 1e-12);
    EXPECT_NEAR(n.y, expected.y, 1e-12);
    EXPECT_NEAR(n.z, expected.z, 1e-12);
}

TEST_F(Height_Field_Test, DiagonalPointTakesTriangleA) {
    // Only the far corner (1, 1) is raised: triangle A is level, triangle B slopes.
    Height_Field* f = field(2, 2, [](int i, int r) { return i == 1 && r == 0 ? 10 : 0; });
    EXPECT_EQ(f->normal({0.5, 0, 0.5}), (Vector{0, 1, 0}));
    EXPECT_NE(f->normal({0.6, 0, 0.5}), (Vector{0, 1, 0}));
}

TEST_F(Height_Field_Test, IsASurfaceAndInverseChangesNothing) {
    Height_Field* f = level_field(10);
    EXPECT_FALSE(f->inside({4, 5, 4}));
    f->invert();
    EXPECT_FALSE(f->inside({4, 5, 4}));
    EXPECT_EQ(hit_depths(*f, make_ray({0.5, 20, 3.5}, worked_direction)).size(), 1u);
    // A copy shares the picture and has a transformation of its own.
    f->translate({1, 0, 0}, arena);
    Height_Field* c = f->copy(arena);
    c->translate({5, 0, 0}, arena);
    EXPECT_EQ(c->image, f->image);
    EXPECT_NEAR(hit_depths(*f, make_ray({1.5, 20, 3.5}, worked_direction))[0], 5 * std::sqrt(5.0),
                1e-9);
}

}  // namespace
}  // namespace lumiko
