// The lumiko binary showing its picture on the emulated display: the lines it prints, and the
// screen it leaves in LUMIKO_SCREENSHOT when the display is closed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e/lumiko_process.h"
#include "e2e/temp_dir.h"

namespace lumiko {
namespace {

using testing_support::run_lumiko;
using testing_support::Run_Result;
using testing_support::Temp_Dir;

const std::filesystem::path source_dir = LUMIKO_SOURCE_DIR;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A binary PPM as the screenshot writes it.
struct Ppm {
    int width = 0;
    int height = 0;
    std::string pixels;
};

Ppm read_ppm(const std::string& bytes) {
    Ppm p;
    int consumed = 0;
    if (std::sscanf(bytes.c_str(), "P6\n%d %d\n255\n%n", &p.width, &p.height, &consumed) != 2 ||
        consumed == 0) {
        return {};
    }
    p.pixels = bytes.substr(static_cast<std::size_t>(consumed));
    if (p.pixels.size() != static_cast<std::size_t>(p.width) * p.height * 3) return {};
    return p;
}

// The top-left width × height pixels of a picture, as red, green, blue bytes.
std::string corner(const Ppm& p, int width, int height) {
    std::string out;
    for (int y = 0; y < height; ++y) {
        out += p.pixels.substr(static_cast<std::size_t>(y) * p.width * 3,
                               static_cast<std::size_t>(width) * 3);
    }
    return out;
}

// True when every pixel outside the top-left width × height is black.
bool black_outside(const Ppm& p, int width, int height) {
    for (int y = 0; y < p.height; ++y) {
        for (int x = y < height ? width : 0; x < p.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y) * p.width + x) * 3;
            if (p.pixels[at] != 0 || p.pixels[at + 1] != 0 || p.pixels[at + 2] != 0) return false;
        }
    }
    return true;
}

Run_Result render_spheres(const Temp_Dir& dir, std::vector<std::string> extra,
                          std::vector<std::pair<std::string, std::string>> environment) {
    dir.write("spheres.dat", read_file(source_dir / "scenes/spheres.dat"));
    std::vector<std::string> arguments{"-w32", "-h24", "-ispheres.dat"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run_lumiko({dir.path(), arguments, {}, "", environment});
}

// The golden corner shows the three spheres (green, red, blue) on the blue and white checkered
// floor in the colours of the default palette: hues in 64 steps, greys in four. It was made by
// this program and looked at before being kept.
TEST(Display_Run, TheVesaScreenShowsThePicturePaletteMapped) {
    Temp_Dir dir;
    const Run_Result run = render_spheres(dir, {"+d"}, {{"LUMIKO_SCREENSHOT", "screen.ppm"}});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(contains(run.out,
                         "Displaying...\n"
                         "Display detected: (G) VESA Standard SVGA Adapter, with >= 512K RAM\n"
                         "spheres.dat Statistics\n"))
        << run.out;
    const Ppm screen = read_ppm(read_file(dir.path() / "screen.ppm"));
    // A picture within 320 × 200 takes mode 0x13 on every adapter.
    ASSERT_EQ(screen.width, 320);
    ASSERT_EQ(screen.height, 200);
    const Ppm golden =
        read_ppm(read_file(source_dir / "tests/data/golden/spheres_32x24_vesa_screen.ppm"));
    ASSERT_EQ(golden.width, 32);
    EXPECT_EQ(corner(screen, 32, 24), golden.pixels);
    EXPECT_TRUE(black_outside(screen, 32, 24));
}

// A picture that spans several 64 KB windows: the VESA window calls and the Tseng segment
// select must put every pixel at the same place of the 640 × 400 screen.
TEST(Display_Run, BankedAdaptersShowTheSameScreen) {
    std::vector<std::string> screens;
    for (const char* machine : {"G", "4"}) {
        SCOPED_TRACE(machine);
        Temp_Dir dir;
        dir.write("spheres.dat", read_file(source_dir / "scenes/spheres.dat"));
        const Run_Result run =
            run_lumiko({dir.path(),
                        {"-w400", "-h360", "-ispheres.dat", "+d"},
                        {},
                        "",
                        {{"LUMIKO_SCREENSHOT", "screen.ppm"}, {"LUMIKO_VIDEO", machine}}});
        ASSERT_EQ(run.status, 0) << run.err;
        const Ppm screen = read_ppm(read_file(dir.path() / "screen.ppm"));
        ASSERT_EQ(screen.width, 640);
        ASSERT_EQ(screen.height, 400);
        EXPECT_TRUE(black_outside(screen, 400, 360));
        // The last pixel lies in the fourth window; the floor there is not black.
        const std::size_t last = (359u * 640u + 399u) * 3u;
        EXPECT_NE(screen.pixels.substr(last, 3), std::string(3, '\0'));
        screens.push_back(screen.pixels);
    }
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_TRUE(screens[0] == screens[1]);
}

// The 24-bit TIGA board receives the channel bytes themselves, so its screen holds exactly the
// picture that the Targa file holds.
TEST(Display_Run, TheTigaBoardShowsTheTracedColoursExactly) {
    Temp_Dir dir;
    const Run_Result run =
        render_spheres(dir, {"+dI", "+ft", "-ospheres.tga"},
                       {{"LUMIKO_SCREENSHOT", "screen.ppm"}, {"LUMIKO_VIDEO", "I"}});
    ASSERT_EQ(run.status, 0) << run.err;
    const Ppm screen = read_ppm(read_file(dir.path() / "screen.ppm"));
    ASSERT_EQ(screen.width, 512);
    ASSERT_EQ(screen.height, 480);
    const std::string targa = read_file(dir.path() / "spheres.tga");
    ASSERT_EQ(targa.size(), 18u + 32 * 24 * 3);
    ASSERT_EQ(targa[17], 0x20);  // rows from the top
    std::string rgb;
    for (std::size_t i = 18; i < targa.size(); i += 3) {
        rgb += {targa[i + 2], targa[i + 1], targa[i]};
    }
    EXPECT_EQ(corner(screen, 32, 24), rgb);
    EXPECT_TRUE(black_outside(screen, 32, 24));
}

TEST(Display_Run, AVideoSettingThatNamesNoAdapterEndsTheRun) {
    Temp_Dir dir;
    const Run_Result run = render_spheres(dir, {"+d"}, {{"LUMIKO_VIDEO", "Q"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.err, "LUMIKO_VIDEO names no video adapter: Q\n")) << run.err;
}

TEST(Display_Run, ADisplayFailureEndsTheRunBeforeTracing) {
    Temp_Dir dir;
    const Run_Result run = render_spheres(dir, {"+d1H"}, {{"LUMIKO_VIDEO", "1"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(contains(run.out, "Displaying...\nError - High Color Palette Option Unavailable\n"))
        << run.out;
    EXPECT_FALSE(contains(run.out, "Statistics"));
}

}  // namespace
}  // namespace lumiko
