// The BICUBIC_PATCH and HEIGHT_FIELD blocks: which values fill which fields, patch textures,
// declared copies, WATER_LEVEL, GIF and POT pictures, and the memory
// budget of patch storage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "geometry/object.h"
#include "geometry/scene_arena.h"
#include "render/frame.h"
#include "run/exit_request.h"
#include "run/scene_memory.h"
#include "scene/parser.h"
#include "scene/scene_test_support.h"
#include "shapes/bicubic_patch.h"
#include "shapes/height_field.h"
#include "textures/image.h"
#include "textures/texture.h"

namespace lumiko {
namespace {

// A GIF of 256 grey levels holding `pixels` row by row; a clear code before every pixel keeps
// every code 9 bits wide.
std::string gif_picture(int width, int height, const std::vector<int>& pixels) {
    // Builds the file byte by byte: the signature, then the screen size with its 16-bit fields
    // written low byte first, as push16 does.
    std::string b = "GIF87a";
    auto push16 = [&b](int v) {
        b.push_back(static_cast<char>(v & 0xFF));
        b.push_back(static_cast<char>(v >> 8));
    };
    push16(width);
    push16(height);
    // The three bytes finishing the screen descriptor come before the palette, whose entry g is
    // the grey (g, g, g), so a pixel's code equals its grey level.
    b += {static_cast<char>(0xF7), 0, 0};
    for (int g = 0; g < 256; ++g)
        b += {static_cast<char>(g), static_cast<char>(g), static_cast<char>(g)};
    // An image descriptor at the origin covering the whole picture, then the minimum code size 8,
    // which makes 256 the clear code and 257 the end code.
    b.push_back(',');
    push16(0);
    push16(0);
    push16(width);
    push16(height);
    b.push_back(0);
    b.push_back(8);
    std::vector<int> codes;
    // Each pixel follows a clear code, so the decoder's table never grows past the first 9-bit
    // codes; 257 ends the data.
    for (int p : pixels) codes.insert(codes.end(), {256, p});
    codes.push_back(257);
    std::string data;
    unsigned long acc = 0;
    int held = 0;
    // Packs codes least significant bit first: for pixels starting with 1, code 256 gives byte
    // 0x00 and leaves one bit held, then code 1 shifted by one makes acc 3 and gives byte 0x03.
    for (int code : codes) {
        acc |= static_cast<unsigned long>(code) << held;
        held += 9;
        for (; held >= 8; held -= 8, acc >>= 8) data.push_back(static_cast<char>(acc & 0xFF));
    }
    if (held > 0) data.push_back(static_cast<char>(acc & 0xFF));
    // Data goes out in sub-blocks of at most 255 bytes, each led by its length; a zero-length
    // block and ';' then end the image and the file.
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::string block = data.substr(i, 255);
        b.push_back(static_cast<char>(block.size()));
        b += block;
    }
    b.push_back(0);
    b.push_back(';');
    return b;
}

// Control points go row by row, four per row with z fixed for the row, so index 4 x row + column:
// [1] is <1 0 0>, [4] is <0 0 1>, [15] is <3 0 3>.
const std::string sixteen_points =
    "<0 0 0> <1 0 0> <2 0 0> <3 0 0> <0 0 1> <1 0 1> <2 0 1> <3 0 1>\n"
    "<0 0 2> <1 0 2> <2 0 2> <3 0 2> <0 0 3> <1 0 3> <2 0 3> <3 0 3>\n";

class Patch_Block_Test : public testing_support::Scene_Parse {
  protected:
    template <class T>
    T* first_shape() {
        // Null when no object was read or when the first object's shape is not a T.
        return frame.objects == nullptr ? nullptr : dynamic_cast<T*>(frame.objects->shape);
    }
};

TEST_F(Patch_Block_Test, PatchValuesInOrder) {
    // header is the text after BICUBIC_PATCH; the other fields are what it must leave in the
    // patch, with flatness 0.1 where none is read.
    struct Case {
        std::string header;
        int type;
        double flatness;
        int u_steps;
        int v_steps;
    } cases[] = {
        {"1 3 3", 1, 0.1, 3, 3},           // no flatness is read for the grid types
        {"3 0.05 3 2", 3, 0.05, 3, 2},     // types 2 and 3 read one
        {"2.9 0.2 -4 1.7", 2, 0.2, 0, 1},  // truncated; negative steps are none
        {"-1 5 5", -1, 0.1, 5, 5},         // kept, refused at the first ray
    };
    for (const Case& c : cases) {
        ASSERT_EQ(parse("OBJECT BICUBIC_PATCH " + c.header + "\n" + sixteen_points +
                        "END_BICUBIC END_OBJECT\n"),
                  0)
            << c.header << errors;
        const Bicubic_Patch* p = first_shape<Bicubic_Patch>();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->patch_type, c.type) << c.header;
        EXPECT_EQ(p->flatness, c.flatness) << c.header;
        EXPECT_EQ(p->u_steps, c.u_steps) << c.header;
        EXPECT_EQ(p->v_steps, c.v_steps) << c.header;
        EXPECT_EQ(p->control_points[1], (Vector{1, 0, 0}));
        EXPECT_EQ(p->control_points[4], (Vector{0, 0, 1}));
        EXPECT_EQ(p->control_points[15], (Vector{3, 0, 3}));
        // The patch points back to the object that holds it.
        EXPECT_EQ(p->parent_object, frame.objects);
        // Closed after each case so the next parse opens the scene file anew.
        close_scene_file();
    }
}

