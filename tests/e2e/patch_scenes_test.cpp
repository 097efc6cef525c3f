// Bicubic patches and height fields end to end: golden renders of the two example scenes, a
// patch seen only in a mirror, and a patch type the tracer does not know.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/golden_scene.h"
#include "e2e/lumiko_process.h"
#include "e2e/temp_dir.h"

namespace lumiko {
namespace {

using testing_support::expect_golden_render;
using testing_support::Golden_Scene;
using testing_support::run_lumiko;
using testing_support::Run_Result;
using testing_support::Temp_Dir;

const std::filesystem::path source_dir{LUMIKO_SOURCE_DIR};

std::vector<char> file_bytes(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_text(const std::filesystem::path& name, const std::string& text) {
    std::ofstream out(name, std::ios::binary);
    out << text;
}

class Patch_Field_Scene : public ::testing::TestWithParam<Golden_Scene> {};

TEST_P(Patch_Field_Scene, RendersItsReferencePicture) { expect_golden_render(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Scenes, Patch_Field_Scene,
    ::testing::Values(
        Golden_Scene{"patches",
                     "five copies of a wavy sheet of four patches on black: red, yellow and green "
                     "at the back, blue and violet at the front; the violet one smoothly shaded, "
                     "the others faceted with small highlights",
                     64, 48},
        Golden_Scene{"landscape",
                     "green hills turning brown and grey at their tops, a blue lake winding "
                     "through the valley between them and filling the foreground",
                     64, 48}),
    [](const auto& info) { return std::string(info.param.scene); });

// A red patch behind the camera, inside a bounding sphere that no primary ray meets, seen in a
// mirror filling the view. Every primary ray starts the patch's hit store afresh, so the patch
// shows in every pixel whose reflection meets it, not only in the first few that fill the store.
TEST(Patch_Scene, PatchSeenOnlyInAMirrorStaysVisible) {
    Temp_Dir dir;
    write_text(dir.path() / "mirror.dat",
               "VIEW_POINT LOCATION <0 0 -5> DIRECTION <0 0 1.5> UP <0 1 0> RIGHT <1.333 0 0>\n"
               "END_VIEW_POINT\n"
               "OBJECT PLANE <0 0 1> 5 END_PLANE\n"
               "   TEXTURE COLOUR RED 0 GREEN 0 BLUE 0 AMBIENT 0 DIFFUSE 0 REFLECTION 1"
               " END_TEXTURE\n"
               "END_OBJECT\n"
               "OBJECT\n"
               "   BICUBIC_PATCH 1 2 2\n"
               "      <-6 -6 -20> <-2 -6 -20> <2 -6 -20> <6 -6 -20>\n"
               "      <-6 -2 -20> <-2 -2 -20> <2 -2 -20> <6 -2 -20>\n"
               "      <-6 2 -20> <-2 2 -20> <2 2 -20> <6 2 -20>\n"
               "      <-6 6 -20> <-2 6 -20> <2 6 -20> <6 6 -20>\n"
               "   END_BICUBIC\n"
               "   BOUNDED_BY SPHERE <0 0 -20> 8.6 END_SPHERE END_BOUND\n"
               "   TEXTURE COLOUR RED 1 GREEN 0 BLUE 0 AMBIENT 1 DIFFUSE 0 END_TEXTURE\n"
               "END_OBJECT\n"
               "OBJECT SPHERE <0 5 0> 0.1 END_SPHERE COLOUR RED 1 GREEN 1 BLUE 1 LIGHT_SOURCE"
               " END_OBJECT\n");
    const Run_Result r = run_lumiko(
        {dir.path(), {"+ft", "-w32", "-h24", "-imirror.dat", "-oout.tga"}, std::nullopt, ""});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<char> made = file_bytes(dir.path() / "out.tga");
    ASSERT_EQ(made.size(), 18u + 32 * 24 * 3);
    int red = 0;
    for (std::size_t i = 18; i + 2 < made.size(); i += 3) {
        const auto blue = static_cast<unsigned char>(made[i]);
        const auto r_byte = static_cast<unsigned char>(made[i + 2]);
        if (r_byte > 200 && blue < 50) ++red;
    }
    // The reflected square covers about a fifth of the view; a store emptied only by primary
    // rays that reach the patch would let it show in 32 pixels at most.
    EXPECT_GT(red, 100);
    EXPECT_LT(red, 300);
}

TEST(Patch_Scene, UnknownPatchTypeEndsTheRunAtTheFirstRay) {
    Temp_Dir dir;
    write_text(dir.path() / "bad.dat",
               "VIEW_POINT LOCATION <0 0 -5> DIRECTION <0 0 1> UP <0 1 0> RIGHT <1 0 0>"
               " END_VIEW_POINT\n"
               "OBJECT BICUBIC_PATCH 5 1 1\n"
               "   <0 0 0> <1 0 0> <2 0 0> <3 0 0> <0 1 0> <1 1 0> <2 1 0> <3 1 0>\n"
               "   <0 2 0> <1 2 0> <2 2 0> <3 2 0> <0 3 0> <1 3 0> <2 3 0> <3 3 0>\n"
               "END_BICUBIC END_OBJECT\n");
    const Run_Result r = run_lumiko({dir.path(), {"-w4", "-h4", "-ibad.dat"}, std::nullopt, ""});
    EXPECT_EQ(r.status, 1);
    const std::string tail = "Bad patch type\n";
    ASSERT_GE(r.err.size(), tail.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
}

}  // namespace
}  // namespace lumiko
