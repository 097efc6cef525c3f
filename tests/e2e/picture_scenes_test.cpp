// Golden renders of the example scenes that put pictures on surfaces (scenes/pictures, made by
// tools/make_pictures.py): each is traced by the real binary at 32 x 24, with the scenes folder
// as library directory, into a Targa file and compared byte for byte with a reference that was
// made by this code and looked at (enlarged) when it was checked in. Look at a new picture
// before replacing a reference with
//   lumiko +ft -w32 -h24 -lscenes -i scenes/<scene>.dat -o tests/data/golden/<scene>.tga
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

struct Picture_Scene {
    const char* scene;  // scenes/<scene>.dat and tests/data/golden/<scene>.tga
    const char* shows;  // what the reference picture shows
    friend void PrintTo(const Picture_Scene& c, std::ostream* os) { *os << c.scene; }
};

class Picture_Scene_Render : public ::testing::TestWithParam<Picture_Scene> {};

TEST_P(Picture_Scene_Render, RendersItsReferencePicture) {
    const Picture_Scene& p = GetParam();
    Temp_Dir dir;
    const std::string scene = (source_dir / "scenes" / (std::string(p.scene) + ".dat")).string();
    const Run_Result r =
        run_lumiko({dir.path(),
                    {"+ft", "-w32", "-h24", "-l" + (source_dir / "scenes").string(), "-i" + scene,
                     "-oout.tga"},
                    std::nullopt,
                    ""});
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
    Scenes, Picture_Scene_Render,
    ::testing::Values(
        Picture_Scene{"imagemap_plane",
                      "a GIF picture on a wall: a red F, upright and the right way round, on "
                      "cream inside a dark blue frame"},
        Picture_Scene{"imagemap_sphere",
                      "a dump picture wrapped round a ball: a beach ball with orange, yellow, "
                      "green and light blue segments under a white cap, on black"},
        Picture_Scene{"imagemap_cylinder",
                      "an IFF picture round a cylinder: blended light blue, blue and violet "
                      "upright stripes under a dark band near the rim, and the eight stripe "
                      "colours as the slices of a wheel on the flat top"},
        Picture_Scene{"bumpmap",
                      "a pale yellow wall studded with a grid of rounded knobs from a bump map, "
                      "each with a dark edge along its lower left"},
        Picture_Scene{"materialmap",
                      "a floor of yellow, white and red marble, and shiny blue blocks chosen by "
                      "a material map, with a mirror ball standing on it"}),
    [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
}  // namespace lumiko
