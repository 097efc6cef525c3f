// tools/render_bands.sh with local jobs: bands rendered through GNU parallel and merged by their
// line numbers give the very file of a single render.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/lumiko_process.h"
#include "e2e/temp_dir.h"

namespace lumiko {
namespace {

using testing_support::run_lumiko;
using testing_support::Temp_Dir;

const std::filesystem::path source_dir = LUMIKO_SOURCE_DIR;

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const std::string& word) {
    std::ostringstream s;
    s << '\'' << word << '\'';
    return s.str();
}

TEST(Band_Render, MergedBandsEqualASingleRender) {
    if (std::system("command -v parallel >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "GNU parallel is not installed (tools/test.sh installs it)";
    }
    struct Case {
        const char* scene;
        std::vector<std::string> options;  // besides size, scene and output
        const char* output;
        const char* bands;
    };
    // Glass refracts and reflects through fog; the antialiased case relies on the default
    // overlap, with which no pixel of the example scenes differs.
    const Case cases[] = {
        {"glass.dat", {"+ft"}, "picture.tga", "5"},
        {"csg.dat", {"+fp"}, "picture.png", "3"},
        {"spheres.dat", {"+ft", "+a"}, "picture.tga", "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        Temp_Dir dir;
        std::vector<std::string> options{"-w64", "-h43", std::string("-i") + c.scene,
                                         std::string("-o") + c.output};
        options.insert(options.end(), c.options.begin(), c.options.end());
        dir.write(c.scene, read_file(source_dir / "scenes" / c.scene));
        ASSERT_EQ(run_lumiko({dir.path(), options, {}, ""}).status, 0);
        const std::string single = read_file(dir.path() / c.output);
        std::filesystem::remove(dir.path() / c.output);

        std::ostringstream s;
        s << "cd " << quoted(dir.path().string()) << " && LUMIKO=" << quoted(LUMIKO_BINARY)
          << ' ' << quoted((source_dir / "tools/render_bands.sh").string()) << " -j2 -b "
          << c.bands << " --";
        for (const std::string& o : options) s << ' ' << quoted(o);
        const std::string command = s.str();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_FALSE(single.empty());
        EXPECT_EQ(read_file(dir.path() / c.output), single);
        EXPECT_FALSE(std::filesystem::exists(dir.path() / (std::string(c.output) + ".part")));
    }
}

}  // namespace
}  // namespace lumiko
