// The emulated machine's configuration, its video BIOS (modes, DAC, VESA and vendor services),
// its video ROM, display memory and TIGA board.
#include "platform/pc_video.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/pc_video_machine.h"

namespace lumiko {

namespace video_machine_detail {

namespace {

// The single emulated machine, made on first use by machine() or by build_video_machine, and
// dropped by reset_video_machine.
std::unique_ptr<Machine> the_machine;
// Told when a graphics screen changes or closes; while it is null nobody is told.
Screen_Viewer* the_viewer = nullptr;

// Where the emulated VESA BIOS keeps its mode list and its maker's name in the video ROM.
constexpr std::uint16_t rom_mode_list = 0x100;
// The mode list fills the ROM from 0x100 up to this offset, room for (0x200 - 0x100) / 2 = 128
// words; the name then runs up to rom_size.
constexpr std::uint16_t rom_oem_name = 0x200;
constexpr std::size_t rom_size = 0x400;
// build_video_machine cuts the configured list to this many, so the list always leaves words that
// read as 0xFFFF, which ends it.
constexpr std::size_t max_vesa_modes = 64;

// Builds a 16-bit register from its two halves, e.g. lo_hi(0x10, 0x4F) is 0x4F10.
std::uint16_t lo_hi(std::uint8_t lo, std::uint8_t hi) {
    return static_cast<std::uint16_t>(lo | hi << 8);
}
std::uint8_t low_byte(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t high_byte(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }

// Stores v low byte first at `at` and `at + 1`; the block must have both bytes.
void put16(std::span<std::uint8_t> block, std::size_t at, std::uint16_t v) {
    block[at] = low_byte(v);
    block[at + 1] = high_byte(v);
}

struct Mode_Size {
    int width;
    int height;
    int bits;  // per pixel
};

// Only these eight VESA numbers have a size; the 4-bit ones are reported by mode information but
// refused by vesa_set_mode and the high-colour switch.
std::optional<Mode_Size> vesa_mode_size(std::uint16_t mode) {
    switch (mode) {
        case 0x100:
            return Mode_Size{640, 400, 8};
        case 0x101:
            return Mode_Size{640, 480, 8};
        case 0x102:
            return Mode_Size{800, 600, 4};
        case 0x103:
            return Mode_Size{800, 600, 8};
        case 0x104:
            return Mode_Size{1024, 768, 4};
        case 0x105:
            return Mode_Size{1024, 768, 8};
        case 0x106:
            return Mode_Size{1280, 1024, 4};
        case 0x107:
            return Mode_Size{1280, 1024, 8};
        default:
            return std::nullopt;
    }
}

// A known size alone is not enough: each VESA service also needs the mode in the configured list.
bool vesa_listed(const Machine& m, std::uint16_t mode) {
    const auto& list = m.config.vesa_modes;
    return std::find(list.begin(), list.end(), mode) != list.end();
}

// The 256-colour modes of each chip's own BIOS (mode 0x13 belongs to every adapter). The Everex
// BIOS takes its extended modes as mode 0x70 with the mode in BL.
std::optional<Mode_Size> chip_mode_size(const Machine& m, std::uint8_t mode, std::uint8_t bl) {
    // Independent tests on the configured adapter number; an adapter and mode pair matched by none
    // gives nullopt, which set_mode leaves without any effect.
    const int a = m.config.adapter;
    auto is = [&](std::uint8_t wanted) { return mode == wanted; };
    if (a == 3 || a == 4) {
        if (is(0x2D)) return Mode_Size{640, 350, 8};
        if (is(0x2E)) return Mode_Size{640, 480, 8};
        if (is(0x2F)) return Mode_Size{640, 400, 8};
        if (is(0x30)) return Mode_Size{800, 600, 8};
        if (a == 4 && is(0x38)) return Mode_Size{1024, 768, 8};
        if (a == 4 && is(0x78)) return Mode_Size{640, 400, 8};
    }
    if ((a == 5 || a == 9) && is(0x5E)) return Mode_Size{640, 400, 8};
    if ((a == 5 || a == 9) && is(0x5F)) return Mode_Size{640, 480, 8};
    if (a == 6 && is(0x53)) return Mode_Size{640, 480, 8};
    if ((a == 17 || a == 18) && is(0x61)) return Mode_Size{640, 480, 8};
    if (a == 19 && is(0x78)) return Mode_Size{640, 400, 8};
    if (a == 19 && is(0x79)) return Mode_Size{640, 480, 8};
    if (a == 20 && is(0x62)) return Mode_Size{640, 480, 8};
    // Here BL selects the mode as well; mode 0x70 with any other BL gives nullopt.
    if (a == 21 && is(0x70) && bl == 0x30) return Mode_Size{640, 480, 8};
    if (a == 22 && is(0x5D)) return Mode_Size{640, 480, 8};
    return std::nullopt;
}

// set_mode calls this itself before enter_mode_13, which does not clear memory.
void clear_memory(Machine& m) { std::fill(m.memory.begin(), m.memory.end(), 0); }

// Bit 3 of sequencer[4] (set by 0x0E) is what makes display_write8 and display_read8 address
// memory linearly from bank_base.
void enter_linear(Machine& m, Screen_Kind kind, int width, int height, bool clear) {
    if (clear) clear_memory(m);
    m.sequencer[4] = 0x0E;  // chained: the window addresses memory byte by byte
    m.kind = kind;
    m.width = width;
    m.height = height;
    // Called after kind and size are stored, so the viewer sees the new mode.
    screen_touched(m);
}

// leave_graphics runs only when graphics was showing and the board's video is off, so a second
// text mode takes no second screenshot.
void enter_text(Machine& m) {
    if (m.kind != Screen_Kind::text && !m.tiga_video_on) leave_graphics();
    m.kind = Screen_Kind::text;
    m.sequencer[4] = 0x0E;
}

// Function 0x00: set mode AL (bit 7: keep display memory).
void set_mode(Machine& m, Bios_Registers& r) {
    // Bit 7 is masked off the mode and read as the keep-memory flag, so AL 0x93 enters mode 0x13
    // without clearing.
    const std::uint8_t mode = low_byte(r.ax) & 0x7F;
    const bool clear = (low_byte(r.ax) & 0x80) == 0;
    // These numbers all lead to text, and display memory is not cleared for them.
    if (mode <= 3 || mode == 7) {
        enter_text(m);
        return;
    }
    if (mode == 0x13) {
        if (clear) clear_memory(m);
        enter_mode_13(m);
        return;
    }
    // A mode unknown for this adapter leaves the machine and the registers as they were.
    if (const auto size = chip_mode_size(m, mode, low_byte(r.bx))) {
        enter_linear(m, Screen_Kind::linear_256, size->width, size->height, clear);
    }
}

// Only these two adapters answer subfunctions 0xF1 and 0xF0; on others both return the registers
// untouched.
bool has_high_colour_dac(const Machine& m) {
    return m.config.adapter == adapter_tseng_4000 || m.config.adapter == adapter_vesa;
}

// Function 0x10: the DAC, and the high-colour DAC's query and switch.
void dac_services(Machine& m, Bios_Registers& r) {
    switch (low_byte(r.ax)) {
        case 0x10:  // set one register
            // BL picks the entry; the three values come from DH, CH and CL, each masked to 6 bits,
            // so 0xFF is stored as 0x3F.
            m.dac[low_byte(r.bx)] = {static_cast<std::uint8_t>(high_byte(r.dx) & 0x3F),
                                     static_cast<std::uint8_t>(high_byte(r.cx) & 0x3F),
                                     static_cast<std::uint8_t>(low_byte(r.cx) & 0x3F)};
            screen_touched(m);
            break;
        case 0xF1:  // is there a high-colour DAC?
            if (has_high_colour_dac(m)) {
                // Success sets AL to 0x10 and keeps AH; BL 1 reports the DAC present.
                r.ax = lo_hi(0x10, high_byte(r.ax));
                r.bx = lo_hi(1, high_byte(r.bx));
            }
            break;
        case 0xF0: {  // switch a 256-colour mode to high colour: BL, or BX for a VESA mode
            if (!has_high_colour_dac(m)) break;
            std::optional<Mode_Size> size;
            // On a VESA adapter a BX of 0x100 or more is a full VESA mode, which must be listed;
            // below that BL is read as a standard or chip mode.
            if (m.config.adapter == adapter_vesa && r.bx >= 0x100) {
                if (vesa_listed(m, r.bx)) size = vesa_mode_size(r.bx);
            } else if (low_byte(r.bx) == 0x13) {
                // 320 by 200 on every adapter.
                size = Mode_Size{320, 200, 8};
            } else {
                size = chip_mode_size(m, low_byte(r.bx), 0);
            }
            // A 4-bit or unknown mode leaves AL without the 0x10 that marks success.
            if (!size || size->bits != 8) break;
            // Unlike set_mode this always clears memory.
            enter_linear(m, Screen_Kind::high_colour, size->width, size->height, true);
            r.ax = lo_hi(0x10, high_byte(r.ax));
            break;
        }
        default:
            break;
    }
}

// A buffer under 256 bytes fails with AX 0x014F; otherwise it is zeroed and filled, ending with
// the success code 0x004F.
void vesa_information(Machine& m, Bios_Registers& r) {
    if (r.buffer.size() < 256) {
        r.ax = 0x014F;
        return;
    }
    std::fill(r.buffer.begin(), r.buffer.end(), 0);
    r.buffer[0] = 'V';
    r.buffer[1] = 'E';
    r.buffer[2] = 'S';
    r.buffer[3] = 'A';
    // The version word, then offset and segment pairs pointing at segment 0xC000, where
    // video_rom_byte serves the name and the mode list.
    put16(r.buffer, 4, 0x0102);
    put16(r.buffer, 6, rom_oem_name);
    put16(r.buffer, 8, 0xC000);
    put16(r.buffer, 14, rom_mode_list);
    put16(r.buffer, 16, 0xC000);
    // Memory in 64 KB units, e.g. 1024 KB gives 16; the clamp in build_video_machine keeps this at
    // most 256.
    put16(r.buffer, 18, static_cast<std::uint16_t>(std::min(m.config.memory_kb / 64, 0xFFFF)));
    r.ax = 0x004F;
}

// The mode comes in CX and must be both known and listed, with a buffer of at least 256 bytes.
void vesa_mode_information(Machine& m, Bios_Registers& r) {
    const auto size = vesa_mode_size(r.cx);
    if (r.buffer.size() < 256 || !vesa_listed(m, r.cx) || !size) {
        r.ax = 0x014F;
        return;
    }
    std::fill(r.buffer.begin(), r.buffer.end(), 0);
    put16(r.buffer, 0, 0x001B);  // supported, colour, graphics
    r.buffer[2] = 0x07;          // window A: present, readable, writable
    // Window granularity in KB, then a 64 KB window at segment 0xA000.
    put16(r.buffer, 4, static_cast<std::uint16_t>(m.config.vesa_granularity_kb));
    put16(r.buffer, 6, 64);
    put16(r.buffer, 8, 0xA000);
    // Bytes per line: 800 pixels at 4 bits give 400, at 8 bits 800.
    put16(r.buffer, 0x10, static_cast<std::uint16_t>(size->width * size->bits / 8));
    put16(r.buffer, 0x12, static_cast<std::uint16_t>(size->width));
    put16(r.buffer, 0x14, static_cast<std::uint16_t>(size->height));
    // Four planes for the 4-bit modes, one for the packed 8-bit ones.
    r.buffer[0x18] = size->bits == 4 ? 4 : 1;
    r.buffer[0x19] = static_cast<std::uint8_t>(size->bits);
    r.buffer[0x1B] = size->bits == 4 ? 3 : 4;  // planar or packed pixels
    r.ax = 0x004F;
}

void vesa_set_mode(Machine& m, Bios_Registers& r) {
    // Bits 14 and 15 are not part of the mode; bit 15 set keeps display memory.
    const std::uint16_t mode = r.bx & 0x3FFF;
    const bool clear = (r.bx & 0x8000) == 0;
    // A standard mode goes to set_mode with the keep flag moved to bit 7 of AL; success is
    // reported even when set_mode did not know the mode.
    if (mode < 0x100) {
        Bios_Registers standard{};
        standard.ax = static_cast<std::uint16_t>(mode | (clear ? 0 : 0x80));
        set_mode(m, standard);
        r.ax = 0x004F;
        return;
    }
    const auto size = vesa_mode_size(mode);
    // The 16-colour planar modes are listed but not emulated.
    if (!vesa_listed(m, mode) || !size || size->bits != 8) {
        r.ax = 0x014F;
        return;
    }
    // A new VESA mode starts with window A at position 0.
    m.vesa_window = 0;
    enter_linear(m, Screen_Kind::linear_256, size->width, size->height, clear);
    r.ax = 0x004F;
}

// Only subfunctions 0, 1, 2 and 5 are answered; each other one fails with 0x014F.
void vesa_services(Machine& m, Bios_Registers& r) {
    switch (low_byte(r.ax)) {
        case 0x00:
            vesa_information(m, r);
            break;
        case 0x01:
            vesa_mode_information(m, r);
            break;
        case 0x02:
            vesa_set_mode(m, r);
            break;
        case 0x05:
            // BL names the window; BH 0 sets its position from DX, any other BH returns it in DX.
            if (low_byte(r.bx) != 0) {  // only window A
                r.ax = 0x014F;
            } else if (high_byte(r.bx) == 0) {
                m.vesa_window = r.dx;
                r.ax = 0x004F;
            } else {
                r.dx = static_cast<std::uint16_t>(m.vesa_window);
                r.ax = 0x004F;
            }
            // Runs on the failure path too, as screen_touched only notifies.
            screen_touched(m);
            break;
        default:
            r.ax = 0x014F;
            break;
    }
}

}  // namespace

// Built on first call from the environment's configuration, or from the defaults when that cannot
// be read.
Machine& machine() {
    if (!the_machine) {
        Video_Machine_Config config;
        if (!video_config_from_environment(config)) config = Video_Machine_Config{};
        build_video_machine(config);
    }
    return *the_machine;
}

bool is_tiga(const Machine& m) {
    return m.config.adapter == adapter_tiga_16 || m.config.adapter == adapter_tiga_24;
}

// Under 512 KB gives 0, under 1024 KB 1, under 2048 KB 2, else 3; e.g. 1536 KB gives 2.
int memory_code(const Machine& m) {
    const int kb = m.config.memory_kb;
    return kb < 512 ? 0 : kb < 1024 ? 1 : kb < 2048 ? 2 : 3;
}

// Programs the CRTC for mode 0x13 from scratch, every register not set here being 0; memory is
// left as it is.
void enter_mode_13(Machine& m) {
    m.crtc.fill(0);
    m.crtc[0x01] = 0x4F;  // 80 character clocks: 320 pixels
    m.crtc[0x07] = 0x1F;
    m.crtc[0x09] = 0x41;  // each line shown twice
    m.crtc[0x11] = 0x8E;  // registers 0-7 write-protected
    m.crtc[0x12] = 0x8F;  // 400 scan lines
    m.crtc[0x13] = 0x28;
    m.crtc[0x14] = 0x40;  // doubleword addressing
    m.crtc[0x17] = 0xA3;
    m.sequencer[2] = 0x0F;
    m.sequencer[4] = 0x0E;
    m.misc_output = 0x63;
    m.kind = Screen_Kind::vga_256;
    screen_touched(m);
}

// Viewer notices and screenshots depend on this, so the board's video counts as graphics even in a
// text mode.
bool showing_graphics(const Machine& m) { return m.kind != Screen_Kind::text || m.tiga_video_on; }

// Called after each change to what is shown; does nothing without a viewer or while text shows.
void screen_touched(Machine& m) {
    if (the_viewer != nullptr && showing_graphics(m)) the_viewer->screen_changed();
}

// A set, non-empty LUMIKO_SCREENSHOT saves the screen as PPM first; a failed write is only
// reported, and the viewer is told either way.
void leave_graphics() {
    if (const char* path = std::getenv("LUMIKO_SCREENSHOT"); path != nullptr && *path != 0) {
        if (!write_ppm(path, read_screen())) {
            std::fprintf(stderr, "Cannot write the screenshot %s\n", path);
        }
    }
    if (the_viewer != nullptr) the_viewer->screen_closed();
}

}  // namespace video_machine_detail

using namespace video_machine_detail;

// Replaces any machine already built; the configuration is held to usable values before use.
void build_video_machine(const Video_Machine_Config& config) {
    the_machine = std::make_unique<Machine>();
    Machine& m = *the_machine;
    m.config = config;
    // e.g. 20000 KB becomes 16384 and 32 KB becomes 64.
    m.config.memory_kb = std::clamp(config.memory_kb, 64, 16384);
    if (m.config.vesa_modes.size() > max_vesa_modes) m.config.vesa_modes.resize(max_vesa_modes);
    // A granularity that does not divide the 64 KB window is not one a BIOS reports.
    const int g = m.config.vesa_granularity_kb;
    // e.g. 16 divides 64 and is kept; 24 or 0 become 64.
    if (g < 1 || g > 64 || 64 % g != 0) m.config.vesa_granularity_kb = 64;
    if (is_tiga(m)) {
        // A TIGA adapter's VGA memory is 256 KB whatever memory_kb says, and the board has a
        // buffer of its own.
        m.memory.assign(256u * 1024u, 0);  // the VGA beside the board
        m.board.assign(tiga_board_bytes, 0);
    } else {
        m.memory.assign(static_cast<std::size_t>(m.config.memory_kb) * 1024u, 0);
    }
    // Starts chained, as every mode entered here does.
    m.sequencer[4] = 0x0E;
}

void reset_video_machine() { the_machine.reset(); }

bool video_machine_ready() { return static_cast<bool>(the_machine); }

// Dispatches on AH; any function not handled returns the registers unchanged.
void video_bios(Bios_Registers& r) {
    Machine& m = machine();
    const std::uint8_t ah = high_byte(r.ax);
    const int a = m.config.adapter;
    switch (ah) {
        case 0x00:
            set_mode(m, r);
            return;
        case 0x10:
            dac_services(m, r);
            return;
        case 0x4F:
            if (a == adapter_vesa) vesa_services(m, r);
            return;
        case 0x5F:  // Chips & Technologies: AL 0x5F, BH the memory code
            // Only subfunction 0 on adapter 19 answers: AL becomes 0x5F and BH the memory code,
            // held to at most 2.
            if (a == 19 && low_byte(r.ax) == 0) {
                r.ax = lo_hi(0x5F, ah);
                r.bx =
                    lo_hi(low_byte(r.bx), static_cast<std::uint8_t>(std::min(memory_code(m), 2)));
            }
            return;
        case 0x6F:  // Video 7: identification, memory in 256 KB units, extended mode set
            if (a != 7) return;
            // BL becomes '7' and BH 'V'.
            if (low_byte(r.ax) == 0x00) r.bx = lo_hi('7', 'V');
            if (low_byte(r.ax) == 0x07) {
                // e.g. 1024 KB gives 4 units and AH 0x84; the cap at 0x7F keeps bit 7 for the
                // flag.
                const int units = std::min(m.config.memory_kb / 256, 0x7F);
                r.ax = lo_hi(low_byte(r.ax), static_cast<std::uint8_t>(0x80 | units));
            }
            // Only BL 0x67 is emulated, as a cleared 640 by 480 screen of 256 colours.
            if (low_byte(r.ax) == 0x05 && low_byte(r.bx) == 0x67) {
                enter_linear(m, Screen_Kind::linear_256, 640, 480, true);
            }
            return;
        case 0x70:  // Everex: AL 0x70, the chip in DX, the memory code in CH bits 6 and 7
            if (a == 21 && low_byte(r.ax) == 0) {
                r.ax = lo_hi(0x70, ah);
                r.dx = 0x6730;
                // CL is kept; e.g. 1024 KB gives code 2 and CH 0x80.
                r.cx = lo_hi(low_byte(r.cx), static_cast<std::uint8_t>(memory_code(m) << 6));
            }
            return;
        default:
            return;
    }
}

// Offsets past rom_size read 0xFF; any byte inside the ROM not matched below reads 0.
std::uint8_t video_rom_byte(std::uint32_t offset) {
    if (offset >= rom_size) return 0xFF;
    const Machine& m = machine();
    const int a = m.config.adapter;
    // ATI's signature, and the one by which the AT&T card tells itself from a Paradise.
    if (a == 20 && offset == 0x40) return '3';
    if (a == 20 && offset == 0x41) return '1';
    if (a == 5 && offset == 0x39) return '1';
    if (a == 5 && offset == 0x3A) return '5';
    // Entry i is a little-endian word at 0x100 + 2i, e.g. offset 0x103 is the high byte of the
    // second mode; past the list every word reads 0xFFFF.
    if (a == adapter_vesa && offset >= rom_mode_list && offset < rom_oem_name) {
        const std::size_t i = (offset - rom_mode_list) / 2;
        const std::uint16_t word =
            i < m.config.vesa_modes.size() ? m.config.vesa_modes[i] : std::uint16_t{0xFFFF};
        return offset % 2 == 0 ? low_byte(word) : high_byte(word);
    }
    if (a == adapter_vesa && offset >= rom_oem_name) {
        static constexpr char name[] = "Lumiko emulated VESA adapter";
        const std::size_t i = offset - rom_oem_name;
        // The name with its closing zero, then zeros up to rom_size.
        return i < sizeof name ? static_cast<std::uint8_t>(name[i]) : 0;
    }
    return 0;
}

// Chained, the byte goes to bank_base plus offset, wrapping at the memory size; planar, byte
// offset × 4 + plane, e.g. offset 10 with map mask 0x05 writes bytes 40 and 42.
void display_write8(std::uint16_t offset, std::uint8_t value) {
    Machine& m = machine();
    const std::size_t size = m.memory.size();
    if ((m.sequencer[4] & 0x08) != 0) {
        m.memory[(bank_base(m) + offset) % size] = value;
    } else {
        // Planar: the map mask chooses which of the four planes take the byte.
        for (unsigned plane = 0; plane < 4; ++plane) {
            if ((m.sequencer[2] >> plane & 1) != 0) {
                m.memory[(std::size_t{offset} * 4 + plane) % size] = value;
            }
        }
    }
    screen_touched(m);
}

// Low byte first; at offset 0xFFFF the high byte wraps to offset 0.
void display_write16(std::uint16_t offset, std::uint16_t value) {
    display_write8(offset, low_byte(value));
    display_write8(static_cast<std::uint16_t>(offset + 1), high_byte(value));
}

std::uint8_t display_read8(std::uint16_t offset) {
    const Machine& m = machine();
    const std::size_t size = m.memory.size();
    if ((m.sequencer[4] & 0x08) != 0) return m.memory[(bank_base(m) + offset) % size];
    // Planar reads take their plane from the low two bits of graphics[4].
    return m.memory[(std::size_t{offset} * 4 + (m.graphics[4] & 3)) % size];
}

// 0 on a TIGA adapter, -1 on any other; the argument is unused.
int tiga_open(int) { return is_tiga(machine()) ? 0 : -1; }

int tiga_video_mode(int first, int) {
    Machine& m = machine();
    if (!is_tiga(m)) return 0;
    // The first argument 0 gives the screen back to the VGA; any other turns the board's
    // video on.
    if (first == 0) {
        if (m.tiga_video_on) leave_graphics();  // read out while the board still shows
        m.tiga_video_on = false;
        return 1;
    }
    // A configured failure returns 0 and leaves the board as it was.
    if (m.config.tiga_video_mode_fails) return 0;
    // Board memory is cleared only when the video goes from off to on.
    if (!m.tiga_video_on) std::fill(m.board.begin(), m.board.end(), 0);
    m.tiga_video_on = true;
    screen_touched(m);
    return 1;
}

int tiga_set_config(int config, int) {
    Machine& m = machine();
    if (!is_tiga(m)) return 0;
    m.tiga_config = config;
    return 1;
}

int tiga_install_primitives() {
    Machine& m = machine();
    if (!is_tiga(m)) return -1;
    // The first tiga_install_failures calls give -1 and later ones 0; with 2, the third call
    // succeeds.
    return m.tiga_installs++ < m.config.tiga_install_failures ? -1 : 0;
}

void tiga_command(int command, int first, int second) {
    Machine& m = machine();
    if (!is_tiga(m)) return;
    switch (command) {
        case 0x3E25:
            m.tiga_background = static_cast<std::uint32_t>(first);
            break;
        case 0x3E27:
            m.tiga_foreground = static_cast<std::uint32_t>(first);
            break;
        case 0x3C10: {  // draw a point in the foreground colour
            // Points outside 512 by 512 are ignored; a pixel takes 4 bytes when tiga_config is 4,
            // else 2, and only the low two bytes of the colour are stored, e.g. (3, 1) with config
            // 4 starts at byte 2060.
            if (first < 0 || first >= 512 || second < 0 || second >= 512) break;
            const std::size_t pixel = static_cast<std::size_t>(second) * 512 + first;
            const std::size_t at = pixel * (m.tiga_config == 4 ? 4 : 2);
            m.board[at] = static_cast<std::uint8_t>(m.tiga_foreground & 0xFF);
            m.board[at + 1] = static_cast<std::uint8_t>(m.tiga_foreground >> 8 & 0xFF);
            screen_touched(m);
            break;
        }
        default:
            break;
    }
}

// The bit address is rounded down to a byte; bytes that would pass the end of the board are
// dropped.
void tiga_host_to_board(std::span<const std::uint8_t> bytes, std::uint32_t bit_address) {
    Machine& m = machine();
    if (!is_tiga(m)) return;
    std::size_t at = bit_address / 8;
    for (const std::uint8_t b : bytes) {
        if (at >= m.board.size()) break;
        m.board[at++] = b;
    }
    screen_touched(m);
}

// Any address is accepted and wraps at the memory size.
std::uint8_t display_memory_byte(std::uint32_t address) {
    const Machine& m = machine();
    return m.memory[address % m.memory.size()];
}

// The cast wraps the index modulo 256, e.g. 257 reads entry 1.
Dac_Register dac_register(int index) { return machine().dac[static_cast<std::uint8_t>(index)]; }

std::uint32_t window_base() { return bank_base(machine()); }

// Replaces any earlier viewer; null stops the notices.
void set_screen_viewer(Screen_Viewer* viewer) { the_viewer = viewer; }

}  // namespace lumiko
