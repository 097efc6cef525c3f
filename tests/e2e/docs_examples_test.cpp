// Every example scene of the manual (docs/examples) parses and renders: a tiny render of each
// must end with status 0 and the statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/lumiko_process.h"
#include "e2e/temp_dir.h"

namespace lumiko {
namespace {

using testing_support::run_lumiko;
using testing_support::Temp_Dir;

const std::filesystem::path examples = std::filesystem::path(LUMIKO_SOURCE_DIR) / "docs/examples";

TEST(Docs_Examples, EveryExampleSceneParsesAndRenders) {
    std::vector<std::filesystem::path> scenes;
    for (const auto& entry : std::filesystem::directory_iterator(examples)) {
        if (entry.path().extension() == ".dat") scenes.push_back(entry.path());
    }
    std::sort(scenes.begin(), scenes.end());
    ASSERT_GE(scenes.size(), 40u);
    Temp_Dir dir;
    for (const auto& scene : scenes) {
        const std::string name = scene.stem().string();
        SCOPED_TRACE(name);
        const auto run = run_lumiko(
            {dir.path(), {"-w4", "-h3", "-i" + scene.string(), "-l" + examples.string()}, {}, ""});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(" Statistics\n"), std::string::npos) << run.out;
    }
}

}  // namespace
}  // namespace lumiko
