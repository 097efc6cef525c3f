// The texture record: defaults, copying, copy-on-write and the transformation of layered and
// checker textures.
#include "textures/texture.h"

#include <gtest/gtest.h>

#include "geometry/scene_arena.h"

namespace lumiko {
namespace {

class Texture_Test : public ::testing::Test {
  protected:
    // Builds a texture in the fixture's arena with the given pattern, normal pattern and constant
    // flag. Across these tests a non-zero constant marks a shared record that a move must copy
    // first, and zero marks one the caller owns and may change in place.
    Texture* texture(std::int16_t pattern, std::int16_t constant,
                     std::int16_t normal_pattern = no_normal_pattern) {
        Texture* t = create_texture(arena);
        t->pattern = pattern;
        t->normal_pattern = normal_pattern;
        t->constant = constant;
        return t;
    }
    // Where the texture's transformation carries a point (the origin when there is none).
    static Vector moved(const Texture* t, const Vector& p) {
        // Applies the texture's optional transformation to the point. A texture with no
        // transformation leaves the point unchanged, so tests can check placement by moving the
        // origin.
        return t->transformation ? transform_point(p, *t->transformation) : p;
    }

    // Every texture the tests create lives here. Its size counts the records, which lets tests
    // prove that a move allocated nothing, or only a bounded number of copies.
    Scene_Arena arena;
};

TEST_F(Texture_Test, CreatedWithTheDefaults) {
    const Texture* t = create_texture(arena);
    const double expected[][2] = {
        {t->reflection, 0.0}, {t->ambient, 0.3},   {t->diffuse, 0.7},   {t->brilliance, 1.0},
        {t->ior, 1.0},        {t->refraction, 0},  {t->transmit, 0},    {t->specular, 0},
        {t->roughness, 0.05}, {t->phong, 0},       {t->phong_size, 40}, {t->bump_amount, 0},
        {t->randomness, 0},   {t->frequency, 1.0}, {t->phase, 0},       {t->turbulence, 0}};
    // Each pair is compared exactly with EXPECT_EQ, so a default computed with any rounding would
    // fail here.
    for (const auto& [value, wanted] : expected) EXPECT_EQ(value, wanted);
    EXPECT_EQ(t->constant, 1);
    EXPECT_EQ(t->pattern, 0);
    EXPECT_EQ(t->normal_pattern, 0);
    EXPECT_EQ(t->material_count, 0);
    EXPECT_EQ(t->metallic, 0);
    EXPECT_EQ(t->once, 0);
    EXPECT_EQ(t->gradient, (Vector{0, 0, 0}));
    EXPECT_FALSE(t->transformation.has_value());
    EXPECT_EQ(t->next, nullptr);
    EXPECT_EQ(t->colour1, nullptr);
    EXPECT_EQ(t->colour_map, nullptr);
}

TEST_F(Texture_Test, CopyRepeatsTheListAndOwnsItsTransformations) {
    Colour red{1, 0, 0, 0};
    Texture* top = texture(colour_pattern, 1);
    top->colour1 = &red;
    Texture* bottom = texture(marble_pattern, 1);
    bottom->transformation = make_translation_transformation({1, 0, 0});
    bottom->phong = 0.5;
    top->next = bottom;

    // The copy walks the next list, and every copied layer comes back with constant 0, owned by
    // the caller.
    Texture* copy = copy_texture(top, arena);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->next, nullptr);
    EXPECT_NE(copy, top);
    EXPECT_NE(copy->next, bottom);
    EXPECT_EQ(copy->next->next, nullptr);
    EXPECT_EQ(copy->constant, 0);
    EXPECT_EQ(copy->next->constant, 0);
    EXPECT_EQ(copy->colour1, &red);  // colours stay shared
    EXPECT_EQ(copy->next->pattern, marble_pattern);
    EXPECT_EQ(copy->next->phong, 0.5);
    // The translation is composed onto the copy only. The original still carries the origin to x =
    // 1 while the copy carries it to 1 + 1 = 2, so the two layers do not share one transformation.
    compose_transformations(*copy->next->transformation,
                            make_translation_transformation({1, 0, 0}));
    EXPECT_EQ(moved(bottom, {0, 0, 0}), (Vector{1, 0, 0}));
    EXPECT_EQ(moved(copy->next, {0, 0, 0}), (Vector{2, 0, 0}));
    // Copying a null list gives null rather than an empty record.
    EXPECT_EQ(copy_texture(nullptr, arena), nullptr);
}

TEST_F(Texture_Test, LayersWithNothingToMoveAreLeftAlone) {
    Texture* default_texture = texture(no_pattern, 1);
    Texture* plain = texture(colour_pattern, 1);
    default_texture->next = plain;
    Texture* slot = default_texture;
    // default_texture is shared (constant 1), yet the unchanged size shows that neither layer was
    // copied, because neither a no_pattern layer nor a plain colour layer without a normal pattern
    // has anything to move.
    const std::size_t records = arena.size();
    translate_texture(slot, {1, 2, 3}, arena);
    rotate_texture(slot, {0, 90, 0}, arena);
    scale_texture(slot, {2, 2, 2}, arena);
    EXPECT_EQ(slot, default_texture);
    EXPECT_EQ(arena.size(), records);
    EXPECT_FALSE(default_texture->transformation.has_value());
    EXPECT_FALSE(plain->transformation.has_value());
}

TEST_F(Texture_Test, NormalPatternMakesAPlainLayerMove) {
    Texture* waves = texture(colour_pattern, 0, waves_pattern);
    Texture* slot = waves;
    // The waves normal pattern alone makes this colour layer movable. Because it is owned
    // (constant 0), the transformation is written into the same record.
    translate_texture(slot, {0, 1, 0}, arena);
    EXPECT_EQ(slot, waves);  // not shared: changed in place
    EXPECT_EQ(moved(waves, {0, 0, 0}), (Vector{0, 1, 0}));
}

TEST_F(Texture_Test, SharedLowerLayerIsCopiedWhereItStarts) {
    Texture* top = texture(colour_pattern, 0);
    Texture* marble = texture(marble_pattern, 1);
    top->next = marble;
    Texture* slot = top;
    // top is owned but has nothing to move, so it stays in the slot untransformed. Its next
    // pointer is rewired to an owned copy of the shared marble layer, and only that copy is moved.
    translate_texture(slot, {1, 0, 0}, arena);
    EXPECT_EQ(slot, top);
    EXPECT_FALSE(top->transformation.has_value());
    ASSERT_NE(top->next, marble);
    EXPECT_EQ(top->next->constant, 0);
    EXPECT_EQ(moved(top->next, {0, 0, 0}), (Vector{1, 0, 0}));
    EXPECT_FALSE(marble->transformation.has_value());  // the shared one is untouched
}

TEST_F(Texture_Test, SharedTopLayerIsReplacedInTheSlot) {
    Texture* marble = texture(marble_pattern, 1);
    Texture* slot = marble;
    // The whole list is shared, so the slot itself is overwritten with a moved copy.
    translate_texture(slot, {1, 0, 0}, arena);
    ASSERT_NE(slot, marble);
    EXPECT_EQ(moved(slot, {0, 0, 0}), (Vector{1, 0, 0}));
    // A second move goes to the copy, which is now owned.
    Texture* owned = slot;
    // The copy has constant 0, so this move changes it in place, and the translations add: 1 + 1 =
    // 2 on x.
    translate_texture(slot, {1, 0, 0}, arena);
    EXPECT_EQ(slot, owned);
    EXPECT_EQ(moved(slot, {0, 0, 0}), (Vector{2, 0, 0}));
}

TEST_F(Texture_Test, TransformationsComposeInTheOrderApplied) {
    Texture* wood = texture(wood_pattern, 0);
    Texture* slot = wood;
    scale_texture(slot, {2, 2, 2}, arena);
    translate_texture(slot, {1, 0, 0}, arena);
    rotate_texture(slot, {0, 0, 90}, arena);
    const Vector p = moved(wood, {1, 0, 0});  // scaled to 2, moved to 3, turned onto y
    // The degree factor is a little off π/180: cos 90° comes out about 5e-11.
    EXPECT_NEAR(p.x, 0.0, 1e-9);
    EXPECT_NEAR(p.y, 3.0, 1e-9);
    EXPECT_EQ(p.z, 0.0);
}

TEST_F(Texture_Test, CheckerTextureMovesItselfAndBothTiles) {
    Texture* checker = texture(checker_texture_pattern, 0);
    checker->tile1 = texture(marble_pattern, 0);
    checker->tile2 = texture(bozo_pattern, 0);
    Texture* slot = checker;
    // The checker record is owned and moves in place. Each tile also receives the same
    // translation, so all three carry the origin to z = 4.
    translate_texture(slot, {0, 0, 4}, arena);
    EXPECT_EQ(moved(checker, {0, 0, 0}), (Vector{0, 0, 4}));
    EXPECT_EQ(moved(checker->tile1, {0, 0, 0}), (Vector{0, 0, 4}));
    EXPECT_EQ(moved(checker->tile2, {0, 0, 0}), (Vector{0, 0, 4}));
}

TEST_F(Texture_Test, UsesOfOneCheckerTextureMoveTheirOwnTiles) {
    Texture* declared = texture(checker_texture_pattern, 1);
    Texture* tile = texture(marble_pattern, 0);
    declared->tile1 = tile;
    Texture* first_use = declared;
    Texture* second_use = declared;
    // Both uses point at one shared record. Each translate replaces its own slot with a copy that
    // has its own tile copy, giving x = 1 on one and y = 1 on the other.
    translate_texture(first_use, {1, 0, 0}, arena);
    translate_texture(second_use, {0, 1, 0}, arena);
    EXPECT_EQ(moved(first_use->tile1, {0, 0, 0}), (Vector{1, 0, 0}));
    EXPECT_EQ(moved(second_use->tile1, {0, 0, 0}), (Vector{0, 1, 0}));
    EXPECT_FALSE(tile->transformation.has_value());
}

// A copy shares the tile lists and marks them shared, so moving the copy copies them first.
TEST_F(Texture_Test, CopyOfACheckerTextureSharesItsTilesUntilOneMoves) {
    Texture* original = texture(checker_texture_pattern, 1);
    Texture* tile = texture(marble_pattern, 0);
    original->tile1 = tile;
    Texture* copy = copy_texture(original, arena);
    EXPECT_EQ(copy->tile1, tile);
    // Copying the checker marked its tile shared, even though the tile was created with constant
    // 0.
    EXPECT_EQ(tile->constant, 1);
    // The copy is owned, so it moves in place. Its tile is still shared and is copied before it
    // moves, which leaves the original's tile pointer and placement intact.
    translate_texture(copy, {1, 0, 0}, arena);
    ASSERT_NE(copy->tile1, tile);
    EXPECT_EQ(moved(copy->tile1, {0, 0, 0}), (Vector{1, 0, 0}));
    EXPECT_FALSE(tile->transformation.has_value());
    EXPECT_EQ(original->tile1, tile);
}

// Checker textures whose two tiles are the level below, 12 levels deep: one move copies each
// level once (not 2^12 times), moves it once, and both tiles of a level share the moved copy.
TEST_F(Texture_Test, ATileReachedTwiceInOneMoveIsCopiedOnceAndShared) {
    Texture* bottom = texture(marble_pattern, 1);
    Texture* level = bottom;
    for (int i = 0; i < 12; ++i) {
        Texture* above = texture(checker_texture_pattern, 1);
        above->tile1 = above->tile2 = level;
        level = above;
    }
    std::size_t records = arena.size();
    Texture* slot = level;
    for (const Vector& step : {Vector{1, 0, 0}, Vector{0, 2, 0}}) {
        translate_texture(slot, step, arena);
        // Thirteen records are the twelve checker levels plus the bottom marble layer. More than
        // that would mean a tile reached through both tile1 and tile2 was copied once per path.
        EXPECT_LE(arena.size() - records, 13u);
        records = arena.size();
    }
    const Texture* t = slot;
    for (int i = 0; i < 12; ++i) {
        ASSERT_EQ(t->tile1, t->tile2);
        t = t->tile1;
    }
    EXPECT_EQ(t->pattern, marble_pattern);
    // The two moves add to (1, 2, 0) at the bottom. A bottom layer moved once per path, rather
    // than once per translate, would be displaced many times over.
    EXPECT_EQ(moved(t, {0, 0, 0}), (Vector{1, 2, 0}));
    EXPECT_FALSE(bottom->transformation.has_value());
}

TEST_F(Texture_Test, MaterialMapListKeepsItsPlacement) {
    Texture* map = texture(material_map_pattern, 0);
    Texture* listed = texture(marble_pattern, 0);
    map->next_material = listed;
    map->material_count = 1;
    Texture* slot = map;
    // The map itself takes the translation, but the texture on its next_material list keeps no
    // transformation.
    translate_texture(slot, {1, 0, 0}, arena);
    EXPECT_EQ(moved(map, {0, 0, 0}), (Vector{1, 0, 0}));
    EXPECT_FALSE(listed->transformation.has_value());
}

}  // namespace
}  // namespace lumiko
