// Golden renders of the example scenes of quadrics, triangles and polynomial surfaces in scenes/,
// traced by the real binary at 64 x 48 into a Targa file and compared byte for byte with a
// reference picture made by this code and looked at (enlarged) when it was checked in. Look at
// a new picture before replacing a reference with
//   lumiko +ft -w64 -h48 -i scenes/<scene>.dat -o tests/data/golden/<scene>.tga
// Also: a POLY of order 2 lights the same pixels as the SPHERE it describes.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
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

std::vector<unsigned char> file_bytes(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

class Surface_Scene : public ::testing::TestWithParam<Golden_Scene> {};

TEST_P(Surface_Scene, RendersItsReferencePicture) { expect_golden_render(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Scenes, Surface_Scene,
    ::testing::Values(
        Golden_Scene{"torus",
                     "an orange ring lying on a grey-brown floor, linked with a blue ring standing "
                     "on edge through it, both shiny, black sky",
                     64, 48},
        Golden_Scene{"quadrics",
                     "on a cream floor from left to right a red cylinder, a green cone with its "
                     "point up and a blue hourglass, each with flat cut ends",
                     64, 48},
        Golden_Scene{"mesh",
                     "two gold octahedra on a cream floor: the left one shaded smoothly like a "
                     "ball with a highlight, the right one with sharp flat facets",
                     64, 48}),
    [](const auto& info) { return std::string(info.param.scene); });

// The same lit ball, once as SPHERE and once as the POLY x² + y² + z² − 1: the two compute in
// different orders, so each colour byte may differ by 1, but every pixel of the ball is hit.
// The light stands behind the view point, so no pixel shows the ball's terminator: there a
// shadow ray crosses the ball along a chord shorter than the sphere's 0.001 limit on h, which
// the sphere lets through and the polynomial does not.
TEST(Poly_Sphere, OrderTwoPolyLightsTheSamePixelsAsTheSphere) {
    const std::string frame =
        "VIEW_POINT LOCATION <0 0.5 -4> DIRECTION <0 0 1.5> RIGHT <1.333 0 0>\n"
        "   LOOK_AT <0 0 0> END_VIEW_POINT\n"
        "OBJECT PLANE <0 1 0> -1 END_PLANE\n"
        "   TEXTURE COLOUR RED 0.5 GREEN 0.5 BLUE 0.5 AMBIENT 0.3 DIFFUSE 0.7 END_TEXTURE\n"
        "END_OBJECT\n"
        "OBJECT SPHERE <0 0 0> 0.1 END_SPHERE TRANSLATE <1 2 -8>\n"
        "   COLOUR RED 1 GREEN 1 BLUE 1 LIGHT_SOURCE END_OBJECT\n"
        "OBJECT ";
    const std::string looks =
        " TEXTURE COLOUR RED 0.9 GREEN 0.3 BLUE 0.1 AMBIENT 0.2 DIFFUSE 0.8 PHONG 0.5 "
        "END_TEXTURE END_OBJECT\n";
    Temp_Dir dir;
    dir.write("sphere.dat", frame + "SPHERE <0 0 0> 1 END_SPHERE" + looks);
    dir.write("poly.dat", frame + "POLY 2 <1 0 0 0 1 0 0 1 0 -1> END_POLY" + looks);
    for (const char* name : {"sphere", "poly"}) {
        const std::string n = name;
        const Run_Result r = run_lumiko(
            {dir.path(), {"+ft", "-w48", "-h36", "-i" + n + ".dat", "-o" + n + ".tga"}, {}, ""});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    const std::vector<unsigned char> sphere = file_bytes(dir.path() / "sphere.tga");
    const std::vector<unsigned char> poly = file_bytes(dir.path() / "poly.tga");
    ASSERT_EQ(sphere.size(), 18u + 48 * 36 * 3);
    ASSERT_EQ(poly.size(), sphere.size());
    std::size_t ball_pixels = 0;
    for (std::size_t i = 18; i < sphere.size(); i += 3) {
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_LE(std::abs(sphere[i + c] - poly[i + c]), 1) << "pixel " << (i - 18) / 3;
        }
        ball_pixels += sphere[i + 2] > 2 * sphere[i] ? 1 : 0;  // red well above blue
    }
    EXPECT_GT(ball_pixels, 100u);  // the ball fills a good part of the picture
}

}  // namespace
}  // namespace lumiko
