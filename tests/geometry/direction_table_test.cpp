// The table of candidates by direction: every box a ray from the centre meets is listed in the
// ray's cell and every box behind it in the opposite cell, a box around the centre in every
// cell, and a table that does not fit in the scene memory budget is not built.
#include "geometry/direction_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "run/scene_memory.h"

namespace lumiko {
namespace {

bool listed_in(const Direction_Table& table, int cell, std::uint32_t position) {
    const auto list = table.listed(cell);
    return std::find(list.begin(), list.end(), position) != list.end();
}

// Unit boxes on a grid around the centre (1, 2, 3), one of them holding it.
struct Grid {
    std::vector<Bounding_Box> boxes;
    std::vector<std::uint8_t> boxed;
    Grid() {
        for (int i = -3; i <= 3; ++i) {
            for (int j = -3; j <= 3; ++j) {
                for (int k = -3; k <= 3; ++k) {
                    const Vector low{1 + 2.0 * i - 0.5, 2 + 2.0 * j - 0.5, 3 + 2.0 * k - 0.5};
                    boxes.push_back({low, low + Vector{1, 1, 1}});
                    boxed.push_back(1);
                }
            }
        }
        boxes.push_back({});
        boxed.push_back(0);  // an object without a box
    }
    // The side the search would give a list this long.
    int side() const { return direction_table_side(boxes.size()); }
};

class Direction_Table_Test : public ::testing::Test {
  protected:
    void SetUp() override { reset_scene_memory(); }
    void TearDown() override { reset_scene_memory(); }
};

TEST_F(Direction_Table_Test, ListsEveryBoxARayFromTheCentreMeets) {
    const Grid grid;
    const Vector centre{1, 2, 3};
    Direction_Table table;
    table.build(centre, grid.boxes, grid.boxed, 1e-9, 1u << 24, grid.side());
    ASSERT_TRUE(table.built());
    const auto unboxed = static_cast<std::uint32_t>(grid.boxes.size() - 1);
    // Directions on a fine sphere, faces' edges and corners included.
    int checked = 0;
    for (int a = 0; a <= 64; ++a) {
        for (int b = 0; b < 128; ++b) {
            const double theta = std::numbers::pi * a / 64;
            const double phi = 2 * std::numbers::pi * b / 128;
            const Vector d{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
            const int cell = table.cell_of(d);
            ASSERT_GE(cell, 0);
            // The opposite cell lists what the ray meets behind the centre.
            const int opposite = table.opposite_cell(cell);
            const Box_Ray ray{centre, {1 / d.x, 1 / d.y, 1 / d.z}};
            const Box_Ray back{centre, {-1 / d.x, -1 / d.y, -1 / d.z}};
            for (std::uint32_t p = 0; p < unboxed; ++p) {
                if (ray_meets_box(ray, grid.boxes[p])) {
                    ASSERT_TRUE(listed_in(table, cell, p)) << "box " << p << " direction " << a << "," << b;
                    ++checked;
                }
                if (ray_meets_box(back, grid.boxes[p])) {
                    ASSERT_TRUE(listed_in(table, opposite, p)) << "box " << p << " behind " << a << "," << b;
                }
            }
            ASSERT_TRUE(listed_in(table, cell, unboxed));
            const auto list = table.listed(cell);
            ASSERT_TRUE(std::is_sorted(list.begin(), list.end()));
        }
    }
    EXPECT_GT(checked, 8000);
    // The box around the centre is in every cell; a direction of zero length has no cell.
    const std::uint32_t around = 3 * 49 + 3 * 7 + 3;
    for (const Vector d : {Vector{1, 0, 0}, Vector{0, -1, 0}, Vector{0.3, 0.3, -0.3}}) {
        EXPECT_TRUE(listed_in(table, table.cell_of(d), around));
    }
    EXPECT_EQ(table.cell_of({0, 0, 0}), -1);
}

// The mask form lists, cell by cell, exactly what the list form does (with a wider margin and a
// coarser side than above, as tables around an object use).
TEST_F(Direction_Table_Test, MasksListWhatListsDo) {
    const Grid grid;
    const Vector centre{1.2, 2.1, 2.9};
    const std::size_t words = (grid.boxes.size() + 63) / 64;
    Direction_Table lists;
    lists.build(centre, grid.boxes, grid.boxed, 0.7, 1u << 24, 8);
    Direction_Table masks;
    masks.build_masks(centre, grid.boxes, grid.boxed, 0.7, 8, words);
    ASSERT_TRUE(lists.built() && masks.built());
    ASSERT_FALSE(lists.masked());
    ASSERT_TRUE(masks.masked());
    for (int cell = 0; cell < 6 * 8 * 8; ++cell) {
        std::vector<std::uint64_t> expected(words, 0);
        for (std::uint32_t p : lists.listed(cell)) expected[p / 64] |= std::uint64_t{1} << (p % 64);
        const std::uint64_t* mask = masks.listed_mask(cell);
        ASSERT_EQ(std::vector<std::uint64_t>(mask, mask + words), expected) << "cell " << cell;
    }
    EXPECT_EQ(masks.cell_of({0, 0, 1}), lists.cell_of({0, 0, 1}));

    // Joined with its opposite, a cell lists what a ray through the centre meets either way; a
    // table moved elsewhere finds the same cells.
    Direction_Table joined;
    joined.build_masks(centre, grid.boxes, grid.boxed, 0.7, 8, words);
    joined.join_opposite_cells();
    Direction_Table moved(std::move(joined));
    for (int cell = 0; cell < 6 * 8 * 8; ++cell) {
        const std::uint64_t* a = masks.listed_mask(cell);
        const std::uint64_t* b = masks.listed_mask(masks.opposite_cell(cell));
        const std::uint64_t* both = moved.listed_mask(cell);
        for (std::size_t w = 0; w < words; ++w) ASSERT_EQ(both[w], a[w] | b[w]) << "cell " << cell;
    }
    for (const Vector& d : {Vector{0, 0, 1}, Vector{-0.3, 0.9, 0.1}, Vector{0.5, -0.5, -0.7}}) {
        EXPECT_EQ(moved.cell_of(d), masks.cell_of(d));
    }
    // Lists built `through` the centre hold the same, in increasing order, each once.
    Direction_Table through;
    through.build(centre, grid.boxes, grid.boxed, 0.7, 1u << 24, 8, true);
    ASSERT_TRUE(through.built());
    for (int cell = 0; cell < 6 * 8 * 8; ++cell) {
        std::vector<std::uint64_t> listed(words, 0);
        std::uint32_t previous = 0;
        bool first = true;
        for (std::uint32_t p : through.listed(cell)) {
            ASSERT_TRUE(first || p > previous) << "cell " << cell;
            previous = p;
            first = false;
            listed[p / 64] |= std::uint64_t{1} << (p % 64);
        }
        const std::uint64_t* both = moved.listed_mask(cell);
        ASSERT_EQ(listed, std::vector<std::uint64_t>(both, both + words)) << "cell " << cell;
    }
}

TEST_F(Direction_Table_Test, IsNotBuiltPastItsLimitOrTheMemoryBudget) {
    const Grid grid;
    Direction_Table limited;
    limited.build({1, 2, 3}, grid.boxes, grid.boxed, 1e-9, 100, grid.side());
    EXPECT_FALSE(limited.built());

    charge_scene_memory(scene_memory_budget() - 1000);
    Direction_Table no_room;
    no_room.build({1, 2, 3}, grid.boxes, grid.boxed, 1e-9, 1u << 24, grid.side());
    EXPECT_FALSE(no_room.built());
    no_room.build_masks({1, 2, 3}, grid.boxes, grid.boxed, 1e-9, 32, 6);
    EXPECT_FALSE(no_room.built());
    reset_scene_memory();

    // A table built is charged while it lives.
    {
        Direction_Table table;
        table.build({1, 2, 3}, grid.boxes, grid.boxed, 1e-9, 1u << 24, grid.side());
        ASSERT_TRUE(table.built());
        EXPECT_GT(scene_memory_used(), 0u);
        Direction_Table moved = std::move(table);
        EXPECT_TRUE(moved.built());
    }
    EXPECT_EQ(scene_memory_used(), 0u);
}

}  // namespace
}  // namespace lumiko
