// Display adapters and modes: detection of the adapter, the choice of a graphics mode that fits
// the picture, the switch into it and back to text mode.
#include "display/display.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/clock.h"
#include "platform/pc_video.h"
#include "run/exit_request.h"
#include "run/options.h"

namespace lumiko {

// Shared by every function here. Detection fills adapter_type and adapter_has_512k, the mode
// choice fills the display size and the VESA fields, and close_display reads adapter_type back.
Display_State display_state;

// Also resets plotter_state, so a new run starts with both the display and the plotter at their
// defaults.
void reset_display_state() {
    display_state = Display_State{};
    plotter_state = Plotter_State{};
}

namespace {

// Flushes before throwing, so the message is out before the Exit_Request with code 1 unwinds the
// run.
[[noreturn]] void fail(const char* message) {
    std::printf("%s", message);
    std::fflush(stdout);
    throw Exit_Request{1};
}

// Loads the four registers, calls the video BIOS and hands back AX as the BIOS left it; callers
// read status from its low byte.
std::uint16_t bios_call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                        std::uint16_t dx = 0) {
    Bios_Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    video_bios(r);
    return r.ax;
}

// With AH 0, AX holds just the mode number, which is the BIOS set-mode request.
void set_bios_mode(std::uint8_t mode) { bios_call(mode); }

// Writes the index first, then reads the data port at index_port + 1; reversing the two would read
// whatever register was selected before.
std::uint8_t read_indexed(std::uint16_t index_port, std::uint8_t index) {
    port_out(index_port, index);
    return port_in(static_cast<std::uint16_t>(index_port + 1));
}

void write_indexed(std::uint16_t index_port, std::uint8_t index, std::uint8_t value) {
    port_out(index_port, index);
    port_out(static_cast<std::uint16_t>(index_port + 1), value);
}

// These are index ports; each data port is one above (0x3C5, 0x3CF, 0x3D5). The raw port_in calls
// below rely on this while the index is still set.
constexpr std::uint16_t sequencer = 0x3C4;
constexpr std::uint16_t graphics = 0x3CE;
constexpr std::uint16_t crtc = 0x3D4;

// Function 0x4F00 into the information block: true when the VESA BIOS answers.
bool vesa_bios_present() {
    // Fills display_state.vesa_information, which vesa_mode_listed reads, so the mode list is only
    // meaningful after this call has succeeded. Success needs both AX 0x004F and the four
    // signature bytes.
    Bios_Registers r;
    r.ax = 0x4F00;
    r.buffer = display_state.vesa_information;
    video_bios(r);
    const auto& block = display_state.vesa_information;
    return r.ax == 0x004F && block[0] == 'V' && block[1] == 'E' && block[2] == 'S' &&
           block[3] == 'A';
}

// Walks the block's mode list (a far pointer into the video ROM, ended by 0xFFFF). A list
// without its end mark is not followed past 256 entries.
bool vesa_mode_listed(std::uint16_t mode) {
    const auto& block = display_state.vesa_information;
    // Offset and segment are little-endian words at bytes 14–17. Only a list in segment 0xC000 is
    // read through video_rom_byte; any other segment counts as not listed. With an offset of
    // 0x0120, entry i is read at 0x0120 + 2i.
    const std::uint32_t offset = block[14] | block[15] << 8;
    const std::uint32_t segment = block[16] | block[17] << 8;
    if (segment != 0xC000) return false;
    for (std::uint32_t i = 0; i < 256; ++i) {
        const std::uint32_t at = offset + i * 2;
        const std::uint16_t listed =
            static_cast<std::uint16_t>(video_rom_byte(at) | video_rom_byte(at + 1) << 8);
        if (listed == 0xFFFF) return false;
        if (listed == mode) return true;
    }
    return false;
}

// Tests whether a bank of display memory is apart from bank 0 on a Paradise chip (banks of
// 4 KB in graphics register 9).
bool paradise_bank_apart(std::uint8_t bank) {
    // 0x55 goes in through bank 0 and 0xAA through the tested bank at the same offset. If bank 0
    // still reads 0x55, the two banks map different memory; if they alias, it reads 0xAA. The
    // register is left at bank 0.
    write_indexed(graphics, 9, 0);
    display_write8(0, 0x55);
    write_indexed(graphics, 9, bank);
    display_write8(0, 0xAA);
    write_indexed(graphics, 9, 0);
    return display_read8(0) == 0x55;
}

// Writes and reads back two patterns in the bits of `mask`, then puts the value back.
bool holds_patterns(std::uint8_t (*read)(), void (*write)(std::uint8_t), std::uint8_t mask,
                    std::uint8_t first, std::uint8_t second) {
    // The saved value is written back on every path. Both callers pass complementary patterns
    // within the mask (0x0A/0x05, 0xAA/0x55), so every masked bit must hold both 0 and 1.
    const std::uint8_t saved = read();
    write(first);
    const bool first_held = (read() & mask) == first;
    write(second);
    const bool second_held = (read() & mask) == second;
    write(saved);
    return first_held && second_held;
}

// Plain accessors, so that holds_patterns can take them as function pointers.
std::uint8_t read_segment_select() { return port_in(0x3CD); }
void write_segment_select(std::uint8_t v) { port_out(0x3CD, v); }
std::uint8_t read_crtc_33() { return read_indexed(crtc, 0x33); }
void write_crtc_33(std::uint8_t v) { write_indexed(crtc, 0x33, v); }

// The extension key test: the chip's identification in CRTC register 0x1F, with its nibbles
// swapped, opens sequencer register 6 (which then reads 1); the identification itself closes it
// (0). CRTC register 0x0C, which the identification depends on, is put back.
bool extension_key_test() {
    // Register 0x0C is cleared before the identification is read and restored on both outcomes.
    // For an identification of 0x12 the opening key is 0x21: the shift gives 0x120, the cast drops
    // the top, and 0x01 is ored in.
    const std::uint8_t saved = read_indexed(crtc, 0x0C);
    write_indexed(crtc, 0x0C, 0);
    const std::uint8_t id = read_indexed(crtc, 0x1F);
    write_indexed(sequencer, 6, static_cast<std::uint8_t>((id << 4) | (id >> 4)));
    // The sequencer index is still 6, so this reads register 6 back.
    bool found = port_in(0x3C5) == 1;
    if (found) {
        write_indexed(sequencer, 6, id);
        found = port_in(0x3C5) == 0;
    }
    write_indexed(crtc, 0x0C, saved);
    return found;
}

void set_display_size(int width, int height) {
    display_state.display_width = width;
    display_state.display_height = height;
}

void set_512k(bool has) { display_state.adapter_has_512k = has ? 1 : 0; }

// The Tseng probe: the code-4 test of CRTC register 0x33 first, then the segment select.
int probe_tseng() {
    // Code 4 needs the low nibble of CRTC 0x33 to hold both patterns, and its memory flag then
    // comes from register 0x37; a code-3 match keeps has_512k true. Either code needs the segment
    // select at 0x3CD to hold both full-byte patterns. Otherwise 0 is returned and detection moves
    // on.
    const bool tseng_4000 = holds_patterns(read_crtc_33, write_crtc_33, 0x0F, 0x0A, 0x05);
    bool has_512k = true;
    if (tseng_4000) {
        has_512k = (read_indexed(crtc, 0x37) & 0x0A) == 0x0A;
        port_out(0x3BF, 3);
        port_out(0x3D8, 0xA0);
        port_out(0x3D8, 0x29);
        port_out(0x3D8, 0xA0);
    }
    if (!holds_patterns(read_segment_select, write_segment_select, 0xFF, 0xAA, 0x55)) return 0;
    set_512k(has_512k);
    return tseng_4000 ? 4 : 3;
}

// Step 4 of choosing the mode: the picture size and the high-colour DAC on codes below 24.
void prepare_low_codes(int width, int height) {
    // Code 8 is folded into code 2 first, so it takes the planar path. A picture within 320 × 200
    // without the high-colour palette then drops any code below 24 to 1, plain mode 0x13. With the
    // high-colour palette, request 0x10F1 must answer with AL 0x10 and a nonzero BL, or the run
    // ends.
    Display_State& d = display_state;
    if (d.adapter_type == 8) d.adapter_type = 2;
    const char palette = options.palette_option;
    if (height <= 200 && width <= 320 && palette != 'H') d.adapter_type = 1;
    if (palette == 'H') {
        Bios_Registers r;
        r.ax = 0x10F1;
        video_bios(r);
        if ((r.ax & 0xFF) != 0x10 || (r.bx & 0xFF) == 0) {
            fail("Error - High Color Palette Option Unavailable\n");
        }
    }
}

// The Tseng modes by picture size; gives the BIOS mode number.
std::uint8_t choose_tseng_mode(int w, int h) {
    // The first size band that fits wins. A 640 × 480 picture on code 3 skips the 400-line band,
    // which needs code 4, and gets 0x2E. On code 4, anything beyond 800 × 600 is then raised to
    // 0x38 at 1024 × 768, or held at 0x30 with the high-colour palette. The 320 × 200 band only
    // runs with that palette, since prepare_low_codes has already moved small plain pictures to
    // code 1.
    Display_State& d = display_state;
    const bool high_colour = options.palette_option == 'H';
    const bool et4000 = d.adapter_type == 4;
    std::uint8_t mode;
    if (h <= 200 && w <= 320 && high_colour) {
        mode = 0x13;
        set_display_size(320, 200);
    } else if (h <= 350 && w <= 640) {
        mode = 0x2D;
        set_display_size(640, 350);
    } else if (h <= 400 && w <= 640 && et4000) {
        mode = high_colour ? 0x78 : 0x2F;
        set_display_size(640, 400);
    } else if (h <= 480 && w <= 640) {
        mode = 0x2E;
        set_display_size(640, 480);
    } else {
        mode = 0x30;
        set_display_size(800, 600);
    }
    if (et4000 && (h > 600 || w > 800)) {
        if (high_colour) {
            mode = 0x30;
            set_display_size(800, 600);
        } else {
            mode = 0x38;
            set_display_size(1024, 768);
        }
    }
    return mode;
}

// When the code was detected, detect_adapter has already filled the information block; when it was
// given by letter, the presence check here fills it.
void choose_vesa_mode(int w, int h, bool letter_given) {
    Display_State& d = display_state;
    if (letter_given && !vesa_bios_present()) {
        fail("Error - VESA BIOS Extensions Not Available.\n");
    }
    // Each step up needs its mode in the list; the first one missing ends the choice.
    struct Step {
        bool wanted;
        std::uint16_t mode;
        int width, height;
    };
    // A step whose size is not wanted is skipped rather than ending the loop. An 800 × 600 picture
    // takes 0x101, then 0x103, and stops there. An 800 × 300 picture skips 0x101 and goes straight
    // to 0x103. If 0x101 is wanted but unlisted, the choice stays at 0x100, 640 × 400.
    const Step steps[] = {{h > 400, 0x101, 640, 480},
                          {h > 480 || w > 640, 0x103, 800, 600},
                          {h > 600 || w > 800, 0x105, 1024, 768},
                          {h > 768 || w > 1024, 0x107, 1280, 1024}};
    d.vesa_mode = 0x100;
    set_display_size(640, 400);
    for (const Step& s : steps) {
        if (!s.wanted) continue;
        if (!vesa_mode_listed(s.mode)) break;
        d.vesa_mode = s.mode;
        set_display_size(s.width, s.height);
    }
    std::array<std::uint8_t, 256> mode_information{};
    Bios_Registers r;
    r.ax = 0x4F01;
    r.cx = d.vesa_mode;
    r.buffer = mode_information;
    video_bios(r);
    // Bytes 4–5 of the mode information give the window granularity in kilobytes; zero is taken as
    // 1.
    int granularity = mode_information[4] | mode_information[5] << 8;
    if (granularity == 0) granularity = 1;
    // A granularity above 64 KB would give no window step at all; such a window moves by
    // whole windows.
    d.window_step = static_cast<std::uint8_t>(granularity > 64 ? 1 : 64 / granularity);
    // With a granularity of 4, the step is 16 and the span is 65536 / 16 = 4096; with 64, they are
    // 1 and 65536.
    d.window_span = 65536 / d.window_step;
    // The mode is set only after its information has been read.
    bios_call(0x4F02, d.vesa_mode);
}

// A detected code has already opened the board in detect_adapter; a code given by letter opens it
// here. If installing the primitives fails, the board is put in mode 3 and the install is tried
// once more. Code 24 also sets display_bits to 5. The size is fixed at 512 × 480 whatever the
// picture.
void open_tiga(bool letter_given) {
    Display_State& d = display_state;
    if (letter_given && tiga_open(1) < 0) fail("Error - TIGA CD Not Installed.");
    if (tiga_video_mode(-1, 0x8001) == 0) fail("Error Initializing TIGA.");
    if (d.adapter_type == 24) {
        tiga_set_config(2, 0);
        d.display_bits = 5;
    } else {
        tiga_set_config(4, 0);
    }
    if (tiga_install_primitives() < 0) {
        if (tiga_video_mode(-1, 3) == 0) fail("Error Initializing TIGA.");
        if (tiga_install_primitives() < 0) fail("Error Installing TIGA Primitives.");
    }
    d.display_width = 512;
    d.display_height = 480;
}

// Turns mode 0x13 into the 360 × 480 planar mode.
void set_up_planar_360() {
    // Runs after mode 0x13 is set. Each plane of a 360 × 480 picture takes 360 × 480 / 4 = 43 200
    // bytes, which is the range cleared with all four planes enabled.
    write_indexed(sequencer, 4, 0x06);  // chain-4 off
    write_indexed(sequencer, 2, 0x0F);  // all four planes
    for (std::uint16_t offset = 0; offset < 43200; ++offset) display_write8(offset, 0);
    write_indexed(sequencer, 0, 0x01);  // synchronous reset
    port_out(0x3C2, 0xE7);
    write_indexed(sequencer, 0, 0x03);  // restart
    // Bit 7 of CRTC register 0x11 write-protects registers 0 to 7 on VGA, so it is cleared before
    // the table writes into them.
    write_indexed(crtc, 0x11, static_cast<std::uint8_t>(read_indexed(crtc, 0x11) & 0x7F));
    static constexpr std::uint8_t registers[] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                 0x06, 0x07, 0x09, 0x10, 0x11, 0x12,
                                                 0x13, 0x14, 0x15, 0x16, 0x17};
    static constexpr std::uint8_t values[] = {0x6B, 0x59, 0x5A, 0x8E, 0x5E, 0x8A, 0x0D, 0x3E, 0x40,
                                              0xEA, 0xAC, 0xDF, 0x2D, 0x00, 0xE7, 0x06, 0xE3};
    for (std::size_t i = 0; i < sizeof registers; ++i) write_indexed(crtc, registers[i], values[i]);
}

