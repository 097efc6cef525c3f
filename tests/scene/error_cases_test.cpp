// Malformed scenes kept as data: tests/errors/<case>.dat is read with the scene reader and must
// print exactly <case>.stderr and end with the status in <case>.status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run/options.h"
#include "geometry/scene_arena.h"
#include "render/frame.h"
#include "run/exit_request.h"
#include "scene/parser.h"
#include "scene/tokenizer.h"

namespace lumiko {
namespace {

const std::filesystem::path errors_folder =
    std::filesystem::path(LUMIKO_SOURCE_DIR) / "tests/errors";

std::vector<std::string> error_cases() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(errors_folder)) {
        if (entry.path().extension() == ".dat") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Error_Case : public ::testing::TestWithParam<std::string> {
  protected:
    void TearDown() override {
        close_scene_file();
        reset_option_values();
    }
};

TEST_P(Error_Case, PrintsItsReportAndStatus) {
    const std::string& name = GetParam();
    reset_option_values();
    // Found through the library path, so the messages name the file as the scene author wrote it.
    options.library_directories = {errors_folder.string()};
    int status = 0;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    try {
        open_scene_file(name + ".dat");
        Frame frame;
        Scene_Arena arena;
        parse_frame(frame, arena);
    } catch (const Exit_Request& request) {
        status = request.status;
    }
    std::string errors = ::testing::internal::GetCapturedStderr();
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(errors, read_text(errors_folder / (name + ".stderr")));
    EXPECT_EQ(status, std::stoi(read_text(errors_folder / (name + ".status"))));
}

INSTANTIATE_TEST_SUITE_P(Scenes, Error_Case, ::testing::ValuesIn(error_cases()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace lumiko
