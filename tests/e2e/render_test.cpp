// The lumiko binary from scene file to picture file: the example scenes render in every output
// format with the console text and the file bytes they must have.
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

// Renders scenes/spheres.dat at 32 x 24 in the temporary folder with the extra options given.
Run_Result render_spheres(const Temp_Dir& dir, std::vector<std::string> extra) {
    dir.write("spheres.dat", read_file(source_dir / "scenes/spheres.dat"));
    std::vector<std::string> arguments{"-w32", "-h24", "-ispheres.dat"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run_lumiko({dir.path(), arguments, {}, ""});
}

// What a 32 x 24 render of the spheres scene counts. The newline in front is the one the scene
// reader writes on standard output when the scene file ends.
constexpr const char* spheres_statistics =
    "\n"
    "spheres.dat Statistics\n"
    "--------------------------------------\n"
    "# Rays:         891    # Pixels:         768  # Pixels supersampled:          0\n"
    " Intersection Tests:\n"
    "   Type       Tests    Succeeded\n"
    "   ----    ----------  ----------\n"
    "  Sphere         5343         181\n"
    "  Plane          1454         601\n"
    "  Calls to DNoise:          10\n"
    "  Shadow Ray Tests:       2946     Blocking Objects Found:          41\n"
    "  Reflected Rays:          123\n";

// The golden pictures show three shiny spheres (green, red, blue) on a blue and white checkered
// floor under a black sky; they were made by this program and looked at before being kept.
TEST(Render_Scene, SpheresToTargaMatchesTheGoldenPicture) {
    Temp_Dir dir;
    const Run_Result run = render_spheres(dir, {"+ft", "-ospheres.tga"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, spheres_statistics);
    const std::string echo =
        "Options in effect: -c -d -v +ft -p -x -a -q9 -w32 -h24 -s0 -e24\n"
        "-ispheres.dat -ospheres.tga \n"
        "Parsing...";
    ASSERT_GE(run.err.size(), echo.size());
    EXPECT_EQ(run.err.substr(run.err.size() - echo.size()), echo);
    EXPECT_EQ(read_file(dir.path() / "spheres.tga"),
              read_file(source_dir / "tests/data/golden/spheres_32x24.tga"));
}

TEST(Render_Scene, SpheresToDumpMatchesTheGoldenPicture) {
    Temp_Dir dir;
    const Run_Result run = render_spheres(dir, {"+fd"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, spheres_statistics);
    // No o option: the dump format's own default name.
    EXPECT_EQ(read_file(dir.path() / "data.dis"),
              read_file(source_dir / "tests/data/golden/spheres_32x24.dis"));
}

// The three formats hold the same pixels: the raw planes and the dump lines against the Targa
// file's blue-green-red pixels.
TEST(Render_Scene, AllFormatsHoldTheSamePixels) {
    Temp_Dir dir;
    ASSERT_EQ(render_spheres(dir, {"+fr", "-oplanes"}).status, 0);
    const std::string targa = read_file(source_dir / "tests/data/golden/spheres_32x24.tga");
    const std::string dump = read_file(source_dir / "tests/data/golden/spheres_32x24.dis");
    const std::string red = read_file(dir.path() / "planes.r8");
    const std::string green = read_file(dir.path() / "planes.g8");
    const std::string blue = read_file(dir.path() / "planes.b8");
    constexpr int width = 32, height = 24, targa_header = 18, dump_header = 4;
    ASSERT_EQ(targa.size(), targa_header + width * height * 3u);
    ASSERT_EQ(dump.size(), dump_header + height * (2 + 3 * width) + 0u);
    ASSERT_EQ(red.size(), width * height + 0u);
    for (int y = 0; y < height; ++y) {
        const std::size_t line = dump_header + y * (2 + 3 * width) + 2;
        for (int x = 0; x < width; ++x) {
            const std::size_t t = targa_header + 3 * (y * width + x);
            const std::size_t r = y * width + x;
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            EXPECT_EQ(targa[t + 2], red[r]);
            EXPECT_EQ(targa[t + 1], green[r]);
            EXPECT_EQ(targa[t], blue[r]);
            EXPECT_EQ(dump[line + x], red[r]);
            EXPECT_EQ(dump[line + width + x], green[r]);
            EXPECT_EQ(dump[line + 2 * width + x], blue[r]);
        }
    }
}

// A part of a picture: lines 10 to 13 of the same scene are the same bytes as in the whole one.
TEST(Render_Scene, StartAndEndLinesRenderABand) {
    Temp_Dir dir;
    ASSERT_EQ(render_spheres(dir, {"+fr", "-oband", "-s10", "-e14"}).status, 0);
    Temp_Dir whole;
    ASSERT_EQ(render_spheres(whole, {"+fr", "-oall"}).status, 0);
    EXPECT_EQ(read_file(dir.path() / "band.r8"),
              read_file(whole.path() / "all.r8").substr(10 * 32, 4 * 32));
}

// Every 1001 tokens the scene reader prints a dot after "Parsing...".
TEST(Render_Scene, LongScenePrintsProgressDots) {
    Temp_Dir dir;
    std::string scene;
    for (int i = 0; i < 101; ++i) scene += "OBJECT SPHERE <0 0 5> 1 END_SPHERE END_OBJECT\n";
    dir.write("many.dat", scene);
    const Run_Result run = run_lumiko({dir.path(), {"-w2", "-h2", "-imany.dat"}, {}, ""});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string tail = "\n-imany.dat \nParsing....";
    ASSERT_GE(run.err.size(), tail.size());
    EXPECT_EQ(run.err.substr(run.err.size() - tail.size()), tail);
}

TEST(Render_Scene, SceneErrorNamesFileAndLineAndWritesNoPicture) {
    Temp_Dir dir;
    dir.write("bad.dat", "OBJECT\n  SPHERE <0 0 0> 1 END_SPHERE\n  FOO\nEND_OBJECT\n");
    const Run_Result run = run_lumiko({dir.path(), {"+ft", "-ibad.dat"}, {}, ""});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Error in file bad.dat line 2\n"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "data.tga"));
}

// A negative size traces no pixel and ends like any other run; continuing such a file too.
TEST(Render_Scene, NegativeSizesTraceNothing) {
    Temp_Dir dir;
    for (const char* size : {"-w-5", "-h-3"}) {
        SCOPED_TRACE(size);
        const Run_Result run = render_spheres(dir, {"+ft", "-oneg.tga", size});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("# Pixels:           0"), std::string::npos) << run.out;
        EXPECT_EQ(render_spheres(dir, {"+ft", "+c", "-oneg.tga", size}).status, 0);
    }
}

TEST(Render_Scene, MissingSceneFileIsReported) {
    Temp_Dir dir;
    const Run_Result run = run_lumiko({dir.path(), {"-inothere.dat"}, {}, ""});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nothere.dat"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace lumiko
