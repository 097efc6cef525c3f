// The statistics report: which lines appear, their exact layout, and the trace time.
#include "driver/statistics_report.h"

#include <gtest/gtest.h>

#include "driver/driver_state.h"
#include "driver/options.h"
#include "run/trace_state.h"

namespace lumiko {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// The report reads shared option, trace and driver state, so teardown runs SetUp again to leave
// clean state for later tests.
class Statistics_Report : public testing::Test {
  protected:
    void SetUp() override {
        reset_options();
        reset_trace_state();
        reset_driver_state();
    }
    void TearDown() override { SetUp(); }
    // Captures what print_statistics writes to standard output for the current trace's counters.
    static std::string report() {
        CaptureStdout();
        print_statistics(trace().statistics);
        return GetCapturedStdout();
    }
};

// The header begins with the input file name, which is "object.dat" after a reset.
constexpr const char* header =
    "object.dat Statistics\n"
    "--------------------------------------\n";
constexpr const char* table_head =
    " Intersection Tests:\n"
    "   Type       Tests    Succeeded\n"
    "   ----    ----------  ----------\n";

// The rays line, with its supersampled count of 0, and the table head always print. Only shape
// types whose test counter is not zero get a row, here Sphere and Plane.
TEST_F(Statistics_Report, OnlyCountersThatAreNotZeroGetALine) {
    trace().statistics.rays = 12;
    trace().statistics.pixels = 12;
    trace().statistics.sphere_tests = 24;
    trace().statistics.sphere_succeeded = 7;
    trace().statistics.plane_tests = 12;
    trace().statistics.plane_succeeded = 12;
    EXPECT_EQ(
        report(),
        std::string(header) +
            "# Rays:          12    # Pixels:          12  # Pixels supersampled:          0\n" +
            table_head +
            "  Sphere           24           7\n"
            "  Plane            12          12\n");
}

TEST_F(Statistics_Report, EveryLineInOrder) {
    options.input_file_name = "scene.pov";
    Statistics& s = trace().statistics;
    s.rays = 1000000;
    s.pixels = 64000;
    s.pixels_supersampled = 3;
    // Only Clips has a succeeded count set; 2147483647 shows the largest int fits the column. Each
    // other row shows 0.
    s.sphere_tests = 1, s.plane_tests = 2, s.triangle_tests = 3, s.quadric_tests = 4;
    s.poly_tests = 5, s.bicubic_tests = 6, s.height_field_tests = 7, s.bounds_tests = 8;
    s.clips_tests = 9, s.clips_succeeded = 2147483647;
    s.noise_calls = 10, s.dnoise_calls = 11;
    // The shadow line prints even though no blocking object was found, since shadow tests is not
    // zero.
    s.shadow_ray_tests = 12, s.blocking_objects_found = 0;
    s.reflected_rays = 13, s.refracted_rays = 14, s.transmitted_rays = 15;
    // 3725 seconds is 1 hour (3600), 2 minutes (120) and 5 seconds, printed as "1 hours  2 minutes
    // 5.00 seconds".
    driver.trace_seconds = 3725;
    EXPECT_EQ(report(),
              "scene.pov Statistics\n"
              "--------------------------------------\n"
              "# Rays:     1000000    # Pixels:       64000  # Pixels supersampled:          3\n"
              " Intersection Tests:\n"
              "   Type       Tests    Succeeded\n"
              "   ----    ----------  ----------\n"
              "  Sphere            1           0\n"
              "  Plane             2           0\n"
              "  Triangle          3           0\n"
              "  Quadric           4           0\n"
              "  Poly              5           0\n"
              "  Bicubic           6           0\n"
              "  Hght_Fld          7           0\n"
              "  Bounds            8           0\n"
              "  Clips             9  2147483647\n"
              "  Calls to Noise:           10\n"
              "  Calls to DNoise:          11\n"
              "  Shadow Ray Tests:         12     Blocking Objects Found:           0\n"
              "  Reflected Rays:           13\n"
              "  Refracted Rays:           14\n"
              "  Transmitted Rays:         15\n"
              "  Time For Trace:    1 hours  2 minutes 5.00 seconds\n");
}

TEST_F(Statistics_Report, TimeLine) {
    // A time of 0 prints no time line. 60 seconds carries over to 1 minute and 0.00 seconds, and
    // 1000 hours is printed in full.
    const std::pair<double, const char*> cases[] = {
        {0, ""},
        {59, "  Time For Trace:    0 hours  0 minutes 59.00 seconds\n"},
        {60, "  Time For Trace:    0 hours  1 minutes 0.00 seconds\n"},
        {3600 * 30 + 59 * 60 + 1, "  Time For Trace:   30 hours 59 minutes 1.00 seconds\n"},
        {3600.0 * 1000, "  Time For Trace:   1000 hours  0 minutes 0.00 seconds\n"},
    };
    // With every counter at zero the report still holds the header, the rays line and the table
    // head.
    const std::string start =
        std::string(header) +
        "# Rays:           0    # Pixels:           0  # Pixels supersampled:          0\n" +
        table_head;
    for (const auto& [seconds, line] : cases) {
        driver.trace_seconds = seconds;
        EXPECT_EQ(report(), start + line) << seconds;
    }
}

}  // namespace
}  // namespace lumiko
