// The emulated video machine's state, shared by the files that implement its BIOS, its ports
// and its screen. Nothing outside src/platform includes this header.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc_video.h"

namespace lumiko::video_machine_detail {

// What the VGA shows: text (no picture), its own 256-colour mode (its size read from the CRT
// controller, chained or planar), a super-VGA or VESA 256-colour mode, or a high-colour mode.
// While the TIGA board's video is on, the screen is the board's picture instead.
enum class Screen_Kind { text, vga_256, linear_256, high_colour };

inline constexpr std::size_t tiga_board_bytes = 512u * 512u * 4u;

struct Machine {
    Video_Machine_Config config;
    std::vector<std::uint8_t> memory;
    std::array<Dac_Register, 256> dac{};

    // The VGA's indexed register files (an index that the adapter lacks reads 0xFF).
    std::uint8_t sequencer_index = 0;
    std::array<std::uint8_t, 256> sequencer{};
    std::uint8_t graphics_index = 0;
    std::array<std::uint8_t, 256> graphics{};
    std::uint8_t crtc_index = 0;
    std::array<std::uint8_t, 256> crtc{};
    std::uint8_t misc_output = 0x67;

    // The super-VGA chips' own registers.
    std::uint8_t segment_select = 0;  // Tseng, port 0x3CD
    std::uint8_t oak_index = 0;       // Oak, port 0x3DE
    std::uint8_t oak_bank = 0;        // Oak, port 0x3DF
    std::uint8_t ahead_bank = 0;      // Ahead, port 0x3D0
    std::uint8_t ct_index = 0;        // Chips & Technologies, ports 0x3D6 / 0x3D7
    std::array<std::uint8_t, 256> ct_extended{};
    std::uint8_t ct_setup = 0;   // port 0x103: bit 7 opens the extended registers
    std::uint8_t ati_index = 0;  // ATI, ports 0x1CE / 0x1CF
    std::array<std::uint8_t, 256> ati_extended{};
    bool trident_new_mode = false;
    std::uint8_t trident_bank = 0;
    bool cirrus_extensions = false;
    bool video7_extensions = false;
    std::uint32_t vesa_window = 0;  // in granularity units

    Screen_Kind kind = Screen_Kind::text;
    int width = 0;  // of the linear, high-colour and TIGA screens
    int height = 0;

    // The TIGA board.
    bool tiga_video_on = false;
    int tiga_config = 0;
    int tiga_installs = 0;
    std::uint32_t tiga_foreground = 0;
    std::uint32_t tiga_background = 0;
    std::vector<std::uint8_t> board;  // 512 × 512 pixels of 32 bits
};

Machine& machine();

bool is_tiga(const Machine& m);
bool showing_graphics(const Machine& m);
// The memory size's code the vendor BIOSes report: 0 below 512 KB, 1 below 1 MB, 2 below 2 MB,
// then 3.
int memory_code(const Machine& m);
// Byte address of offset 0 of the display window in the chained and super-VGA modes.
std::uint32_t bank_base(const Machine& m);
// Sets the VGA registers and screen of mode 0x13.
void enter_mode_13(Machine& m);
// Any change of the screen's contents or mode.
void screen_touched(Machine& m);
// Back to text mode: the screenshot is saved and the viewer told.
void leave_graphics();

}  // namespace lumiko::video_machine_detail
