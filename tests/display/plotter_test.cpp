// Palettes and plotting: the registers of the three palettes, colour to palette index, high
// colour, the TIGA boards, large pictures scaled down, and the window each adapter selects.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "display/display_fixture.h"

namespace lumiko {
namespace {

using Plotter = test::Display_Fixture;

struct Register_Case {
    int index;
    std::uint8_t red, green, blue;
};

void expect_registers(std::initializer_list<Register_Case> cases) {
    for (const Register_Case& c : cases) {
        SCOPED_TRACE(c.index);
        const Dac_Register r = dac_register(c.index);
        EXPECT_EQ(r.red, c.red);
        EXPECT_EQ(r.green, c.green);
        EXPECT_EQ(r.blue, c.blue);
    }
}

TEST_F(Plotter, TheDefaultPaletteHasFourBandsOfHues) {
    open_with("+dG", 640, 480);
    expect_registers({
        {0, 0, 0, 0},
        {64, 63, 63, 63},
        {128, 31, 31, 31},
        {192, 48, 48, 48},
        {1, 31, 17, 15},    // hue 5.625, half saturation, half value
        {255, 63, 0, 5},    // hue 354.375, full saturation and value
        {213, 1, 63, 0},    // hue 118.125
        {224, 0, 63, 63},   // hue 180
        {160, 31, 63, 63},  // hue 180, half saturation, full value
    });
}

TEST_F(Plotter, TheGreyPaletteLeavesRegisterZeroAsTheModeSetIt) {
    open_with("+dGG", 640, 480);
    expect_registers(
        {{0, 0, 0, 0}, {1, 1, 1, 1}, {63, 63, 63, 63}, {64, 63, 63, 63}, {255, 63, 63, 63}});
}

TEST_F(Plotter, TheColourCubePaletteHasEightRedsEightGreensFourBlues) {
    open_with("+dG3", 640, 480);
    expect_registers(
        {{0, 0, 0, 0}, {255, 63, 63, 63}, {101, 27, 9, 21}, {32, 9, 0, 0}, {3, 0, 0, 63}});
}

TEST(Palette_Index, ColoursBecomeTheIndicesOfEachPalette) {
    const struct {
        char palette;
        int red, green, blue;
        int index;
    } cases[] = {
        {'0', 255, 0, 0, 255},      // hue 360 lowered to 63
        {'0', 0, 255, 0, 213},      // hue 120
        {'0', 0, 255, 255, 224},    // hue 180
        {'0', 128, 128, 128, 192},  // grey above half value
        {'0', 40, 40, 40, 0},      {'0', 230, 230, 230, 64}, {'0', 100, 100, 100, 128},
        {'0', 255, 2, 0, 193},  // hue index 0 raised to 1
        {'0', 100, 70, 60, 2},  // hue 15; low saturation and value add nothing
        {'H', 0, 255, 0, 213},  // a failed high-colour switch plots as the default
        {'3', 255, 255, 255, 255}, {'3', 128, 64, 85, 101},  {'3', 0, 0, 0, 0},
        {'G', 255, 255, 255, 63},  {'G', 0, 7, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.palette) + " " + std::to_string(c.red) + " " +
                     std::to_string(c.green) + " " + std::to_string(c.blue));
        EXPECT_EQ(palette_index(c.palette, c.red, c.green, c.blue), c.index);
    }
}

TEST(Palette_Index, HsvOfPureColoursAndGrey) {
    EXPECT_DOUBLE_EQ(rgb_to_hsv(255, 0, 0).hue, 360.0);
    EXPECT_DOUBLE_EQ(rgb_to_hsv(0, 255, 0).hue, 120.0);
    EXPECT_DOUBLE_EQ(rgb_to_hsv(0, 0, 255).hue, 240.0);
    const Hsv grey = rgb_to_hsv(128, 128, 128);
    EXPECT_EQ(grey.hue, 0.0);
    EXPECT_EQ(grey.saturation, 0.0);
    const Dac_Colour black = hsv_to_rgb(0, 0, 0);
    EXPECT_EQ(black.red + black.green + black.blue, 0);
}

std::uint16_t memory_word(std::uint32_t address) {
    return static_cast<std::uint16_t>(display_memory_byte(address) |
                                      display_memory_byte(address + 1) << 8);
}

TEST_F(Plotter, HighColourStoresFiveBitsPerChannelAcrossWindows) {
    EXPECT_EQ(open_with("+dGH", 640, 480), "High color display in mode 0x101\n");
    plot_pixel(0, 0, 255, 255, 255);
    plot_pixel(1, 0, 8, 0, 0);
    plot_pixel(2, 0, 0, 15, 7);
    EXPECT_EQ(memory_word(0), 0x7FFF);
    EXPECT_EQ(memory_word(2), 0x0400);
    EXPECT_EQ(memory_word(4), 0x0020);
    // (256, 102) is byte 131072 of a 640-wide high-colour mode: window 2.
    plot_pixel(256, 102, 248, 0, 248);
    EXPECT_EQ(plotter_state.current_window, 2);
    EXPECT_EQ(memory_word(131072), 0x7C1F);
    const Screen_Picture screen = read_screen();
    EXPECT_EQ(screen.rgb[3], 8);  // 8 is field 1: 1 × 8 + 1 / 4
    EXPECT_EQ(screen.rgb[0], 255);
}

TEST_F(Plotter, LargePicturesAreScaledDownByDroppingLinesAndPixels) {
    use_machine("1");
    open_with("+d1G", 640, 480);
    ASSERT_EQ(display_state.display_width, 320);
    ASSERT_EQ(display_state.display_height, 200);
    // The grey value gives the index green / 4: line y, pixel x shows index 1 + 2y + x mod 2.
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 640; ++x) {
            const int grey = (1 + 2 * y + x % 2) * 4;
            plot_pixel(x, y, grey, grey, grey);
        }
    }
    // Lines 0, 1 and 2 fall on row 0 and only line 0 is drawn; line 3 is row 1, line 5 row 2.
    for (int x = 0; x < 320; x += 53) {
        EXPECT_EQ(display_memory_byte(x), 1) << x;
        EXPECT_EQ(display_memory_byte(320 + x), 7) << x;
        EXPECT_EQ(display_memory_byte(640 + x), 11) << x;
    }
}

