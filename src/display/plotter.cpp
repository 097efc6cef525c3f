// Palettes and pixel plotting: the three palettes of the 256-colour modes, colour to palette
// index, high colour, the TIGA boards, scaling a large picture down by dropping pixels, and the
// selection of display-memory windows on each adapter.
#include "display/plotter.h"

#include <array>
#include <cmath>

#include "display/display.h"
#include "run/options.h"
#include "platform/pc_video.h"

namespace lumiko {

// Shared by plot_pixel, ensure_window and select_window. The row and column marks drop picture
// pixels that land on a display pixel already drawn. current_window lets a write skip reselecting
// the window that is already mapped.
Plotter_State plotter_state;

namespace {

// Index ports of the VGA sequencer and graphics controller. The data register of each is at the
// next port, as read_indexed and write_indexed assume.
constexpr std::uint16_t sequencer = 0x3C4;
constexpr std::uint16_t graphics = 0x3CE;

// The index must be written first, because the data port reads whichever register was indexed
// last.
std::uint8_t read_indexed(std::uint16_t index_port, std::uint8_t index) {
    port_out(index_port, index);
    return port_in(static_cast<std::uint16_t>(index_port + 1));
}

void write_indexed(std::uint16_t index_port, std::uint8_t index, std::uint8_t value) {
    port_out(index_port, index);
    port_out(static_cast<std::uint16_t>(index_port + 1), value);
}

// Keeps only the low eight bits, so large values wrap. For example, byte(20 * 16) is 320 & 0xFF =
// 64.
std::uint8_t byte(int v) { return static_cast<std::uint8_t>(v & 0xFF); }

// Bit 5 of the miscellaneous output register (written at 0x3C2, read at 0x3CC).
void set_misc_bit5(bool on) {
    const std::uint8_t misc = port_in(0x3CC);
    port_out(0x3C2, byte(on ? (misc | 0x20) : (misc & ~0x20)));
}

// VBE function 0x4F05 with BX = 0 positions window A at w units of the mode's window granularity.
void vesa_window_call(int w) {
    Bios_Registers r;
    r.ax = 0x4F05;
    r.bx = 0;
    r.dx = static_cast<std::uint16_t>(w);
    video_bios(r);
}

// Selects window w if it is not the one selected now.
void ensure_window(int w) {
    // Repeated writes to the same window leave the adapter's registers untouched.
    if (w == plotter_state.current_window) return;
    plotter_state.current_window = w;
    select_window();
}

}  // namespace

// BIOS function 0x1010 sets one DAC register, with red in DH, green in CH and blue in CL. Each
// channel is masked to six bits, so 64 wraps to 0. For example, green 63 and blue 21 give CX =
// 0x3F15.
void set_dac_register(int register_number, int red, int green, int blue) {
    Bios_Registers r;
    r.ax = 0x1010;
    r.bx = static_cast<std::uint16_t>(register_number);
    r.dx = static_cast<std::uint16_t>((red & 0x3F) << 8);
    r.cx = static_cast<std::uint16_t>((green & 0x3F) << 8 | (blue & 0x3F));
    video_bios(r);
}

// Takes saturation and value in 0..1 and splits the hue into six 60-degree sectors. 360 is folded
// to 0 so it lands in sector 0, and any other hue outside 0..360 falls to the default and gives
// black. Example: h 90, s 1, v 0.5 gives i 1 and f 0.5, so p 0 and q 0.25, which scale to (15, 31,
// 0).
Dac_Colour hsv_to_rgb(double h, double s, double v) {
    if (h == 360.0) h = 0.0;
    h /= 60.0;
    const double i = std::floor(h);
    const double f = h - i;
    const double p = v * (1 - s);
    const double q = v * (1 - s * f);
    const double t = v * (1 - s * (1 - f));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(i)) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        case 5:
            r = v, g = p, b = q;
            break;
        default:
            break;
    }
    return {static_cast<int>(63 * r), static_cast<int>(63 * g), static_cast<int>(63 * b)};
}

// Takes channels 0..255. A grey (max equal to min) returns hue 0. Example: (255, 128, 0) has red
// as max and blue as min, so h = 1 − gc ≈ 0.502, which is about 30 degrees.
Hsv rgb_to_hsv(int red, int green, int blue) {
    const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    const double max = std::fmax(r, std::fmax(g, b));
    const double min = std::fmin(r, std::fmin(g, b));
    Hsv result{0.0, max != 0 ? (max - min) / max : 0.0, max};
    if (result.saturation == 0) return result;
    const double delta = max - min;
    const double rc = (max - r) / delta, gc = (max - g) / delta, bc = (max - b) / delta;
    double h = 0;
    // Each rule that applies replaces the one before it.
    if (r == max) h = g == min ? 5 + bc : 1 - gc;
    if (g == max) h = b == min ? 1 + rc : 3 - bc;
    if (b == max) h = r == min ? 3 + gc : 5 - rc;
    result.hue = h * 60;
    return result;
}

