// Shared fixture of the scene-reader tests: scene files in a fresh temporary folder that is
// also the only library directory, so messages name files exactly as the test wrote them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "geometry/scene_arena.h"
#include "render/frame.h"
#include "run/exit_request.h"
#include "run/options.h"
#include "scene/parser.h"
#include "scene/tokenizer.h"

namespace lumiko::testing_support {

class Scene_Files : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_option_values();
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        // The process number keeps two test runs at once (two build folders) apart.
        folder = std::filesystem::temp_directory_path() /
                 ("lumiko_" + name + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        options.library_directories = {folder.string()};
    }
    void TearDown() override {
        close_scene_file();
        std::filesystem::remove_all(folder);
        reset_option_values();
    }
    void write_file(const std::string& name, const std::string& contents) const {
        std::ofstream out(folder / name, std::ios::binary);
        out << contents;
    }

    std::filesystem::path folder;
};

// Scene files parsed into a frame of the test's own.
class Scene_Parse : public Scene_Files {
  protected:
    // Writes `scene` as s.dat and parses it; returns the exit status (0 when it was read) and
    // keeps both output streams.
    int parse(const std::string& scene) {
        write_file("s.dat", scene);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int status = 0;
        try {
            open_scene_file("s.dat");
            parse_frame(frame, arena);
        } catch (const Exit_Request& request) {
            status = request.status;
        }
        errors = ::testing::internal::GetCapturedStderr();
        output = ::testing::internal::GetCapturedStdout();
        return status;
    }

    Frame frame;
    Scene_Arena arena;
    std::string errors;
    std::string output;
};

}  // namespace lumiko::testing_support
