// What the emulated screen shows, read out as a picture and saved as a PPM file, and the reader
// of LUMIKO_VIDEO, which chooses the emulated adapter.
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "platform/pc_video.h"
#include "platform/pc_video_machine.h"

namespace lumiko {

using namespace video_machine_detail;

namespace {

// A 6-bit DAC value, or a 5-bit high-colour field, spread over 0..255.
std::uint8_t from_6_bits(int v) { return static_cast<std::uint8_t>(v * 4 + v / 16); }
// Full scale lands on 255 in both widenings: from_5_bits(31) is 248 + 7 = 255, and from_6_bits(63)
// is 252 + 3 = 255, while 0 stays 0.
std::uint8_t from_5_bits(int v) { return static_cast<std::uint8_t>(v * 8 + v / 4); }

// Pictures larger than any mode the machine has are not shown (a corrupted CRT set-up).
constexpr int largest_side = 2048;

// Looks the index up in the DAC and widens each 6-bit component, writing red, green and blue into
// the three bytes at `out`.
void put_palette_pixel(const Machine& m, std::uint8_t index, std::uint8_t* out) {
    const Dac_Register& d = m.dac[index];
    out[0] = from_6_bits(d.red);
    out[1] = from_6_bits(d.green);
    out[2] = from_6_bits(d.blue);
}

// The word is read as 5-5-5, with red in bits 10 to 14, green in bits 5 to 9 and blue in bits 0 to
// 4, and bit 15 is ignored; 0x7C00 gives 255, 0, 0.
void put_high_colour_pixel(std::uint16_t word, std::uint8_t* out) {
    out[0] = from_5_bits(word >> 10 & 31);
    out[1] = from_5_bits(word >> 5 & 31);
    out[2] = from_5_bits(word & 31);
}

// An out-of-range size gives a picture of width 0. Callers treat that as nothing to show, and the
// read loops then run zero times.
Screen_Picture blank(int width, int height) {
    Screen_Picture p;
    if (width <= 0 || height <= 0 || width > largest_side || height > largest_side) return p;
    p.width = width;
    p.height = height;
    // The size is computed in size_t. At the 2048 limit this is 12,582,912 bytes.
    p.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    return p;
}

// The VGA's own 256-colour mode: its size and line length come from the CRT controller, so the
// 360 × 480 planar set-up shows as what it is.
Screen_Picture read_vga_256(const Machine& m) {
    // The CRTC value plus one, times 4 pixels: 0x59 gives 90 × 4 = 360.
    const int width = (m.crtc[0x01] + 1) * 4;
    // Register 0x12 gives bits 0 to 7, bit 1 of register 0x07 becomes bit 8, and bit 6 becomes bit
    // 9. With 0x12 = 0xDF and only bit 1 set in 0x07, this is 0x1DF = 479, so 480 lines.
    const int last_line = m.crtc[0x12] | (m.crtc[0x07] & 0x02) << 7 | (m.crtc[0x07] & 0x40) << 3;
    // Each row repeats lines: the low five bits of 0x09 plus one, doubled when bit 7 is set. A
    // value of 0x41 gives 2, so 400 scan lines show as 200 rows.
    const int lines_per_row = ((m.crtc[0x09] & 0x1F) + 1) * ((m.crtc[0x09] & 0x80) != 0 ? 2 : 1);
    Screen_Picture p = blank(width, (last_line + 1) / lines_per_row);
    const std::size_t size = m.memory.size();
    // Sequencer bit 3 selects chained addressing. There a line is 0x13 × 8 bytes, so 40 gives 320.
    // Otherwise each plane holds 0x13 × 2 bytes per line, and memory stores a byte address's four
    // planes side by side, so pixel x sits at plane x % 4.
    const bool chained = (m.sequencer[4] & 0x08) != 0;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const std::size_t address =
                chained ? static_cast<std::size_t>(y) * m.crtc[0x13] * 8 + x
                        : (static_cast<std::size_t>(y) * m.crtc[0x13] * 2 + x / 4) * 4 + x % 4;
            // The modulo wraps any address the CRTC values produce back into video memory.
            put_palette_pixel(m, m.memory[address % size],
                              &p.rgb[(static_cast<std::size_t>(y) * p.width + x) * 3]);
        }
    }
    return p;
}

// Pixels are read in row-major order from the start of memory at the machine's own width and
// height. Each is one palette byte, or two bytes in high colour.
Screen_Picture read_linear(const Machine& m) {
    Screen_Picture p = blank(m.width, m.height);
    const std::size_t size = m.memory.size();
    const std::size_t pixels = static_cast<std::size_t>(p.width) * p.height;
    for (std::size_t i = 0; i < pixels; ++i) {
        if (m.kind == Screen_Kind::high_colour) {
            // Low byte first.
            const std::uint16_t word = static_cast<std::uint16_t>(
                m.memory[(i * 2) % size] | m.memory[(i * 2 + 1) % size] << 8);
            put_high_colour_pixel(word, &p.rgb[i * 3]);
        } else {
            put_palette_pixel(m, m.memory[i % size], &p.rgb[i * 3]);
        }
    }
    return p;
}