TEST_F(Patch_Block_Test, PatchTexturesLayerWithTheLaterOnTop) {
    ASSERT_EQ(parse("OBJECT BICUBIC_PATCH 1 2 2\n" + sixteen_points +
                    "  TEXTURE COLOUR RED 1 END_TEXTURE\n"
                    "  TEXTURE COLOUR GREEN 1 END_TEXTURE\n"
                    "END_BICUBIC END_OBJECT\n"),
              0)
        << errors;
    const Bicubic_Patch* p = first_shape<Bicubic_Patch>();
    ASSERT_NE(p, nullptr);
    // Textures given in the block go on the front, so the green one written last is on top and the
    // red one beneath it, with two layers only.
    const Texture* top = p->shape_texture;
    ASSERT_NE(top, nullptr);
    ASSERT_NE(top->next, nullptr);
    EXPECT_EQ(top->colour1->green, 1.0);
    EXPECT_EQ(top->next->colour1->red, 1.0);
    EXPECT_EQ(top->next->next, nullptr);
}

TEST_F(Patch_Block_Test, DeclaredPatchIsCopiedWithStorageOfItsOwn) {
    ASSERT_EQ(parse("DECLARE Sheet = BICUBIC_PATCH 1 2 2\n" + sixteen_points +
                    "END_BICUBIC\n"
                    "OBJECT BICUBIC_PATCH Sheet TRANSLATE <10 0 0> END_BICUBIC END_OBJECT\n"),
              0)
        << errors;
    const Bicubic_Patch* p = first_shape<Bicubic_Patch>();
    ASSERT_NE(p, nullptr);
    // The TRANSLATE given to the copy moved its control points and its interpolated grid of 9
    // points alike.
    EXPECT_EQ(p->control_points[0], (Vector{10, 0, 0}));
    EXPECT_EQ(p->Interpolated_Grid[0], (Vector{10, 0, 0}));
    EXPECT_EQ(p->Interpolated_Grid.size(), 9u);
}

TEST_F(Patch_Block_Test, HeightFieldFromGifAndPotPictures) {
    write_file("hills.gif", gif_picture(3, 2, {1, 2, 3, 4, 5, 6}));
    // Four POT columns give a grid two wide: a height is the left-half value plus the right-half
    // value over 256, e.g. 7 + 64/256 = 7.25 and 8 + 128/256 = 8.5 from the top row.
    write_file("hills.pot", gif_picture(4, 2, {7, 8, 64, 128, 1, 2, 0, 192}));
    ASSERT_EQ(parse("OBJECT HEIGHT_FIELD GIF \"hills.gif\" END_HEIGHT_FIELD END_OBJECT\n"
                    "OBJECT HEIGHT_FIELD POT \"hills.pot\" WATER_LEVEL 50 END_HEIGHT_FIELD"
                    " END_OBJECT\n"),
              0)
        << errors;
    // The list holds the objects in reverse order.
    const Height_Field* pot = first_shape<Height_Field>();
    ASSERT_NE(pot, nullptr);
    const Height_Field* gif = dynamic_cast<const Height_Field*>(frame.objects->next_object->shape);
    ASSERT_NE(gif, nullptr);

    // GIF heights are the pixel values: vertex (0, 0) reads the bottom row's 4, vertex (2, 1) the
    // top row's 3.
    EXPECT_EQ(gif->source_kind, 0);
    EXPECT_EQ(gif->grid_width, 3);
    EXPECT_EQ(gif->grid_depth, 2);
    EXPECT_EQ(gif->face_offsets, (std::array<double, 6>{-3, 0, -256, 0, -2, 0}));
    EXPECT_EQ(vertex_height(*gif, 0, 0), 4.0);  // the bottom row of the picture is z = 0
    EXPECT_EQ(vertex_height(*gif, 2, 1), 3.0);

    EXPECT_EQ(pot->source_kind, 1);
    EXPECT_EQ(pot->grid_width, 2);
    EXPECT_EQ(pot->grid_depth, 2);
    EXPECT_EQ(pot->water_level(), 50.0);
    EXPECT_EQ(vertex_height(*pot, 0, 1), 7.25);
    EXPECT_EQ(vertex_height(*pot, 1, 1), 8.5);
    EXPECT_EQ(vertex_height(*pot, 1, 0), 2.75);
}