// Each layout here must match what palette_index computes for the same letter. With 'G', registers
// 1..63 form a grey ramp and 64..255 are white, while register 0 is left as it was.
void load_palette() {
    switch (options.palette_option) {
        case 'G':
            for (int i = 1; i < 64; ++i) set_dac_register(i, i, i, i);
            for (int i = 64; i < 256; ++i) set_dac_register(i, 63, 63, 63);
            return;
        case '3':
            // 8 red levels × 9, 8 green levels × 9 and 4 blue levels × 21 span 0..63 each. The
            // index r·32 + g·4 + b fills all 256 registers.
            for (int r = 0; r < 8; ++r) {
                for (int g = 0; g < 8; ++g) {
                    for (int b = 0; b < 4; ++b)
                        set_dac_register(r * 32 + g * 4 + b, r * 9, g * 9, b * 21);
                }
            }
            return;
        default:
            break;
    }
    // Slot 0 of each 64-register band holds a grey (black, white, mid grey, light grey), so hues
    // occupy slots 1..63 only.
    set_dac_register(0, 0, 0, 0);
    set_dac_register(64, 63, 63, 63);
    set_dac_register(128, 31, 31, 31);
    set_dac_register(192, 48, 48, 48);
    for (int i = 1; i < 64; ++i) {
        // 5.625 is 360/64, so i = 63 gives 354.375 and the hue never reaches 360.
        const double hue = i * 5.625;
        const struct {
            int base;
            double s, v;
        } bands[] = {{0, 0.5, 0.5}, {64, 1, 0.5}, {128, 0.5, 1}, {192, 1, 1}};
        for (const auto& band : bands) {
            const Dac_Colour c = hsv_to_rgb(hue, band.s, band.v);
            set_dac_register(band.base + i, c.red, c.green, c.blue);
        }
    }
}

// Maps a colour onto the layout load_palette wrote for the same letter. With '3', (255, 128, 0)
// gives 7·32 + 3·4 + 0 = 236.
int palette_index(char palette, int red, int green, int blue) {
    if (palette == 'G') return green / 4;
    if (palette == '3') return (red * 7 / 255) * 32 + (green * 7 / 255) * 4 + blue * 3 / 255;
    const Hsv c = rgb_to_hsv(red, green, blue);
    // Nearly grey colours go to the four grey slots at 0, 64, 128 and 192, chosen by their
    // brightness.
    if (c.saturation < 0.2) {
        if (c.value < 0.25) return 0;
        if (c.value > 0.8) return 64;
        if (c.value > 0.5) return 192;
        return 128;
    }
    int index = static_cast<int>(c.hue * 64 / 360);
    // Slot 0 of each band is a grey, so a hue that rounds to 0 uses slot 1. Example: (255, 128, 0)
    // has hue ≈ 30.1, which gives index 5; the value 1 adds 128 and the saturation 1 adds 64, for
    // 197.
    if (index == 0) index = 1;
    if (index > 63) index = 63;
    if (c.value > 0.5) index += 128;
    if (c.saturation > 0.5) index += 64;
    return index;
}

// Writes current_window into the bank registers of the adapter code in use; codes not listed do
// nothing. In case 3, 64 + 9·(w % 8) repeats w in bits 0–2 and 3–5, so w = 5 gives 109. In cases 4
// and 6, 17·(w % 16) repeats w in both nibbles, so w = 3 gives 0x33.
void select_window() {
    const int w = plotter_state.current_window;
    switch (display_state.adapter_type) {
        case 3:
            port_out(0x3CD, byte(64 + 9 * (w % 8)));
            break;
        case 4:
            port_out(0x3CD, byte(17 * (w % 16)));
            break;
        case 5:
        case 9:
            write_indexed(graphics, 0x0F, 0x05);
            write_indexed(graphics, 9, byte(w * 16));
            break;
        case 6:
            port_out(0x3DF, byte(17 * (w % 16)));
            break;
        case 7: {
            write_indexed(sequencer, 6, 0xEA);
            write_indexed(sequencer, 0xF9, byte(w & 1));
            const int upper = (w >> 2) & 3;
            const std::uint8_t f6 = read_indexed(sequencer, 0xF6);
            write_indexed(sequencer, 0xF6, byte((f6 & 0xF0) | upper << 2 | upper));
            set_misc_bit5((w & 2) != 0);
            break;
        }
        case 17: {
            write_indexed(graphics, 0x0F, 0x20);
            set_misc_bit5((w & 1) != 0);
            port_out(0x3CF, 0);
            const std::uint8_t bank = port_in(0x3D0);
            // A 16-bit port write sends the low byte to 0x3CF and the high byte to 0x3D0. Here
            // that is index 0, then the bank byte with bits 1–3 of w in its low three bits.
            port_out16(0x3CF, static_cast<std::uint16_t>(((bank & 0xF8) | ((w / 2) & 7)) << 8));
            break;
        }
        case 18:
            write_indexed(graphics, 0x0F, 0x20);
            port_out16(0x3CF, static_cast<std::uint16_t>(byte(w * 17) << 8 | 0x0D));
            break;
        case 19:
            port_out(0x3D7, byte(w * 4));
            break;
        case 20: {
            const std::uint8_t b2 = read_indexed(0x1CE, 0xB2);
            // The 16-bit write puts index 0xB2 on 0x1CE and the new value on 0x1CF. Bits 1–4 carry
            // w, and the other bits keep what was read back.
            port_out16(0x1CE,
                       static_cast<std::uint16_t>(byte((b2 & 0xE1) | (w * 2 & 0x1E)) << 8 | 0xB2));
            break;
        }
        case 21: {
            const std::uint8_t s8 = read_indexed(sequencer, 8);
            write_indexed(sequencer, 8, byte((s8 & 0x7F) | (w & 1) << 7));
            set_misc_bit5((w & 2) == 0);
            break;
        }
        case 22:
            write_indexed(graphics, 6, byte(read_indexed(graphics, 6) | 0x04));
            read_indexed(sequencer, 0x0B);
            write_indexed(sequencer, 0x0E, byte(w ^ 2));
            break;
        case 23:
            vesa_window_call(w);
            break;
        default:
            break;
    }
}

