// The emulated video machine: LUMIKO_VIDEO settings, the screen read out through the DAC, the
// screenshot file, and the VESA BIOS's blocks.
#include "platform/pc_video.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/scoped_environment.h"

namespace lumiko {
namespace {

// Every test builds its own video machine through free functions, so TearDown resets the machine
// afterwards and no mode, memory or screenshot state leaks into the next test.
class Pc_Video : public ::testing::Test {
  protected:
    void TearDown() override { reset_video_machine(); }
};

// Each setting is an adapter letter or digit, then an optional memory size in KB, then an optional
// comma list of hex mode numbers. The letter's case does not matter ("g" and "G" both give 23).
// Fields that are left out take defaults that depend on the adapter: "1" gives 256 KB, "A" gives
// 1024 KB, and a missing mode list gives 0x100 to 0x107.
TEST(Video_Setting, LettersMemoryAndModeLists) {
    const struct {
        const char* text;
        int adapter;
        int memory_kb;
        std::vector<std::uint16_t> modes;
    } cases[] = {
        {"G", 23, 2048, {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107}},
        {"g:1024:100,101", 23, 1024, {0x100, 0x101}},
        {"G:512:105", 23, 512, {0x105}},
        {"1", 1, 256, {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107}},
        {"4:512", 4, 512, {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107}},
        {"A", 17, 1024, {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107}},
        {"I:16384", 25, 16384, {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107}},
    };
    for (const auto& c : cases) {
        // The loop runs every case in one test, so the trace tags each failure with the setting
        // that caused it.
        SCOPED_TRACE(c.text);
        Video_Machine_Config config;
        ASSERT_TRUE(parse_video_setting(c.text, config));
        EXPECT_EQ(config.adapter, c.adapter);
        EXPECT_EQ(config.memory_kb, c.memory_kb);
        EXPECT_EQ(config.vesa_modes, c.modes);
    }
}

// Refused forms include a missing or stray separator, memory below or above the range ("4:32",
// "4:16385"), a mode list on adapter 4, empty list items, and mode numbers that do not parse or
// are too wide.
TEST(Video_Setting, SettingsThatNameNoMachineAreRefused) {
    for (const char* text : {"", "0", "J", ":", "G2048", "4:", "4:abc", "4:32", "4:16385", "4:-512",
                             "4:512:100", "G:2048:", "G:2048:100,,101", "G:2048:fffff",
                             "G:2048:ffff", "G:2048:10x", "G:99999999999"}) {
        SCOPED_TRACE(text);
        Video_Machine_Config config;
        // The sentinel shows that a refused setting leaves the config untouched and is not half
        // written.
        config.adapter = 7;
        EXPECT_FALSE(parse_video_setting(text, config));
        EXPECT_EQ(config.adapter, 7);
    }
}

// Loads the four registers, calls the BIOS and drops whatever comes back; the other register
// fields keep their defaults.
void bios(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
    Bios_Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    video_bios(r);
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(Pc_Video, TheScreenIsReadThroughTheDacAndSavedAsAPpm) {
    Video_Machine_Config config;
    config.adapter = adapter_standard_vga;
    config.memory_kb = 256;
    build_video_machine(config);
    EXPECT_EQ(read_screen().width, 0);  // text mode has no picture
    bios(0x0013);
    // AX 0x1010 sets DAC register BX, taking red from DH, green from CH and blue from CL.
    bios(0x1010, 5, (32 << 8) | 1, 63 << 8);  // register 5: (63, 32, 1)
    display_write8(320 + 2, 5);
    const Screen_Picture screen = read_screen();
    ASSERT_EQ(screen.width, 320);
    ASSERT_EQ(screen.height, 200);
    // 6-bit values v are spread as v × 4 + v / 16; unplotted pixels use black register 0.
    const std::size_t at = (320 + 2) * 3;
    EXPECT_EQ(screen.rgb[at], 255);
    EXPECT_EQ(screen.rgb[at + 1], 130);
    EXPECT_EQ(screen.rgb[at + 2], 4);
    EXPECT_EQ(screen.rgb[0] + screen.rgb[1] + screen.rgb[2], 0);

    // The process id keeps parallel test runs from sharing one file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("lumiko-pc-video-test-" + std::to_string(getpid()) + ".ppm");
    ASSERT_TRUE(write_ppm(path.string(), screen));
    const std::string bytes = read_file(path);
    const std::string header = "P6\n320 200\n255\n";
    // The file is the binary PPM header followed by width × height × 3 bytes with no padding.
    ASSERT_EQ(bytes.size(), header.size() + 320 * 200 * 3);
    EXPECT_EQ(bytes.substr(0, header.size()), header);
    EXPECT_EQ(bytes.substr(header.size() + at, 3), "\xFF\x82\x04");
    std::filesystem::remove(path);
    // A picture with width 0 is refused.
    EXPECT_FALSE(write_ppm(path.string(), Screen_Picture{}));
}

TEST_F(Pc_Video, GoingBackToTextModeSavesTheScreenshotNamedInTheEnvironment) {
    const auto path = std::filesystem::temp_directory_path() /
                      ("lumiko-screenshot-test-" + std::to_string(getpid()) + ".ppm");
    // Removing the file first keeps a file left over from an earlier run from passing the size
    // check.
    std::filesystem::remove(path);
    const test::Scoped_Environment screenshot("LUMIKO_SCREENSHOT", path.string());
    build_video_machine(Video_Machine_Config{});
    // The size checked below shows that mode 0x100 is 640 × 400 on the default machine.
    bios(0x4F02, 0x100);
    bios(0x0003);
    const std::string bytes = read_file(path);
    EXPECT_EQ(bytes.size(), std::string("P6\n640 400\n255\n").size() + 640 * 400 * 3);
    std::filesystem::remove(path);
    bios(0x0003);  // already in text mode: nothing is saved
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(Pc_Video, TheVesaBiosDescribesItselfAndItsModes) {
    Video_Machine_Config config;
    ASSERT_TRUE(parse_video_setting("G:1024:101,103", config));
    config.vesa_granularity_kb = 4;
    build_video_machine(config);
    // The 0xEE fill makes bytes the call did not write easy to tell apart.
    std::vector<std::uint8_t> block(512, 0xEE);
    Bios_Registers r;
    r.ax = 0x4F00;
    r.buffer = block;
    video_bios(r);
    EXPECT_EQ(r.ax, 0x004F);
    EXPECT_EQ(std::string(block.begin(), block.begin() + 4), "VESA");
    // 1024 KB / 64 KB = 16.
    EXPECT_EQ(block[18] | block[19] << 8, 16);  // 1 MB in 64 KB units
    const std::uint32_t list = block[14] | block[15] << 8;
    EXPECT_EQ(block[16] | block[17] << 8, 0xC000);
    std::vector<int> modes;
    // The list is read from the video ROM at the offset alone, and the 0xC000 segment is not
    // added; 0xFFFF ends the list.
    for (std::uint32_t at = list;; at += 2) {
        const int mode = video_rom_byte(at) | video_rom_byte(at + 1) << 8;
        if (mode == 0xFFFF) break;
        modes.push_back(mode);
    }
    EXPECT_EQ(modes, (std::vector<int>{0x101, 0x103}));

    // The registers are cleared so nothing from the info call carries over.
    r = Bios_Registers{};
    r.ax = 0x4F01;
    r.cx = 0x103;
    r.buffer = block;
    video_bios(r);
    EXPECT_EQ(r.ax, 0x004F);
    EXPECT_EQ(block[4], 4);  // granularity in KB
    EXPECT_EQ(block[0x12] | block[0x13] << 8, 800);
    EXPECT_EQ(block[0x14] | block[0x15] << 8, 600);

    r.ax = 0x4F01;
    r.cx = 0x100;  // not listed
    video_bios(r);
    // 0x014F reports failure for a mode that is not in the configured list. Setting that mode
    // fails in the same way and leaves the screen in text mode.
    EXPECT_EQ(r.ax, 0x014F);
    r = Bios_Registers{};
    r.ax = 0x4F02;
    r.bx = 0x100;
    video_bios(r);
    EXPECT_EQ(r.ax, 0x014F);
    EXPECT_EQ(read_screen().width, 0);
}

TEST_F(Pc_Video, OtherAdaptersHaveNoVesaBiosAndNoHighColourDac) {
    Video_Machine_Config config;
    config.adapter = 3;
    build_video_machine(config);
    std::vector<std::uint8_t> block(512, 0);
    Bios_Registers r;
    r.ax = 0x4F00;
    r.buffer = block;
    video_bios(r);
    // With no VESA BIOS, AX comes back unchanged.
    EXPECT_EQ(r.ax, 0x4F00);
    r = Bios_Registers{};
    r.ax = 0x10F1;
    video_bios(r);
    EXPECT_EQ(r.ax & 0xFF, 0xF1);
}

TEST_F(Pc_Video, DisplayMemoryWrapsAtItsSize) {
    Video_Machine_Config config;
    config.memory_kb = 64;
    build_video_machine(config);
    bios(0x4F02, 0x101);
    bios(0x4F05, 0, 0, 1);  // window 1 lies past the end of 64 KB
    // The write at window offset 7 lands on display byte 7, because addresses past the end wrap
    // back by the memory size.
    display_write8(7, 0x42);
    EXPECT_EQ(display_memory_byte(7), 0x42);
}

}  // namespace
}  // namespace lumiko