TEST_F(Plotter, ThePlanarModePutsEachPixelInItsPlane) {
    use_machine("1");
    open_with("+d2G", 360, 480);
    plot_pixel(0, 1, 4, 4, 4);
    plot_pixel(1, 1, 8, 8, 8);
    plot_pixel(5, 1, 12, 12, 12);
    const Screen_Picture screen = read_screen();
    ASSERT_EQ(screen.width, 360);
    const auto grey_at = [&](int x, int y) { return screen.rgb[(y * 360 + x) * 3]; };
    EXPECT_EQ(grey_at(0, 1), 4);  // register 1 holds (1, 1, 1): 1 × 4 + 1 / 16
    EXPECT_EQ(grey_at(1, 1), 8);
    EXPECT_EQ(grey_at(5, 1), 12);
    EXPECT_EQ(grey_at(2, 1), 0);
}

TEST_F(Plotter, TigaBoardsReceiveThePixels) {
    use_machine("H");
    open_with("+dH", 512, 480);
    plot_pixel(1, 2, 31, 0, 16);
    Screen_Picture screen = read_screen();
    std::size_t at = (2 * 512 + 1) * 3;
    EXPECT_EQ(screen.rgb[at], 255);
    EXPECT_EQ(screen.rgb[at + 1], 0);
    EXPECT_EQ(screen.rgb[at + 2], 132);

    reset_display_state();
    use_machine("I");
    open_with("+dI", 512, 480);
    plot_pixel(3, 4, 10, 20, 30);
    screen = read_screen();
    at = (4 * 512 + 3) * 3;
    EXPECT_EQ(screen.rgb[at], 10);
    EXPECT_EQ(screen.rgb[at + 1], 20);
    EXPECT_EQ(screen.rgb[at + 2], 30);
}

