// Golden renders of the example scenes: scenes/<scene>.dat traced into a small Targa file and
// compared byte for byte with tests/data/golden/<scene>.tga, a reference that was looked at
// (enlarged) when it was checked in. Remake one, after looking at the new picture, with
//   lumiko +ft -wW -hH +lscenes -iscenes/<scene>.dat -otests/data/golden/<scene>.tga
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/lumiko_process.h"
#include "e2e/temp_dir.h"

namespace lumiko::testing_support {

struct Golden_Scene {
    const char* scene;  // scenes/<scene>.dat and tests/data/golden/<scene>.tga
    const char* shows;  // what the reference picture shows
    int width = 32;     // picture size
    int height = 24;
    const char* extra = "";  // one more option, such as "+a"
    friend void PrintTo(const Golden_Scene& c, std::ostream* os) { *os << c.scene; }
};

inline std::vector<char> golden_file_bytes(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Traces the scene (with scenes/ as its library folder) and expects the reference's bytes.
inline void expect_golden_render(const Golden_Scene& g) {
    const std::filesystem::path source_dir{LUMIKO_SOURCE_DIR};
    const std::string scenes = (source_dir / "scenes").string();
    Temp_Dir dir;
    std::vector<std::string> arguments{
        "+ft",         "-w" + std::to_string(g.width),         "-h" + std::to_string(g.height),
        "+l" + scenes, "-i" + scenes + "/" + g.scene + ".dat", "-oout.tga"};
    if (*g.extra != '\0') arguments.emplace_back(g.extra);
    const Run_Result r = run_lumiko({dir.path(), arguments, std::nullopt, ""});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<char> made = golden_file_bytes(dir.path() / "out.tga");
    const std::vector<char> expected = golden_file_bytes(source_dir / "tests" / "data" / "golden" /
                                                         (std::string(g.scene) + ".tga"));
    const std::size_t size = 18u + static_cast<std::size_t>(g.width) * g.height * 3;
    ASSERT_EQ(expected.size(), size) << "reference picture missing";
    ASSERT_EQ(made.size(), expected.size()) << g.shows;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < made.size(); ++i) differing += made[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "bytes differ from the reference, which shows " << g.shows;
}

}  // namespace lumiko::testing_support