void enable_chips_extended_registers() {
    port_out16(0x46E8, 0x1E);
    port_out16(0x103, 0x80);
    port_out16(0x46E8, 0x0E);
    port_out(0x3D6, 0x10);
}

void wait_five_seconds() {
    // Sleeps between polls, so the wait does not spin the processor.
    const std::int64_t start = clock_seconds();
    while (clock_seconds() - start < 5) std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

// Makes sure the emulated machine exists before anything touches it: one named by LUMIKO_VIDEO,
// or the default one.
void make_sure_machine_exists() {
    // Returns at once when a machine is already built, so later displays reuse it. Otherwise an
    // unrecognised LUMIKO_VIDEO ends the run with code 1.
    if (video_machine_ready()) return;
    Video_Machine_Config config;
    if (!video_config_from_environment(config)) {
        std::fprintf(stderr, "LUMIKO_VIDEO names no video adapter: %s\n",
                     std::getenv("LUMIKO_VIDEO"));
        throw Exit_Request{1};
    }
    build_video_machine(config);
}

}  // namespace

// Codes 10 to 16 and any code above 25 give an empty name.
const char* adapter_name(int code) {
    switch (code) {
        case 1:
            return "Standard VGA";
        case 2:
            return "Simulated SVGA";
        case 3:
            return "Tseng Labs 3000 SVGA";
        case 4:
            return "Tseng Labs 4000 SVGA";
        case 5:
            return "AT&T VDC600 SVGA";
        case 6:
            return "Oak Technologies SVGA";
        case 7:
            return "Video 7 SVGA";
        case 8:
            return "Video 7 Vega (Cirrus) VGA";
        case 9:
            return "Paradise SVGA";
        case 17:
            return "Ahead Systems Ver. A SVGA";
        case 18:
            return "Ahead Systems Ver. B SVGA";
        case 19:
            return "Chips & Technologies SVGA";
        case 20:
            return "ATI SVGA";
        case 21:
            return "Everex SVGA";
        case 22:
            return "Trident SVGA";
        case 23:
            return "VESA Standard SVGA";
        case 24:
            return "Hercules GWS/TIGA 16-bit";
        case 25:
            return "Hercules GWS/TIGA 24-bit";
        default:
            return "";
    }
}

