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

#include "e2e/lumiko_process.h"
#include "e2e/temp_dir.h"

namespace lumiko {
namespace {

using testing_support::run_lumiko;
using testing_support::Run_Result;
using testing_support::Temp_Dir;

const std::filesystem::path source_dir{LUMIKO_SOURCE_DIR};

std::vector<char> file_bytes(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Golden_Case {
    const char* scene;  // scenes/<scene>.dat and tests/data/golden/<scene>.tga
    bool antialiased;   // traced with +a
    const char* shows;  // what the reference picture shows
    friend void PrintTo(const Golden_Case& c, std::ostream* os) { *os << c.scene; }
};

class Textured_Scene : public ::testing::TestWithParam<Golden_Case> {};

TEST_P(Textured_Scene, RendersItsReferencePicture) {
    const Golden_Case& p = GetParam();
    Temp_Dir dir;
    const std::string scene = (source_dir / "scenes" / (std::string(p.scene) + ".dat")).string();
    std::vector<std::string> arguments{"+ft", "-w32", "-h24", "-i" + scene, "-oout.tga"};
    if (p.antialiased) arguments.push_back("+a");
    const Run_Result r = run_lumiko({dir.path(), arguments, std::nullopt, ""});
    ASSERT_EQ(r.status, 0) << r.err;

    const std::vector<char> made = file_bytes(dir.path() / "out.tga");
    const std::vector<char> expected =
        file_bytes(source_dir / "tests" / "data" / "golden" / (std::string(p.scene) + ".tga"));
    ASSERT_EQ(expected.size(), 18u + 32 * 24 * 3) << "reference picture missing";
    ASSERT_EQ(made.size(), expected.size()) << p.shows;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < made.size(); ++i) differing += made[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "bytes differ from the reference, which shows " << p.shows;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, Textured_Scene,
    ::testing::Values(
        Golden_Case{"marble", false,
                    "a white marble ball with dark grey veins on a brown floor, black sky"},
        Golden_Case{"wood", false, "a ball of light brown wood with darker rings, on the floor"},
        Golden_Case{"granite", false, "a ball speckled in greys, black to near white"},
        Golden_Case{"agate", false, "a cream ball with orange-brown agate bands"},
        Golden_Case{"bozo", false, "a blue ball with white cloud patches"},
        Golden_Case{"checker", true,
                    "red and cream floor tiles with softened edges, shrinking to a noisy band at "
                    "the horizon, a grey ball reflecting them at the centre"},
        Golden_Case{"ripples", false,
                    "a blue-grey sea under a pale sky, with bright rippled rings toward the "
                    "lower left where the light glints"},
        Golden_Case{"nested_checker", false,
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
