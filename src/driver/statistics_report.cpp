// The banner and the statistics report.
#include "driver/statistics_report.h"

#include <cstdint>
#include <cstdio>

#include "driver/driver_state.h"
#include "driver/options.h"
#include "run/trace_state.h"

#ifndef LUMIKO_VERSION
// This version string is used when the build does not define LUMIKO_VERSION. The banner and the
// version line both print it.
#define LUMIKO_VERSION "unknown"
#endif

namespace lumiko {

void print_banner() {
    std::fprintf(stderr, "\nLumiko Ray Tracer  Version %s\n", LUMIKO_VERSION);
    std::fprintf(stderr, "  Traces scene description files into Targa, raw or dump pictures.\n");
    std::fprintf(stderr, "  Written by the Lumiko developers.\n\n");
}

// Goes to standard output rather than standard error like the banner, so a "--version" answer can
// be captured or piped.
void print_version() { std::printf("Lumiko %s\n", LUMIKO_VERSION); }

namespace {

// Prints a shape's row only if it was tested at least once; a succeeded count of 0 is still shown.
// Both counters are cast to long to match the two %ld conversions.
void print_test_line(const char* format, Counter tests, Counter succeeded) {
    if (tests != 0) std::printf(format, static_cast<long>(tests), static_cast<long>(succeeded));
}

void print_count_line(const char* format, Counter count) {
    if (count != 0) std::printf(format, static_cast<long>(count));
}

}  // namespace

// The title, the ray and pixel line and the table heading are printed even when every counter is
// 0; only the lines after them depend on their counts.
void print_statistics(const Statistics& s) {
    std::printf("%s Statistics\n", options.input_file_name.c_str());
    std::printf("--------------------------------------\n");
    std::printf("# Rays:  %10ld    # Pixels:  %10ld  # Pixels supersampled: %10ld\n",
                static_cast<long>(s.rays), static_cast<long>(s.pixels),
                static_cast<long>(s.pixels_supersampled));
    std::printf(" Intersection Tests:\n");
    std::printf("   Type       Tests    Succeeded\n");
    std::printf("   ----    ----------  ----------\n");
    print_test_line("  Sphere   %10ld  %10ld\n", s.sphere_tests, s.sphere_succeeded);
    print_test_line("  Plane    %10ld  %10ld\n", s.plane_tests, s.plane_succeeded);
    print_test_line("  Triangle %10ld  %10ld\n", s.triangle_tests, s.triangle_succeeded);
    print_test_line("  Quadric  %10ld  %10ld\n", s.quadric_tests, s.quadric_succeeded);
    print_test_line("  Poly     %10ld  %10ld\n", s.poly_tests, s.poly_succeeded);
    print_test_line("  Bicubic  %10ld  %10ld\n", s.bicubic_tests, s.bicubic_succeeded);
    print_test_line("  Hght_Fld %10ld  %10ld\n", s.height_field_tests, s.height_field_succeeded);
    print_test_line("  Bounds   %10ld  %10ld\n", s.bounds_tests, s.bounds_succeeded);
    print_test_line("  Clips    %10ld  %10ld\n", s.clips_tests, s.clips_succeeded);
    print_count_line("  Calls to Noise:   %10ld\n", s.noise_calls);
    print_count_line("  Calls to DNoise:  %10ld\n", s.dnoise_calls);
    // Whether this line appears depends only on the test count, so "Blocking Objects Found: 0" can
    // appear.
    if (s.shadow_ray_tests != 0) {
        std::printf("  Shadow Ray Tests: %10ld     Blocking Objects Found:  %10ld\n",
                    static_cast<long>(s.shadow_ray_tests),
                    static_cast<long>(s.blocking_objects_found));
    }
    print_count_line("  Reflected Rays:   %10ld\n", s.reflected_rays);
    print_count_line("  Refracted Rays:   %10ld\n", s.refracted_rays);
    print_count_line("  Transmitted Rays: %10ld\n", s.transmitted_rays);
    // The time line is left out only when trace_seconds is exactly 0.
    if (driver.trace_seconds != 0.0) {
        // Whole seconds in 64 bits: any trace length fits, and hours fit an int.
        const auto whole = static_cast<std::int64_t>(driver.trace_seconds);
        // Example: trace_seconds 3725.5 gives whole 3725, hours 1, minutes (3725 − 3600) / 60 = 2.
        const auto hours = whole / 3600;
        const auto minutes = (whole - 3600 * hours) / 60;
        // This takes the minutes away from the double rather than from `whole`, which keeps the
        // fraction. In the example that is 3725.5 − 60·62 = 5.5, printed as "1 hours 2 minutes
        // 5.50 seconds".
        const double seconds =
            driver.trace_seconds - 60.0 * static_cast<double>(60 * hours + minutes);
        std::printf("  Time For Trace:   %2d hours %2d minutes %4.2f seconds\n",
                    static_cast<int>(hours), static_cast<int>(minutes), seconds);
    }
}

}  // namespace lumiko
