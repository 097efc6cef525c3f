// A fixture for the display tests: an emulated machine of the adapter a test names, the options
// and display state at their start-up values, and everything put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "display/display.h"
#include "run/exit_request.h"
#include "driver/options.h"
#include "platform/pc_video.h"

namespace lumiko::test {

class Display_Fixture : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_options();
        reset_display_state();
        use_machine("G");
    }
    void TearDown() override {
        reset_options();
        reset_display_state();
        reset_video_machine();
    }

    // A machine as LUMIKO_VIDEO would name it.
    static void use_machine(const std::string& setting) {
        Video_Machine_Config config;
        ASSERT_TRUE(parse_video_setting(setting, config)) << setting;
        build_video_machine(config);
    }

    // Opens the display with the option word given (such as "+d4H") and returns what it
    // printed; `status` is the exit status it asked for, or -1 when it returned.
    static std::string open_with(const char* option, int width, int height, int* status = nullptr) {
        apply_option(option);
        ::testing::internal::CaptureStdout();
        int exit_status = -1;
        try {
            open_display(width, height);
        } catch (const Exit_Request& request) {
            exit_status = request.status;
        }
        if (status != nullptr) *status = exit_status;
        return ::testing::internal::GetCapturedStdout();
    }
};

}  // namespace lumiko::test