// The TIGA board shows 512 × 480 of its 512 × 512 pixels: 16-bit words in configuration 2,
// green, red, blue bytes of 32-bit pixels in configuration 4.
Screen_Picture read_tiga(const Machine& m) {
    Screen_Picture p = blank(512, 480);
    for (std::size_t i = 0; i < 512u * 480u; ++i) {
        std::uint8_t* out = &p.rgb[i * 3];
        // Any other configuration leaves the picture black, as blank filled it.
        if (m.tiga_config == 2) {
            put_high_colour_pixel(
                static_cast<std::uint16_t>(m.board[i * 2] | m.board[i * 2 + 1] << 8), out);
        } else if (m.tiga_config == 4) {
            // Byte 0 of each 32-bit pixel is green, byte 1 red and byte 2 blue; byte 3 is not
            // read.
            out[0] = m.board[i * 4 + 1];
            out[1] = m.board[i * 4];
            out[2] = m.board[i * 4 + 2];
        }
    }
    return p;
}

int adapter_of_letter(char letter) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'I') return c - '0';  // 'A' is 17, as the display letters count
    return 0;
}

// Besides the range 0..limit, every character must be a hex digit. This rejects the signs, spaces
// and "0x" prefix that strtol would otherwise accept, so "+5" and "0x10" fail. At most 8
// characters are read.
bool parse_number(const std::string& text, int base, long limit, long& value) {
    if (text.empty() || text.size() > 8) return false;
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, base);
    if (*end != 0 || value < 0 || value > limit) return false;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

// An active TIGA board takes precedence over the VGA mode. Text mode gives an empty picture.
Screen_Picture read_screen() {
    const Machine& m = machine();
    if (m.tiga_video_on) return read_tiga(m);
    switch (m.kind) {
        case Screen_Kind::vga_256:
            return read_vga_256(m);
        case Screen_Kind::linear_256:
        case Screen_Kind::high_colour:
            return read_linear(m);
        case Screen_Kind::text:
            break;
    }
    return {};
}

// Writes a binary P6 header followed by the raw RGB bytes, and refuses an empty picture.
bool write_ppm(const std::string& path, const Screen_Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) return false;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fprintf(f, "P6\n%d %d\n255\n", picture.width, picture.height) > 0;
    ok = ok && std::fwrite(picture.rgb.data(), 1, picture.rgb.size(), f) == picture.rgb.size();
    // fclose comes first, so the file is closed even after a failed write, and a failed close also
    // counts as failure.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

// The accepted forms are a letter, an optional ":kilobytes" from 64 to 16384, and, for VESA only,
// a further ":modes" list of hex numbers separated by commas. `config` is left unchanged on every
// failure. The VESA adapter keeps the memory default of Video_Machine_Config.
bool parse_video_setting(const std::string& text, Video_Machine_Config& config) {
    Video_Machine_Config result;
    if (text.empty()) return false;
    result.adapter = adapter_of_letter(text[0]);
    if (result.adapter == 0) return false;
    if (result.adapter == adapter_standard_vga || result.adapter == 2 || result.adapter == 8) {
        result.memory_kb = 256;
    } else if (result.adapter != adapter_vesa) {
        result.memory_kb = 1024;
    }
    std::string rest = text.substr(1);
    if (rest.empty()) {
        config = result;
        return true;
    }
    if (rest[0] != ':') return false;
    rest.erase(0, 1);
    const std::size_t colon = rest.find(':');
    long kb = 0;
    if (!parse_number(rest.substr(0, colon), 10, 16384, kb) || kb < 64) return false;
    result.memory_kb = static_cast<int>(kb);
    if (colon != std::string::npos) {
        if (result.adapter != adapter_vesa) return false;
        // Clearing the list means only the listed modes are offered.
        result.vesa_modes.clear();
        // The appended comma lets the loop parse the last item like the others. An empty item, as
        // in "101,,103" or a trailing comma, fails parse_number.
        std::string list = rest.substr(colon + 1) + ",";
        std::size_t start = 0;
        for (std::size_t comma; (comma = list.find(',', start)) != std::string::npos;
             start = comma + 1) {
            long mode = 0;
            if (!parse_number(list.substr(start, comma - start), 16, 0xFFFE, mode)) return false;
            // The check runs before the push, so 64 modes are accepted and a 65th fails.
            if (result.vesa_modes.size() == 64) return false;
            result.vesa_modes.push_back(static_cast<std::uint16_t>(mode));
        }
    }
    config = result;
    return true;
}

// An unset variable means the defaults and success. A set but empty one fails in
// parse_video_setting.
bool video_config_from_environment(Video_Machine_Config& config) {
    const char* text = std::getenv("LUMIKO_VIDEO");
    if (text == nullptr) {
        config = Video_Machine_Config{};
        return true;
    }
    return parse_video_setting(text, config);
}

}  // namespace lumiko
