// Golden renders of the textured example scenes in scenes/: each is traced by the real binary at
// 32 x 24 into a Targa file and compared byte for byte with a reference picture that was made by
// this code and looked at (enlarged) when it was checked in. A difference means the noise, a
// pattern, a normal perturbation, the shading or antialiasing now gives other colours: look at
// the new picture before replacing the reference with
//   lumiko +ft -w32 -h24 [+a] -i scenes/<scene>.dat -o tests/data/golden/<scene>.tga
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

class Textured_Scene : public ::testing::TestWithParam<Golden_Scene> {};

TEST_P(Textured_Scene, RendersItsReferencePicture) { expect_golden_render(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Scenes, Textured_Scene,
    ::testing::Values(
        Golden_Scene{"marble",
                     "a white marble ball with dark grey veins on a brown floor, black sky"},
        Golden_Scene{"wood", "a ball of light brown wood with darker rings, on the floor"},
        Golden_Scene{"granite", "a ball speckled in greys, black to near white"},
        Golden_Scene{"agate", "a cream ball with orange-brown agate bands"},
        Golden_Scene{"bozo", "a blue ball with white cloud patches"},
        Golden_Scene{"checker",
                     "red and cream floor tiles with softened edges, shrinking to a noisy band at "
                     "the horizon, a grey ball reflecting them at the centre",
                     32, 24, "+a"},
        Golden_Scene{"ripples",
                     "a blue-grey sea under a pale sky, with bright rippled rings toward the "
                     "lower left where the light glints"},
        Golden_Scene{"nested_checker",
                     "a ball of small red and cream checkers, lit from the upper left; eight "
                     "levels of checker textures deep, made when every use copied its tiles"}),
    [](const auto& info) { return std::string(info.param.scene); });

// Antialiasing end to end: the 32 x 25 pixels traced (the line above the picture included) and
// how many of them the checker floor's tile edges had supersampled.
TEST(Textured_Scene_Statistics, AntialiasedCheckerFloorCountsItsSupersampledPixels) {
    Temp_Dir dir;
    const std::string scene = (source_dir / "scenes" / "checker.dat").string();
    const Run_Result r = run_lumiko(
        {dir.path(), {"+ft", "+a", "-w32", "-h24", "-i" + scene, "-oout.tga"}, std::nullopt, ""});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("# Pixels:         800  # Pixels supersampled:        651\n"),
              std::string::npos)
        << r.out;
}

}  // namespace
}  // namespace lumiko