// Probes run in a fixed order and the first match returns, so earlier probes take precedence. The
// register writes of later probes happen only when every earlier probe has failed. The memory flag
// is cleared first and set only by the matching probe; code 8 and the code-1 fallback leave it
// false, which open_display turns into code 2.
int detect_adapter() {
    set_512k(false);
    if (tiga_open(1) >= 0) {
        set_512k(true);
        return 25;
    }
    if (vesa_bios_present()) {
        set_512k(true);
        return 23;
    }
    if (video_rom_byte(0x40) == '3' && video_rom_byte(0x41) == '1') {
        set_512k((read_indexed(0x1CE, 0xBB) & 0x20) != 0);
        return 20;
    }
    {
        Bios_Registers r;
        r.ax = 0x7000;
        video_bios(r);
        // AL 0x70 marks an answer. The top twelve bits of DX pick code 22 or 21, and a short tag
        // is printed for each.
        if ((r.ax & 0xFF) == 0x70) {
            set_512k((r.cx >> 8 & 0xC0) != 0);
            switch (r.dx & 0xFFF0) {
                case 0x6780:
                    std::printf("\nT6780\n");
                    return 22;
                case 0x2360:
                    std::printf("\nT2360\n");
                    return 22;
                case 0x6730:
                    std::printf("\nE6730\n");
                    return 21;
                default:
                    std::printf("\nE0000\n");
                    return 21;
            }
        }
    }
    // Sequencer register 0x0B reading 2 to 15 counts as a match.
    if (const std::uint8_t version = read_indexed(sequencer, 0x0B); version >= 2 && version <= 15) {
        std::printf("\nT0000\n");
        set_512k(true);
        return 22;
    }
    if (extension_key_test()) return 8;
    {
        Bios_Registers r;
        r.ax = 0x6F00;
        video_bios(r);
        // A BX of 0x5637 marks an answer. The memory flag is set when bits 8–14 of AX from request
        // 0x6F07 exceed 1.
        if (r.bx == 0x5637) {
            set_512k((bios_call(0x6F07) >> 8 & 0x7F) > 1);
            return 7;
        }
    }
    // Only tried when graphics register 9 reads 0. Bank 64 lies 64 × 4 KB = 256 KB past bank 0,
    // and testing it sets the memory flag.
    if (read_indexed(graphics, 9) == 0) {
        write_indexed(graphics, 0x0F, 0x05);
        if (paradise_bank_apart(1)) {
            set_512k(paradise_bank_apart(64));
            // The AT&T card carries "15" in its video BIOS; otherwise it is a Paradise.
            return video_rom_byte(0x39) == '1' && video_rom_byte(0x3A) == '5' ? 5 : 9;
        }
    }
    {
        Bios_Registers r;
        r.ax = 0x5F00;
        video_bios(r);
        if ((r.ax & 0xFF) == 0x5F) {
            set_512k((r.bx >> 8) >= 1);
            return 19;
        }
    }
    if (const int tseng = probe_tseng(); tseng != 0) return tseng;
    // The graphics index stays at 0x0F, so port 0x3CF reads that register back after the write.
    write_indexed(graphics, 0x0F, 0x20);
    if (const std::uint8_t ahead = port_in(0x3CF); ahead == 0x21 || ahead == 0x20) {
        set_512k(true);
        return ahead == 0x21 ? 18 : 17;
    }
    // A match needs the top three bits of port 0x3DE to be 011.
    if ((port_in(0x3DE) & 0xE0) == 0x60) {
        set_512k((read_indexed(0x3DE, 0x0D) & 0x80) != 0);
        return 6;
    }
    return 1;
}

