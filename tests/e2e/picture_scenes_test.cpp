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

class Picture_Scene_Render : public ::testing::TestWithParam<Golden_Scene> {};

TEST_P(Picture_Scene_Render, RendersItsReferencePicture) { expect_golden_render(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Scenes, Picture_Scene_Render,
    ::testing::Values(
        Golden_Scene{"imagemap_plane",
                     "a GIF picture on a wall: a red F, upright and the right way round, on "
                     "cream inside a dark blue frame"},
        Golden_Scene{"imagemap_sphere",
                     "a dump picture wrapped round a ball: a beach ball with orange, yellow, "
                     "green and light blue segments under a white cap, on black"},
        Golden_Scene{"imagemap_cylinder",
                     "an IFF picture round a cylinder: blended light blue, blue and violet "
                     "upright stripes under a dark band near the rim, and the eight stripe "
                     "colours as the slices of a wheel on the flat top"},
        Golden_Scene{"bumpmap",
                     "a pale yellow wall studded with a grid of rounded knobs from a bump map, "
                     "each with a dark edge along its lower left"},
        Golden_Scene{"materialmap",
                     "a floor of yellow, white and red marble, and shiny blue blocks chosen by "
                     "a material map, with a mirror ball standing on it"}),
    [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
}  // namespace lumiko
