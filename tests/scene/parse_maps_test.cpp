// The picture map blocks of a texture: the source with its gradient and map type, every option
// of each block, ALPHA on palette entries, the material list, and the blocks' errors.
#include "scene/parse_maps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "geometry/object.h"
#include "geometry/scene_arena.h"
#include "render/frame.h"
#include "run/exit_request.h"
#include "run/scene_memory.h"
#include "scene/parser.h"
#include "scene/scene_test_support.h"
#include "textures/image.h"
#include "textures/texture.h"

namespace lumiko {
namespace {

class Parse_Maps_Test : public testing_support::Scene_Parse {
  protected:
    void SetUp() override {
        Scene_Parse::SetUp();
        reset_scene_memory();
        // A GIF of four palette entries (32 x 24) and a dump picture (64 x 32) made for the
        // example scenes.
        for (const char* name : {"letter_f.gif", "globe.dis"}) {
            std::ifstream in(
                std::filesystem::path(LUMIKO_SOURCE_DIR) / "scenes" / "pictures" / name,
                std::ios::binary);
            write_file(name, std::string(std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()));
        }
    }
    void TearDown() override {
        Scene_Parse::TearDown();
        reset_scene_memory();
    }

    // Parses a sphere with the texture block `items`; returns the exit status (0 when read).
    int parse(const std::string& items, const std::string& before = "") {
        return Scene_Parse::parse(before + "OBJECT SPHERE <0 0 0> 1 END_SPHERE TEXTURE " + items +
                                  " END_TEXTURE END_OBJECT\n");
    }
    const Texture& texture() const { return *frame.objects->object_texture; }
};

TEST_F(Parse_Maps_Test, ImageMapSourceAndOptions) {
    ASSERT_EQ(parse("IMAGEMAP <0 1 -1> -1.7 GIF \"letter_f.gif\" ONCE INTERPOLATE 2.9 "
                    "USE_INDEX END_MAP"),
              0)
        << errors;
    ASSERT_EQ(texture().pattern, image_map_pattern);
    const Image& image = *texture().image_map;
    EXPECT_EQ(image.map_type, -1);
    EXPECT_EQ(image.gradient, (Vector{0, 1, -1}));
    EXPECT_EQ(image.once, 1);
    EXPECT_EQ(image.interpolation, 2);
    EXPECT_EQ(image.use_colour, 0);
    EXPECT_EQ(image.iwidth, 32);
    EXPECT_EQ(image.iheight, 24);
    EXPECT_EQ(image.colour_count, 4);

    ASSERT_EQ(parse("IMAGEMAP DUMP \"globe.dis\" MAPTYPE 5.5 USE_COLOR END_MAP"), 0) << errors;
    EXPECT_EQ(texture().image_map->map_type, 5);
    EXPECT_EQ(texture().image_map->use_colour, 1);
    EXPECT_EQ(texture().image_map->gradient, (Vector{1, -1, 0}));
    EXPECT_EQ(texture().image_map->iwidth, 64);
}

TEST_F(Parse_Maps_Test, BumpAndGougeMaps) {
    ASSERT_EQ(parse("BUMPMAP 1 GIF \"letter_f.gif\" BUMPSIZE 3 END_MAP"), 0) << errors;
    EXPECT_EQ(texture().normal_pattern, bump_map_pattern);
    EXPECT_EQ(texture().bump_map->map_type, 1);
    EXPECT_EQ(texture().bump_map->use_colour, 1);
    EXPECT_EQ(texture().bump_amount, 3.0);
    ASSERT_EQ(parse("GOUGEMAP GIF \"letter_f.gif\" BUMPSIZE 3 GOUGESIZE 0.5 END_MAP"), 0) << errors;
    EXPECT_EQ(texture().normal_pattern, gouge_map_pattern);
    EXPECT_EQ(texture().bump_map->use_colour, 0);
    EXPECT_EQ(texture().bump_amount, 0.5);
}

// ALPHA ALL v sets every entry to v itself; ALPHA r v sets entry r to v x 255. Tokens before
// either form are passed over.
TEST_F(Parse_Maps_Test, AlphaOnPaletteEntries) {
    ASSERT_EQ(parse("IMAGEMAP GIF \"letter_f.gif\" ALPHA ALL 1 END_MAP"), 0) << errors;
    for (const Image_Colour& e : texture().image_map->colour_table) EXPECT_EQ(e.transmit, 1);
    ASSERT_EQ(parse("IMAGEMAP GIF \"letter_f.gif\" ALPHA 3 1 ALPHA ONCE 1.995 0.5 END_MAP"), 0)
        << errors;
    const Image& image = *texture().image_map;
    EXPECT_EQ(image.colour_table[0].transmit, 0);
    EXPECT_EQ(image.colour_table[1].transmit, 0);
    EXPECT_EQ(image.colour_table[2].transmit, 127);  // register 1.995 + 0.01 is 2
    EXPECT_EQ(image.colour_table[3].transmit, 255);
    EXPECT_EQ(image.once, 0);
}

// The list is linked in the order written and ends empty; shared textures are copied first, so
// a declared texture listed twice (or in two maps) is never linked to itself or changed.
TEST_F(Parse_Maps_Test, MaterialMapList) {
    ASSERT_EQ(parse("MATERIAL_MAP GIF \"letter_f.gif\"\n"
                    "  TEXTURE Tile END_TEXTURE ONCE TEXTURE AMBIENT 0.5 END_TEXTURE\n"
                    "  TEXTURE Tile END_TEXTURE INTERPOLATE 4\n"
                    "END_MATERIAL_MAP",
                    "DECLARE Tile = TEXTURE COLOUR RED 1 END_TEXTURE\n"),
              0)
        << errors;
    const Texture& map = texture();
    EXPECT_EQ(map.pattern, material_map_pattern);
    EXPECT_EQ(map.material_count, 3);
    EXPECT_EQ(map.material_map->once, 1);
    EXPECT_EQ(map.material_map->interpolation, 4);
    const Texture* first = map.next_material;
    ASSERT_NE(first, nullptr);
    const Texture* second = first->next_material;
    ASSERT_NE(second, nullptr);
    const Texture* third = second->next_material;
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->next_material, nullptr);
    EXPECT_EQ(first->colour1->red, 1.0);
    EXPECT_EQ(second->ambient, 0.5);
    EXPECT_EQ(third->colour1->red, 1.0);
    EXPECT_NE(first, third);
}

}  // namespace
}  // namespace lumiko