struct Window_Case {
    const char* machine;
    const char* option;
    std::uint32_t far_address;  // where pixel (389, 409), window 4 offset 5, lands
    // A register that holds the window number in the chip's own form after window 1; index
    // port 0 for a plain port.
    std::uint16_t index_port;
    std::uint8_t index;
    std::uint16_t data_port;
    std::uint8_t window_1_value;
};

TEST_F(Plotter, EachAdapterSelectsTheWindowThePixelFallsIn) {
    const Window_Case cases[] = {
        {"3", "+d3G", 262149, 0, 0, 0x3CD, 73},
        {"4", "+d4G", 262149, 0, 0, 0x3CD, 17},
        {"5", "+d5G", 0, 0x3CE, 9, 0x3CF, 16},
        {"6", "+d6G", 262149, 0, 0, 0, 0},
        {"7", "+d7G", 262149, 0x3C4, 0xF9, 0x3C5, 1},
        {"9", "+d9G", 262149, 0x3CE, 9, 0x3CF, 16},
        {"A", "+dAG", 262149, 0, 0, 0x3D0, 0},
        {"B", "+dBG", 262149, 0, 0, 0x3D0, 17},
        {"C", "+dCG", 262149, 0x3D6, 0x10, 0x3D7, 4},
        {"D", "+dDG", 262149, 0x1CE, 0xB2, 0x1CF, 2},
        {"F", "+dFG", 262149, 0x3C4, 0x0E, 0x3C5, 3},
        {"G", "+dGG", 262149, 0, 0, 0, 0},
        // Two window bits only: window 4 falls back on window 0.
        {"E", "+dEG", 5, 0x3C4, 8, 0x3C5, 0x80},
    };
    for (const Window_Case& c : cases) {
        SCOPED_TRACE(c.machine);
        reset_options();
        reset_display_state();
        use_machine(c.machine);
        open_with(c.option, 640, c.machine[0] == '5' ? 400 : 480);  // the AT&T mode is 640 × 400
        // Pixel (256, 102) is address 65536: window 1, offset 0.
        plot_pixel(256, 102, 20, 20, 20);
        EXPECT_EQ(plotter_state.current_window, 1);
        EXPECT_EQ(window_base(), 65536u);
        EXPECT_EQ(display_memory_byte(65536), 5);
        EXPECT_EQ(display_memory_byte(0), 0);
        if (c.data_port != 0) {
            if (c.index_port != 0) port_out(c.index_port, c.index);
            EXPECT_EQ(port_in(c.data_port), c.window_1_value);
        }
        if (display_state.display_height == 480) {
            plot_pixel(389, 409, 40, 40, 40);
            EXPECT_EQ(plotter_state.current_window, 4);
            EXPECT_EQ(display_memory_byte(c.far_address), 10);
        }
    }
}

TEST_F(Plotter, AVesaWindowMovesByItsGranularity) {
    Video_Machine_Config config;
    config.vesa_granularity_kb = 4;
    build_video_machine(config);
    open_with("+dGG", 640, 480);
    plot_pixel(256, 102, 20, 20, 20);
    EXPECT_EQ(plotter_state.current_window, 16);
    EXPECT_EQ(display_memory_byte(65536), 5);
}

TEST_F(Plotter, AWindowIsSelectedOnlyWhenThePixelLeavesTheLastOne) {
    open_with("+dG", 640, 480);
    plot_pixel(0, 0, 1, 1, 1);
    EXPECT_EQ(plotter_state.current_window, 0);
    // Moving the window behind the plotter's back shows that the next pixel in the same
    // window selects nothing.
    Bios_Registers r;
    r.ax = 0x4F05;
    r.dx = 3;
    video_bios(r);
    plot_pixel(1, 0, 255, 255, 255);
    EXPECT_EQ(display_memory_byte(3 * 65536 + 1), 64);
}

}  // namespace
}  // namespace lumiko
