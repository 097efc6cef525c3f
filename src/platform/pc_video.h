// The PC video hardware, emulated: the video BIOS (interrupt 0x10) with the VESA extensions and
// the vendor services, the VGA and super-VGA registers behind their I/O ports, display memory
// seen through the 64 KB window at segment 0xA000, the DAC, and a TIGA board with its
// communication driver. One machine exists per process; which adapter it has is chosen by its
// configuration (from LUMIKO_VIDEO unless a caller builds one). The screen it shows can be read
// out as a picture, watched live by a viewer, and saved as a screenshot (LUMIKO_SCREENSHOT) when
// it goes back to text mode.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumiko {

// Adapter codes of the emulated cards, as the display code numbers them.
inline constexpr int adapter_standard_vga = 1;
inline constexpr int adapter_tseng_4000 = 4;
inline constexpr int adapter_vesa = 23;
inline constexpr int adapter_tiga_16 = 24;
inline constexpr int adapter_tiga_24 = 25;

struct Video_Machine_Config {
    int adapter = adapter_vesa;  // 1..9 or 17..25
    int memory_kb = 2048;        // display memory (TIGA: the board's memory)
    // The VESA BIOS's mode list and the window granularity of its modes.
    std::vector<std::uint16_t> vesa_modes{0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107};
    int vesa_granularity_kb = 64;
    // Faults of a TIGA board, for the display's failure paths: the video-mode call answers 0,
    // and the first install_failures installs of the graphics primitives fail.
    bool tiga_video_mode_fails = false;
    int tiga_install_failures = 0;
};

// Reads a LUMIKO_VIDEO value: the adapter's letter ('1'-'9', 'A'-'I'), then optionally ':' and
// the display memory in KB (64 to 16384), and for the VESA adapter optionally ':' and its mode
// list in hex separated by commas. False (config untouched) when the text does not say that.
bool parse_video_setting(const std::string& text, Video_Machine_Config& config);

// The configuration named by LUMIKO_VIDEO, or the default VESA machine when it is unset. False
// when the variable is set but cannot be read.
bool video_config_from_environment(Video_Machine_Config& config);

// Replaces the machine by a fresh one: text mode, display memory cleared, DAC black.
void build_video_machine(const Video_Machine_Config& config);
// Forgets the machine; the next use builds one from the environment.
void reset_video_machine();
// True once a machine exists (built explicitly or from a valid environment).
bool video_machine_ready();

// The video BIOS. `buffer` stands for ES:DI, where the VESA calls write their blocks.
struct Bios_Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::span<std::uint8_t> buffer;
};
void video_bios(Bios_Registers& registers);

// A byte of the video BIOS ROM at C000:offset; beyond the ROM, 0xFF.
std::uint8_t video_rom_byte(std::uint32_t offset);

// I/O ports. A 16-bit write sends its low byte to `port` and its high byte to `port` + 1.
std::uint8_t port_in(std::uint16_t port);
void port_out(std::uint16_t port, std::uint8_t value);
void port_out16(std::uint16_t port, std::uint16_t value);

// The display segment 0xA000: offsets 0..0xFFFF into the window now selected.
void display_write8(std::uint16_t offset, std::uint8_t value);
void display_write16(std::uint16_t offset, std::uint16_t value);
std::uint8_t display_read8(std::uint16_t offset);

// The TIGA communication driver and graphics interface.
int tiga_open(int argument);                  // negative: no driver
int tiga_video_mode(int first, int second);   // 0: failure
int tiga_set_config(int config, int second);  // 1: done
int tiga_install_primitives();                // negative: failure
void tiga_command(int command, int first, int second);
void tiga_host_to_board(std::span<const std::uint8_t> bytes, std::uint32_t bit_address);

// What the machine holds, for tests: a byte of display memory (wrapping), a DAC register, and
// the bank base that its window now points at.
std::uint8_t display_memory_byte(std::uint32_t address);
struct Dac_Register {
    std::uint8_t red, green, blue;
};
Dac_Register dac_register(int index);
std::uint32_t window_base();

// The screen as a picture: width × height pixels of red, green, blue bytes, row 0 at the top.
// Empty in text mode.
struct Screen_Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
};
Screen_Picture read_screen();

// Writes a picture as a binary PPM (P6, maxval 255). False when the file cannot be written.
bool write_ppm(const std::string& path, const Screen_Picture& picture);

// Watches the screen: told (often) when the screen may have changed, and when it goes back to
// text mode. The viewer decides how often to redraw.
class Screen_Viewer {
  public:
    virtual ~Screen_Viewer() = default;
    virtual void screen_changed() = 0;
    virtual void screen_closed() = 0;
};
void set_screen_viewer(Screen_Viewer* viewer);

}  // namespace lumiko