TEST_F(Patch_Block_Test, DeclaredHeightFieldSharesItsPicture) {
    write_file("hills.gif", gif_picture(2, 2, {1, 2, 3, 4}));
    ASSERT_EQ(parse("DECLARE Hills = HEIGHT_FIELD GIF \"hills.gif\" WATER_LEVEL 2"
                    " END_HEIGHT_FIELD\n"
                    "OBJECT HEIGHT_FIELD Hills SCALE <2 2 2> END_HEIGHT_FIELD END_OBJECT\n"
                    "OBJECT HEIGHT_FIELD Hills END_HEIGHT_FIELD END_OBJECT\n"),
              0)
        << errors;
    const Height_Field* plain = first_shape<Height_Field>();
    const Height_Field* scaled =
        dynamic_cast<const Height_Field*>(frame.objects->next_object->shape);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(scaled, nullptr);
    // Both objects use the declaration's picture; only the one given SCALE gets a transformation,
    // which maps <1 1 1> to <2 2 2>.
    EXPECT_EQ(plain->image, scaled->image);
    EXPECT_EQ(plain->water_level(), 2.0);
    EXPECT_FALSE(plain->transformation.has_value());
    ASSERT_TRUE(scaled->transformation.has_value());
    EXPECT_EQ(transform_point({1, 1, 1}, *scaled->transformation), (Vector{2, 2, 2}));
}

class Patch_Block_Budget_Test : public Patch_Block_Test {
  protected:
    // Sets the budget to one megabyte and resets the scene memory so it is read again; the
    // previous value is kept to restore.
    void SetUp() override {
        Patch_Block_Test::SetUp();
        if (const char* old = std::getenv("LUMIKO_SCENE_MEMORY")) saved = old;
        setenv("LUMIKO_SCENE_MEMORY", "1", 1);
        reset_scene_memory();
    }
    // Restores the variable before the base teardown and resets again, so later tests get their
    // budget back.
    void TearDown() override {
        if (saved) {
            setenv("LUMIKO_SCENE_MEMORY", saved->c_str(), 1);
        } else {
            unsetenv("LUMIKO_SCENE_MEMORY");
        }
        reset_scene_memory();
        Patch_Block_Test::TearDown();
    }
    std::optional<std::string> saved;
};

// Two copies of a patch that fits alone pass the budget of one megabyte together; the type-2
// descent of 4^15 pieces a ray is refused as if it were stored.
TEST_F(Patch_Block_Budget_Test, PatchesBeyondTheBudgetAreRefusedWithThePosition) {
    EXPECT_EQ(parse("DECLARE Sheet = BICUBIC_PATCH 1 80 80\n" + sixteen_points +
                    "END_BICUBIC\n"
                    "OBJECT BICUBIC_PATCH Sheet END_BICUBIC END_OBJECT\n"
                    "OBJECT BICUBIC_PATCH Sheet END_BICUBIC END_OBJECT\n"),
              1);
    // The refusal ends with status 1 and names the file and a line of the scene.
    EXPECT_EQ(errors, "Error in file s.dat line 4\nScene too large\n");
    close_scene_file();
    // Closing the file and resetting the charge lets the second scene be measured on its own.
    reset_scene_memory();
    // Read as type 2, flatness 0, and 15 steps each way, in the order checked in
    // PatchValuesInOrder.
    EXPECT_EQ(
        parse("OBJECT BICUBIC_PATCH 2 0 15 15\n" + sixteen_points + "END_BICUBIC END_OBJECT\n"), 1);
    EXPECT_EQ(errors, "Error in file s.dat line 2\nScene too large\n");
}

}  // namespace
}  // namespace lumiko
