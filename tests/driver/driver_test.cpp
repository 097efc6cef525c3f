// The driver's own operations: the math-error report, the key wait and close_everything.
#include "driver/driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "driver/driver_state.h"
#include "driver/options.h"
#include "platform/keyboard.h"
#include "run/close_down.h"

namespace lumiko {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Options and driver state are namespace-level objects shared by every test, so each test starts
// by resetting both.
class Driver : public testing::Test {
  protected:
    void SetUp() override {
        reset_options();
        reset_driver_state();
    }
    void TearDown() override {
        // Teardown removes the installed handler and points the keyboard back at standard input
        // before resetting again. Without this, a later test would read from a closed pipe or
        // report math errors it never asked for.
        set_math_error_handler(nullptr);
        use_keyboard_descriptor(STDIN_FILENO);
        SetUp();
    }
};

// Every kind returns 1 whether or not debug is on, so the caller goes on. Only the debug flag
// makes the line appear, and each label is matched with its exact spacing, such as the padded
// "SING   ".
TEST_F(Driver, MathErrorLinesUnderTheDebugOption) {
    using K = Math_Error_Kind;
    const std::pair<K, const char*> cases[] = {
        {K::domain, "DOMAIN error in 'f'\n"},      {K::singularity, "SING   error in 'f'\n"},
        {K::overflow, "OVERFLOW error in 'f'\n"},  {K::underflow, "UNDERFLOW error in 'f'\n"},
        {K::total_loss, "TLOSS error in 'f'\n"},   {K::partial_loss, "PLOSS error in 'f'\n"},
        {K::edom, "EDOM error in 'f'\n"},          {K::erange, "ERANGE error in 'f'\n"},
        {K::other, "Unknown math error in 'f'\n"},
    };
    for (const auto& [kind, line] : cases) {
        // Flags are cleared on every pass so the first call always checks the silent path.
        options.option_flags = 0;
        CaptureStdout();
        EXPECT_EQ(report_math_error(kind, "f"), 1);
        EXPECT_EQ(GetCapturedStdout(), "");
        options.option_flags = debug;
        CaptureStdout();
        EXPECT_EQ(report_math_error(kind, "f"), 1);
        EXPECT_EQ(GetCapturedStdout(), line);
    }
}

TEST_F(Driver, SquareRootOfANegativeNumberIsReportedAndTheRunGoesOn) {
    // The handler must be installed and "+z" must turn on debug before the call for the line to
    // print. The result is still NaN, so the run carries on.
    set_math_error_handler(report_math_error);
    apply_option("+z");
    CaptureStdout();
    const double r = checked_sqrt(-2.0);
    EXPECT_EQ(GetCapturedStdout(), "DOMAIN error in 'sqrt'\n");
    EXPECT_TRUE(std::isnan(r));
}

TEST_F(Driver, PromptExitBeepsTwiceAndConsumesBothCodesOfAnExtendedKey) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // An extended key arrives as a zero code followed by a second code ('H'), and then 'q' follows
    // as an ordinary key. Closing the write end lets the reader reach end of input.
    ASSERT_EQ(write(fds[1], "\0Hq", 3), 3);
    close(fds[1]);
    use_keyboard_descriptor(fds[0]);

    CaptureStdout();
    wait_for_key_if_prompting();  // the option is off: nothing happens
    EXPECT_EQ(GetCapturedStdout(), "");

    apply_option("+p");
    CaptureStdout();
    wait_for_key_if_prompting();
    EXPECT_EQ(GetCapturedStdout(), "\a\a");
    // The next read gives 'q', so one wait took both codes of the extended key.
    EXPECT_EQ(read_key(), 'q');  // 0 and 'H' were one key

    CaptureStdout();
    // The only byte left was 'q', which read_key took. This wait therefore meets end of input,
    // still beeps twice and returns instead of blocking.
    wait_for_key_if_prompting();  // at end of input the wait returns
    EXPECT_EQ(GetCapturedStdout(), "\a\a");
    close(fds[0]);
}

TEST_F(Driver, CloseEverythingClosesTheDisplayOnce) {
    apply_option("+d");
    // The display is marked active by hand so that close_everything has something to close. Its
    // second call finds the flag already clear.
    driver.display_active = 1;
    close_everything();
    EXPECT_EQ(driver.display_active, 0);
    close_everything();  // nothing left to close
}

}  // namespace
}  // namespace lumiko
