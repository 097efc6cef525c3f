// Choosing the adapter and the mode: the mode each adapter gets for a picture size, the VESA
// mode search and window granularity, detection in its order with the lines it prints, the
// failures, and the way back to text mode.
#include <gtest/gtest.h>

#include <string>

#include "display/display_fixture.h"
#include "platform/scoped_environment.h"

namespace lumiko {
namespace {

using Display = test::Display_Fixture;

// One row of the mode table: the machine that LUMIKO_VIDEO would name, the option word passed to
// open_with, the picture size, and what the display must end up with.
struct Mode_Case {
    const char* machine;  // LUMIKO_VIDEO
    const char* option;
    int width, height;  // of the picture
    // The adapter code after opening, which need not match the option's letter: "+d8" ends as 2,
    // "+d:" as 10 and "+dJ" as 26.
    int adapter_type;
    int display_width, display_height;
    int screen_width, screen_height;  // of the emulated screen; 0 × 0 in text mode
    // What open_with captured on stdout. Only the high-colour rows print anything; the rest expect
    // an empty string.
    const char* printed;
};

// Each row is opened from a fresh start and must return without an exit. The display_state values
// and the emulated screen are checked separately, because they can differ: for code 26,
// display_state says 320 × 200 while the screen stays 0 × 0 (text mode).
TEST_F(Display, EachAdapterGetsTheModeThatFitsThePicture) {
    const Mode_Case cases[] = {
        // Small pictures take mode 0x13 on every adapter below the TIGA boards.
        {"1", "+d1", 320, 200, 1, 320, 200, 320, 200, ""},
        {"G", "+dG", 320, 200, 1, 320, 200, 320, 200, ""},
        {"4", "+d4", 100, 100, 1, 320, 200, 320, 200, ""},
        // The simulated mode: 360 × 480 planar, made from mode 0x13; code 8 becomes 2.
        {"1", "+d2", 640, 480, 2, 360, 480, 360, 480, ""},
        {"8", "+d8", 321, 200, 2, 360, 480, 360, 480, ""},
        // Tseng: 0x2D, 0x2F (4000 only), 0x2E, 0x30 and 0x38.
        {"4", "+d4", 640, 350, 4, 640, 350, 640, 350, ""},
        {"4", "+d4", 640, 400, 4, 640, 400, 640, 400, ""},
        {"3", "+d3", 640, 400, 3, 640, 480, 640, 480, ""},
        {"4", "+d4", 640, 480, 4, 640, 480, 640, 480, ""},
        {"3", "+d3", 1024, 768, 3, 800, 600, 800, 600, ""},
        {"4", "+d4", 801, 600, 4, 1024, 768, 1024, 768, ""},
        // Tseng 4000 in high colour: 0x78 switched as 0x2F, 0x13, and 0x30 for large pictures.
        {"4", "+d4H", 640, 400, 4, 640, 400, 640, 400, "High color display in mode 0x2F\n"},
        {"4", "+d4H", 320, 200, 4, 320, 200, 320, 200, "High color display in mode 0x13\n"},
        {"4", "+d4H", 1024, 768, 4, 800, 600, 800, 600, "High color display in mode 0x30\n"},
        // The other chips' fixed modes.
        {"5", "+d5", 640, 480, 5, 640, 400, 640, 400, ""},
        {"6", "+d6", 640, 480, 6, 640, 480, 640, 480, ""},
        {"7", "+d7", 640, 480, 7, 640, 480, 640, 480, ""},
        {"9", "+d9", 640, 480, 9, 640, 480, 640, 480, ""},
        {"A", "+dA", 640, 480, 17, 640, 480, 640, 480, ""},
        {"B", "+dB", 640, 480, 18, 640, 480, 640, 480, ""},
        {"C", "+dC", 640, 400, 19, 640, 400, 640, 400, ""},
        {"C", "+dC", 640, 401, 19, 640, 480, 640, 480, ""},
        {"D", "+dD", 640, 480, 20, 640, 480, 640, 480, ""},
        {"E", "+dE", 640, 480, 21, 640, 480, 640, 480, ""},
        {"F", "+dF", 640, 480, 22, 640, 480, 640, 480, ""},
        // VESA: each step up needs its mode listed.
        {"G", "+dG", 640, 400, 23, 640, 400, 640, 400, ""},
        {"G", "+dG", 640, 401, 23, 640, 480, 640, 480, ""},
        {"G", "+dG", 641, 300, 23, 800, 600, 800, 600, ""},
        {"G", "+dG", 1280, 1024, 23, 1280, 1024, 1280, 1024, ""},
        {"G:2048:100,101,103", "+dG", 1024, 768, 23, 800, 600, 800, 600, ""},
        {"G:2048:100,103", "+dG", 640, 480, 23, 640, 400, 640, 400, ""},
        {"G", "+dGH", 640, 480, 23, 640, 480, 640, 480, "High color display in mode 0x101\n"},
        // The TIGA boards: 512 × 480, no BIOS mode.
        {"H", "+dH", 640, 480, 24, 512, 480, 512, 480, ""},
        {"I", "+dI", 100, 100, 25, 512, 480, 512, 480, ""},
        // Codes without a name: below 24 like code 1, above 25 no mode at all.
        {"G", "+d:", 640, 480, 10, 320, 200, 320, 200, ""},
        {"G", "+dJ", 640, 480, 26, 320, 200, 0, 0, ""},
    };
    // The fixture's SetUp runs once per TEST_F, not once per row. Without the resets and the
    // rebuilt machine below, each row would inherit the previous row's options, display state and
    // adapter.
    for (const Mode_Case& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " " + c.option + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        reset_options();
        reset_display_state();
        use_machine(c.machine);
        int status = 0;
        EXPECT_EQ(open_with(c.option, c.width, c.height, &status), c.printed);
        // -1 is open_with's value when open_display returned instead of throwing Exit_Request.
        EXPECT_EQ(status, -1);
        EXPECT_EQ(display_state.adapter_type, c.adapter_type);
        EXPECT_EQ(display_state.display_width, c.display_width);
        EXPECT_EQ(display_state.display_height, c.display_height);
        // read_screen reports what the emulated machine actually switched to. This catches cases
        // where display_state is filled in but no mode was set.
        const Screen_Picture screen = read_screen();
        EXPECT_EQ(screen.width, c.screen_width);
        EXPECT_EQ(screen.height, c.screen_height);
    }
}

// The 16-bit board ("H") reports 5 bits per channel and the 24-bit one ("I") reports 8. This holds
// even though detection names both as the 24-bit board.
TEST_F(Display, TheSixteenBitTigaBoardHandsFiveBitsPerChannel) {
    use_machine("H");
    open_with("+dH", 640, 480);
    EXPECT_EQ(display_state.display_bits, 5);
    // The display state is cleared and the machine rebuilt so the second open starts from the "I"
    // board alone.
    reset_display_state();
    use_machine("I");
    open_with("+dI", 640, 480);
    EXPECT_EQ(display_state.display_bits, 8);
}

// Each row gives a VESA window granularity in KB and the expected window step and span. The rows
// follow step = 64 / granularity and span = granularity × 1024; for example, 4 KB gives 64 / 4 =
// 16 and 4 × 1024 = 4096.
TEST_F(Display, TheVesaWindowGranularityGivesTheWindowStepAndSpan) {
    const struct {
        int granularity_kb;
        int step;
        int span;
    } cases[] = {{64, 1, 65536}, {4, 16, 4096}, {1, 64, 1024}, {16, 4, 16384}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.granularity_kb);
        reset_options();
        reset_display_state();
        // A default config with only the granularity changed. The test expects it to offer VESA
        // mode 0x101 for a 640 × 480 picture.
        Video_Machine_Config config;
        config.vesa_granularity_kb = c.granularity_kb;
        build_video_machine(config);
        open_with("+dG", 640, 480);
        EXPECT_EQ(display_state.vesa_mode, 0x101);
        EXPECT_EQ(display_state.window_step, c.step);
        EXPECT_EQ(display_state.window_span, c.span);
    }
}

struct Detection_Case {
    const char* machine;
    const char* printed;
    int adapter_type;  // after detection, before the picture size is looked at
    // 1 when the detection line says ">= 512K RAM", otherwise 0.
    int has_512k;
};

// "+d" with no letter makes open_display detect the adapter. Rows whose detection line says "<
// 512K RAM" end as code 2, the simulated mode, even with the chip named. "G:256" is the exception:
// it is still reported with ">= 512K". The "E" and "F" rows print an extra line before the
// detection line.
TEST_F(Display, DetectionFindsEachAdapterInItsOrderAndSaysSo) {
    const Detection_Case cases[] = {
        {"1", "Display detected: (1) Standard VGA Adapter, with < 512K RAM\n", 2, 0},
        {"2", "Display detected: (1) Standard VGA Adapter, with < 512K RAM\n", 2, 0},
        {"3", "Display detected: (3) Tseng Labs 3000 SVGA Adapter, with >= 512K RAM\n", 3, 1},
        {"4", "Display detected: (4) Tseng Labs 4000 SVGA Adapter, with >= 512K RAM\n", 4, 1},
        {"4:256", "Display detected: (4) Tseng Labs 4000 SVGA Adapter, with < 512K RAM\n", 2, 0},
        {"5", "Display detected: (5) AT&T VDC600 SVGA Adapter, with >= 512K RAM\n", 5, 1},
        {"6", "Display detected: (6) Oak Technologies SVGA Adapter, with >= 512K RAM\n", 6, 1},
        {"6:256", "Display detected: (6) Oak Technologies SVGA Adapter, with < 512K RAM\n", 2, 0},
        {"7", "Display detected: (7) Video 7 SVGA Adapter, with >= 512K RAM\n", 7, 1},
        {"7:256", "Display detected: (7) Video 7 SVGA Adapter, with < 512K RAM\n", 2, 0},
        {"8", "Display detected: (8) Video 7 Vega (Cirrus) VGA Adapter, with < 512K RAM\n", 2, 0},
        {"9", "Display detected: (9) Paradise SVGA Adapter, with >= 512K RAM\n", 9, 1},
        {"9:256", "Display detected: (9) Paradise SVGA Adapter, with < 512K RAM\n", 2, 0},
        {"A", "Display detected: (A) Ahead Systems Ver. A SVGA Adapter, with >= 512K RAM\n", 17, 1},
        {"B", "Display detected: (B) Ahead Systems Ver. B SVGA Adapter, with >= 512K RAM\n", 18, 1},
        {"C", "Display detected: (C) Chips & Technologies SVGA Adapter, with >= 512K RAM\n", 19, 1},
        {"C:256", "Display detected: (C) Chips & Technologies SVGA Adapter, with < 512K RAM\n", 2,
         0},
        {"D", "Display detected: (D) ATI SVGA Adapter, with >= 512K RAM\n", 20, 1},
        {"D:256", "Display detected: (D) ATI SVGA Adapter, with < 512K RAM\n", 2, 0},
        {"E", "\nE6730\nDisplay detected: (E) Everex SVGA Adapter, with >= 512K RAM\n", 21, 1},
        {"E:256", "\nE6730\nDisplay detected: (E) Everex SVGA Adapter, with < 512K RAM\n", 2, 0},
        {"F", "\nT0000\nDisplay detected: (F) Trident SVGA Adapter, with >= 512K RAM\n", 22, 1},
        {"G:256", "Display detected: (G) VESA Standard SVGA Adapter, with >= 512K RAM\n", 23, 1},
        // The 16-bit board answers the open call as the 24-bit one does.
        {"H", "Display detected: (I) Hercules GWS/TIGA 24-bit Adapter\n", 25, 1},
        {"I", "Display detected: (I) Hercules GWS/TIGA 24-bit Adapter\n", 25, 1},
    };
    for (const Detection_Case& c : cases) {
        SCOPED_TRACE(c.machine);
        reset_options();
        reset_display_state();
        use_machine(c.machine);
        // A picture larger than 320 × 200 keeps the detected code.
        EXPECT_EQ(open_with("+d", 640, 480), c.printed);
        EXPECT_EQ(display_state.adapter_type, c.adapter_type);
        EXPECT_EQ(display_state.adapter_has_512k, c.has_512k);
    }
}

// A plain VGA that is detected gets the 360 × 480 simulated mode for a 640 × 480 picture but keeps
// code 1 for 320 × 200. The second open reuses the same machine and the "+d" option already
// applied; only the display state is reset.
TEST_F(Display, DetectionOnAPlainVgaUsesTheSimulatedModeForLargerPictures) {
    use_machine("1");
    open_with("+d", 640, 480);
    EXPECT_EQ(display_state.display_width, 360);
    EXPECT_EQ(display_state.display_height, 480);
    reset_display_state();
    open_with("+d", 320, 200);
    EXPECT_EQ(display_state.adapter_type, 1);
}

// The registers are loaded with known values before detection. After detect_adapter names the
// Tseng 4000, both must read back unchanged.
TEST_F(Display, ProbesPutBackTheRegistersTheyTest) {
    use_machine("4");
    port_out(0x3CD, 0x12);
    port_out(0x3D4, 0x33);
    port_out(0x3D5, 0x03);
    EXPECT_EQ(detect_adapter(), 4);
    EXPECT_EQ(port_in(0x3CD), 0x12);
    // Index 0x33 is selected again so the read of 0x3D5 does not depend on which index the probe
    // left in 0x3D4.
    port_out(0x3D4, 0x33);
    EXPECT_EQ(port_in(0x3D5), 0x03);
}

struct Failure_Case {
    const char* machine;
    const char* option;
    const char* printed;
};

// Each failure prints its message, asks for exit status 1 and leaves the screen in text mode. The
// two TIGA messages end without a newline, so the comparison must keep them that way.
TEST_F(Display, FailuresPrintTheirMessageAndEndWithStatusOne) {
    const Failure_Case cases[] = {
        {"1", "+d1H", "Error - High Color Palette Option Unavailable\n"},
        {"3", "+d3H", "Error - High Color Palette Option Unavailable\n"},
        {"1", "+dG", "Error - VESA BIOS Extensions Not Available.\n"},
        {"4", "+dG", "Error - VESA BIOS Extensions Not Available.\n"},
        {"1", "+dH", "Error - TIGA CD Not Installed."},
        {"G", "+dI", "Error - TIGA CD Not Installed."},
    };
    for (const Failure_Case& c : cases) {
        SCOPED_TRACE(std::string(c.machine) + " " + c.option);
        reset_options();
        reset_display_state();
        use_machine(c.machine);
        int status = 0;
        EXPECT_EQ(open_with(c.option, 640, 480, &status), c.printed);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(read_screen().width, 0);  // still in text mode
    }
}

// The TIGA opening steps on a 24-bit board. If the video mode fails, the run ends; one failed
// install is retried and succeeds silently; two failed installs end the run with their own
// message.
TEST_F(Display, TigaInitialisationFailuresAndTheSecondInstall) {
    const struct {
        bool video_mode_fails;
        int install_failures;
        const char* printed;
        int status;
    } cases[] = {
        {true, 0, "Error Initializing TIGA.", 1},
        {false, 1, "", -1},  // installed at the second try
        {false, 2, "Error Installing TIGA Primitives.", 1},
    };
    for (const auto& c : cases) {
        // The rows differ in install_failures, so that count alone identifies a failing row.
        SCOPED_TRACE(c.install_failures);
        reset_options();
        reset_display_state();
        Video_Machine_Config config;
        config.adapter = adapter_tiga_24;
        config.tiga_video_mode_fails = c.video_mode_fails;
        config.tiga_install_failures = c.install_failures;
        build_video_machine(config);
        int status = 0;
        EXPECT_EQ(open_with("+dI", 640, 480, &status), c.printed);
        EXPECT_EQ(status, c.status);
    }
}

// The emulated machine is removed so the adapter comes from LUMIKO_VIDEO, which is set only while
// this test runs. The unreadable setting is reported on stderr, not stdout, and ends the run with
// status 1.
TEST_F(Display, AnUnreadableVideoSettingEndsTheRun) {
    reset_video_machine();
    const test::Scoped_Environment video("LUMIKO_VIDEO", "Z:12");
    ::testing::internal::CaptureStderr();
    int status = 0;
    open_with("+d", 640, 480, &status);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "LUMIKO_VIDEO names no video adapter: Z:12\n");
    EXPECT_EQ(status, 1);
}

// VESA, plain VGA and TIGA each take their own route back to text mode. The ASSERT stops a row
// whose open failed, since a width of 0 after closing would then prove nothing.
TEST_F(Display, ClosingGoesBackToTextMode) {
    for (const char* machine : {"G", "1", "I"}) {
        SCOPED_TRACE(machine);
        reset_options();
        reset_display_state();
        use_machine(machine);
        open_with("+d", 640, 480);
        ASSERT_GT(read_screen().width, 0);
        close_display();
        EXPECT_EQ(read_screen().width, 0);
    }
}

}  // namespace
}  // namespace lumiko