void open_display(int width, int height) {
    make_sure_machine_exists();
    Display_State& d = display_state;
    d.requested_width = width;
    d.requested_height = height;
    // Reset to −1 on every open.
    plotter_state.last_display_row = -1;

    // The letter is the adapter code plus '0': '9' is 9, 'G' is 23 and 'I' is 25, and the report
    // below prints '0' + code the same way. '0' asks for detection, and '?' asks for detection
    // followed by a five-second pause.
    char letter = options.display_format;
    const bool pause = letter == '?';
    if (pause) letter = '0';
    const bool letter_given = letter != '0';
    if (!letter_given) {
        d.adapter_type = static_cast<std::int16_t>(detect_adapter());
        std::printf("Display detected: (%c) %s Adapter", '0' + d.adapter_type,
                    adapter_name(d.adapter_type));
        // Only codes below 24 get a memory note.
        if (d.adapter_type < 24) {
            std::printf(", with %s 512K RAM\n", d.adapter_has_512k != 0 ? ">=" : "<");
        } else {
            // The TIGA boards' line has no memory note; it still ends, so that the next
            // report does not run on after it.
            std::printf("\n");
        }
        std::fflush(stdout);
        if (pause) wait_five_seconds();
        // Only a detected adapter is moved to code 2 for lack of memory; a code given by letter is
        // kept.
        if (d.adapter_has_512k == 0) d.adapter_type = 2;
    } else {
        d.adapter_type = static_cast<std::int16_t>(letter - '0');
    }

    // Codes 24 and 25 skip the picture-size and high-colour checks.
    if (d.adapter_type < 24) prepare_low_codes(width, height);

    const int code = d.adapter_type;
    std::uint8_t mode = 0x13;  // for codes 1, 2 and those without a mode of their own
    bool set_by_bios = true;
    switch (code) {
        case 2:
            set_display_size(360, 480);
            break;
        case 3:
        case 4:
            mode = choose_tseng_mode(width, height);
            break;
        case 5:
            mode = 0x5E;
            set_display_size(640, 400);
            break;
        case 6:
            mode = 0x53;
            set_display_size(640, 480);
            break;
        // These two codes set their modes with their own BIOS calls below, so mode stays unused.
        case 7:
        case 21:
            set_display_size(640, 480);
            break;
        case 9:
            mode = 0x5F;
            set_display_size(640, 480);
            break;
        case 17:
        case 18:
            mode = 0x61;
            set_display_size(640, 480);
            break;
        case 19:
            if (height > 400) {
                mode = 0x79;
                set_display_size(640, 480);
            } else {
                mode = 0x78;
                set_display_size(640, 400);
            }
            break;
        case 20:
            mode = 0x62;
            set_display_size(640, 480);
            break;
        case 22:
            mode = 0x5D;
            set_display_size(640, 480);
            break;
        case 23:
            // Sets its mode itself with request 0x4F02, so the BIOS mode call below is skipped.
            choose_vesa_mode(width, height, letter_given);
            set_by_bios = false;
            break;
        case 24:
        case 25:
            // These boards return here and load no palette.
            open_tiga(letter_given);
            return;
        default:
            // Code 1 and codes 10 to 16 land here and use mode 0x13 at 320 × 200.
            set_display_size(320, 200);
            // Codes past the last adapter set no mode and load no palette.
            if (code > 25) return;
            break;
    }

    if (set_by_bios) {
        if (code == 7) {
            bios_call(0x6F05, 0x67);
        } else if (code == 21) {
            bios_call(0x0070, 0x30);
        } else {
            set_bios_mode(mode);
        }
    }
    // Must follow the BIOS mode call, since the planar set-up reshapes mode 0x13.
    if (code == 2) set_up_planar_360();

    if (options.palette_option == 'H' && (code == 4 || code == 23)) {
        // Code 23 passes its chosen VESA mode; code 4 passes its BIOS mode, with 0x78 given as
        // 0x2F.
        const std::uint16_t high_colour_mode = code == 23     ? d.vesa_mode
                                               : mode == 0x78 ? 0x2F
                                                              : mode;
        Bios_Registers r;
        r.ax = 0x10F0;
        r.bx = high_colour_mode;
        video_bios(r);
        // A successful switch returns without loading the palette; a refusal falls through to the
        // ordinary palette.
        if ((r.ax & 0xFF) == 0x10) {
            std::printf("High color display in mode 0x%02X\n", high_colour_mode);
            return;
        }
    }
    load_palette();
    // The extended registers are enabled after the palette load.
    if (code == 19) enable_chips_extended_registers();
}

void close_display() {
    // Codes 24 and 25 restore text through the board's own call; every other code uses BIOS mode
    // 3, the standard text mode.
    if (display_state.adapter_type == 24 || display_state.adapter_type == 25) {
        tiga_video_mode(0, 3);
    } else {
        set_bios_mode(3);
    }
}

}  // namespace lumiko