// Shrinks a large picture by drawing only the first picture row and column that map to each
// display row and column. With 960 picture rows on 480 display rows, rows 4 and 5 both map to row
// 2. At x = 0 of row 5, row_mark takes row 2 from the line before, so row 5 is skipped.
void plot_pixel(int x, int y, int red, int green, int blue) {
    Plotter_State& p = plotter_state;
    const Display_State& d = display_state;
    if (x == 0) {
        p.last_display_column = -1;
        p.row_mark = p.last_display_row;
    }
    if (d.display_height < d.requested_height) {
        const int row =
            static_cast<int>(y / (static_cast<double>(d.requested_height) / d.display_height));
        if (row <= p.row_mark) return;
        p.last_display_row = row;
        y = row;
    }
    // last_display_column restarts at −1 on each line. With width 1280 on 640, x = 0 draws column
    // 0, x = 1 is skipped, and x = 2 draws column 1.
    if (d.display_width < d.requested_width) {
        const int column =
            static_cast<int>(x / (static_cast<double>(d.requested_width) / d.display_width));
        if (column <= p.last_display_column) return;
        p.last_display_column = column;
        x = column;
    }
    if (x < 0 || y < 0) return;

    if (d.adapter_type == 24) {
        tiga_command(0x3E25, 0, 0);
        // Packs the channels as (red·32 + green)·32 + blue. For example, red 1 with green and blue
        // 0 gives 1024.
        tiga_command(0x3E27, (red * 32 + green) * 32 + blue, 0);
        tiga_command(0x3C10, x, y);
        return;
    }
    if (d.adapter_type == 25) {
        const std::array<std::uint8_t, 3> transfer{byte(green), byte(red), byte(blue)};
        // Sends three bytes in the order green, red, blue. Rows are 512 pixels apart, and each
        // pixel is 32 address units further on.
        tiga_host_to_board(transfer, (static_cast<std::uint32_t>(y) * 512 + x) * 32);
        return;
    }
    const std::uint32_t span = static_cast<std::uint32_t>(d.window_span);
    if (options.palette_option == 'H') {
        // High colour takes two bytes per pixel. At width 640, (10, 100) gives address 128020. A
        // span of 65536 then puts it in window 1 at offset 62484.
        const std::uint32_t address = (static_cast<std::uint32_t>(y) * d.display_width + x) * 2;
        const int w = static_cast<int>(address / span);
        if (w != p.current_window) {
            p.current_window = w;
            if (d.adapter_type == 23) {
                vesa_window_call(w);
            } else {
                port_out(0x3CD, byte(w));
            }
        }
        // Puts the top five bits of red, green and blue in bits 10–14, 5–9 and 0–4, so white gives
        // 0x7FFF.
        const int word = (red & 0xF8) * 128 + (green & 0xF8) * 4 + blue / 8;
        display_write16(static_cast<std::uint16_t>(address % span),
                        static_cast<std::uint16_t>(word));
        return;
    }
    const std::uint8_t index = byte(palette_index(options.palette_option, red, green, blue));
    if (d.adapter_type == 1) {
        // One byte per pixel in rows of 320 bytes, with no window to select.
        display_write8(static_cast<std::uint16_t>(y * 320 + x), index);
    } else if (d.adapter_type == 2) {
        // Four neighbouring pixels share a byte address, one in each plane, and the sequencer's
        // index 2 picks the plane x % 4. Rows are 90 bytes apart.
        write_indexed(sequencer, 2, byte(1 << (x % 4)));
        display_write8(static_cast<std::uint16_t>(y * 90 + x / 4), index);
    } else {
        // The window switch would run with interrupts off on the hardware (not for the VESA
        // call); the emulated machine has no interrupts to hold off.
        const std::uint32_t address = static_cast<std::uint32_t>(y) * d.display_width + x;
        ensure_window(static_cast<int>(address / span));
        display_write8(static_cast<std::uint16_t>(address % span), index);
    }
}

}  // namespace lumiko
