// Shared fixture of the scene-reader tests: scene files in a fresh temporary folder that is
// also the only library directory, so messages name files exactly as the test wrote them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "run/options.h"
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

}  // namespace lumiko::testing_support
