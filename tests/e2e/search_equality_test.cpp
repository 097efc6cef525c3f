// The bounding hierarchy and the workers change nothing a run prints or writes: every example
// scene, every test scene and every error case renders to the same file, the same standard
// output (statistics included, the time line aside), the same standard error and the same exit
// status with the exhaustive loop on one worker (LUMIKO_EXHAUSTIVE=1), with the hierarchy on one
// worker, and with the hierarchy on three workers; plain, antialiased and at a low quality.
#include <gtest/gtest.h>

#include <algorithm>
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
using testing_support::Run_Setup;
using testing_support::Temp_Dir;

const std::filesystem::path source_dir{LUMIKO_SOURCE_DIR};

std::string file_text(const std::filesystem::path& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every .dat file of the folders that hold scenes, sorted by path.
std::vector<std::string> scene_files() {
    std::vector<std::string> files;
    for (const char* folder : {"scenes", "tests/data/scenes", "bench/scenes", "tests/errors"}) {
        const auto path = source_dir / folder;
        if (!std::filesystem::is_directory(path)) continue;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            if (entry.path().extension() == ".dat") {
                files.push_back(std::filesystem::relative(entry.path(), source_dir).string());
            }
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Outcome {
    Run_Result run;
    std::string picture;
};

Outcome render(const std::string& scene, const std::vector<std::string>& settings,
               std::vector<std::pair<std::string, std::string>> environment,
               const std::string& threads) {
    Temp_Dir dir;
    // Include files are looked for beside the scene.
    const std::string folder = (source_dir / scene).parent_path().string();
    std::vector<std::string> arguments{"+ft",    "-w40", "-h30", "-i" + (source_dir / scene).string(),
                                       "-oout.tga", "-l" + folder, "-l" + source_dir.string()};
    arguments.insert(arguments.end(), settings.begin(), settings.end());
    if (!threads.empty()) arguments.push_back("--threads=" + threads);
    Run_Setup setup{dir.path(), arguments, std::nullopt, "", std::move(environment)};
    Outcome outcome{run_lumiko(setup), file_text(dir.path() / "out.tga")};
    return outcome;
}

class Search_Equality : public ::testing::TestWithParam<std::string> {};

TEST_P(Search_Equality, HierarchyAndWorkersChangeNoOutput) {
    const std::vector<std::vector<std::string>> settings{{}, {"+a0.2"}, {"+q5"}};
    for (const auto& setting : settings) {
        SCOPED_TRACE(setting.empty() ? "plain" : setting[0]);
        // Exhaustive runs ignore the thread count: they trace on one worker.
        const Outcome exhaustive = render(GetParam(), setting, {{"LUMIKO_EXHAUSTIVE", "1"}}, "3");
        const Outcome one = render(GetParam(), setting, {}, "1");
        const Outcome three = render(GetParam(), setting, {{"LUMIKO_THREADS", "3"}}, "");
        for (const Outcome* o : {&one, &three}) {
            EXPECT_EQ(o->run.status, exhaustive.run.status);
            EXPECT_EQ(o->run.out, exhaustive.run.out);
            EXPECT_EQ(o->run.err, exhaustive.run.err);
            EXPECT_TRUE(o->picture == exhaustive.picture) << "the pictures differ";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, Search_Equality, ::testing::ValuesIn(scene_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

}  // namespace
}  // namespace lumiko
