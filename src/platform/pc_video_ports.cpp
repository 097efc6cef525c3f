// The emulated machine's I/O ports: the VGA's sequencer, graphics controller, CRT controller and
// miscellaneous output, and the registers by which each super-VGA chip selects the bank of
// display memory under the window (and by which detection tells the chips apart).
#include <cstdint>

#include "platform/pc_video.h"
#include "platform/pc_video_machine.h"

namespace lumiko {

namespace video_machine_detail {

namespace {

constexpr std::uint8_t absent = 0xFF;  // what a register the adapter lacks reads as

// Compares against the configured adapter code. The three helpers below group the codes whose
// cards share a register scheme: 5 and 9 answer like Paradise, 17 and 18 like Ahead, and 3 and 4
// like Tseng.
bool adapter_is(const Machine& m, int a) { return m.config.adapter == a; }
bool paradise_family(const Machine& m) { return adapter_is(m, 5) || adapter_is(m, 9); }
bool ahead(const Machine& m) { return adapter_is(m, 17) || adapter_is(m, 18); }
bool tseng(const Machine& m) { return adapter_is(m, 3) || adapter_is(m, 4); }

// Cirrus and Video 7 both answer with the start address's high byte turned by 0xEA.
std::uint8_t chip_id(const Machine& m) { return static_cast<std::uint8_t>(m.crtc[0x0C] ^ 0xEA); }
// The shift works on an int, so bits pushed past bit 7 are dropped only by the cast. For example,
// 0x12 becomes 0x121 and is returned as 0x21.
std::uint8_t swapped_nibbles(std::uint8_t v) {
    return static_cast<std::uint8_t>((v << 4) | (v >> 4));
}

// Indices 0 to 4 are the standard sequencer registers on every adapter. A higher index reads only
// where the adapter's case below has it, and 0xFF otherwise. A read can change state: on adapter
// 22 it switches the bank mode.
std::uint8_t read_sequencer(Machine& m) {
    const std::uint8_t i = m.sequencer_index;
    if (i <= 4) return m.sequencer[i];
    switch (m.config.adapter) {
        case 7:
            // Index 6 reports 1 while the Video 7 extensions are unlocked, so detection can check
            // that its unlock write took.
            if (i == 6) return m.video7_extensions ? 1 : 0;
            if (i >= 0x80) return m.sequencer[i];
            break;
        case 8:
            if (i == 6) return m.cirrus_extensions ? 1 : 0;
            break;
        case 21:
            if (i == 8) return m.sequencer[i];
            break;
        case 22:
            if (i == 0x0B) {  // reading the version switches the chip to its new mode
                m.trident_new_mode = true;
                return 3;
            }
            if (i == 0x0E) return m.sequencer[i];
            break;
        default:
            break;
    }
    return absent;
}

// Writes to indices above 4 that the configured adapter lacks are dropped. For adapter 7,
// registers 0x80 and up are stored only while the extensions are unlocked.
void write_sequencer(Machine& m, std::uint8_t v) {
    const std::uint8_t i = m.sequencer_index;
    if (i <= 4) {
        m.sequencer[i] = v;
        return;
    }
    switch (m.config.adapter) {
        case 7:
            if (i == 6) {
                // Only 0xEA unlocks and only 0xAE locks; any other value leaves the lock as it
                // was.
                if (v == 0xEA) m.video7_extensions = true;
                if (v == 0xAE) m.video7_extensions = false;
            } else if (i >= 0x80 && m.video7_extensions) {
                m.sequencer[i] = v;
            }
            break;
        case 8:
            // The enable key is the chip's identification with its nibbles swapped; any other
            // value locks the extensions.
            if (i == 6) m.cirrus_extensions = v == swapped_nibbles(chip_id(m));
            break;
        case 21:
            if (i == 8) m.sequencer[i] = v;
            break;
        case 22:
            // A write to 0x0B returns the chip to its old mode, and a read of 0x0B switches it to
            // the new mode. The order of these accesses therefore decides how later writes to 0x0E
            // are taken.
            if (i == 0x0B) m.trident_new_mode = false;
            if (i == 0x0E) {
                // In the old mode the value is only stored and the bank is left alone. In the new
                // mode a write of 0x06 gives bank (0x06 ^ 2) & 0x0F = 4, a base of 0x40000.
                m.sequencer[i] = v;
                // In the new mode the page bit 1 is written inverted.
                if (m.trident_new_mode) m.trident_bank = static_cast<std::uint8_t>((v ^ 2) & 0x0F);
            }
            break;
        default:
            break;
    }
}

// Indices 0 to 8 are standard. Above them, only the Paradise and Ahead registers exist, and
// everything else reads 0xFF.
std::uint8_t read_graphics(const Machine& m) {
    const std::uint8_t i = m.graphics_index;
    if (i <= 8) return m.graphics[i];
    if (paradise_family(m) && (i == 9 || i == 0x0F)) return m.graphics[i];
    if (ahead(m) && i == 0x0F) return m.graphics[i];
    return absent;
}

void write_graphics(Machine& m, std::uint8_t v) {
    const std::uint8_t i = m.graphics_index;
    if (i <= 8) {
        m.graphics[i] = v;
    } else if (paradise_family(m)) {
        // The lock register 0x0F is stored unconditionally. Its low three bits equal to 5 (say
        // 0x05) unlock the bank register 9, while 0x00 locks it again.
        if (i == 0x0F) m.graphics[i] = v;
        // The bank register takes writes only while unlocked.
        if (i == 9 && (m.graphics[0x0F] & 7) == 5) m.graphics[i] = v;
    } else if (ahead(m) && i == 0x0F) {
        // The enable register reads back its version in bit 0 (1 on the B chip).
        m.graphics[i] = static_cast<std::uint8_t>(v == 0x20 && adapter_is(m, 18) ? 0x21 : v);
    }
}

// Index 0x1F on adapters 7 and 8 is derived from the current register 0x0C rather than stored. It
// therefore changes whenever the start address high byte is rewritten.
std::uint8_t read_crtc(const Machine& m) {
    const std::uint8_t i = m.crtc_index;
    if (i <= 0x18) return m.crtc[i];
    if ((adapter_is(m, 7) || adapter_is(m, 8)) && i == 0x1F) return chip_id(m);
    if (adapter_is(m, 4)) {
        if (i == 0x33) return m.crtc[i];
        // Memory configuration: bits 1 and 3 together mean 512 KB or more.
        if (i == 0x37) return m.config.memory_kb >= 512 ? 0x0B : 0x03;
    }
    return absent;
}

void write_crtc(Machine& m, std::uint8_t v) {
    const std::uint8_t i = m.crtc_index;
    if (i <= 0x18) {
        // Bit 7 of register 0x11 protects registers 0 to 7, all but the line-compare bit 4 of
        // register 7.
        if (i <= 7 && (m.crtc[0x11] & 0x80) != 0) {
            // Only bit 4 is taken from the new value. With register 7 at 0x1F, writing 0x00 leaves
            // 0x0F.
            if (i == 7) m.crtc[7] = static_cast<std::uint8_t>((m.crtc[7] & ~0x10) | (v & 0x10));
            return;
        }
        m.crtc[i] = v;
    } else if (adapter_is(m, 4) && i == 0x33) {
        m.crtc[i] = v;
    }
}

}  // namespace

// The bank number sits in a different register per chip and is scaled to bytes. Paradise counts in
// 4 KB units, so 0x10 gives 0x10000. Chips & Technologies counts in 16 KB units. The others count
// in 64 KB banks. For VESA, window 3 at 64 KB granularity gives 0x30000. Adapters without banking
// use base 0.
std::uint32_t bank_base(const Machine& m) {
    constexpr std::uint32_t k64 = 65536;
    const std::uint32_t misc_bit5 = (m.misc_output >> 5) & 1;
    switch (m.config.adapter) {
        case 3:
            return (m.segment_select & 7u) * k64;
        case 4:
            return (m.segment_select & 15u) * k64;
        case 5:
        case 9:
            return m.graphics[9] * 4096u;
        case 6:
            return (m.oak_bank & 15u) * k64;
        case 7:
            // Bit 0 of the bank comes from sequencer 0xF9, bit 1 from bit 5 of miscellaneous
            // output, and bits 2 and 3 from sequencer 0xF6. With 0xF9 = 1, the default
            // miscellaneous 0x67 and 0xF6 = 2, the bank is 1 | 2 | 8 = 11, a base of 0xB0000.
            return ((m.sequencer[0xF9] & 1u) | misc_bit5 << 1 | (m.sequencer[0xF6] & 3u) << 2) *
                   k64;
        case 17:
            return (((m.ahead_bank & 7u) << 1) | misc_bit5) * k64;
        case 18:
            return (m.ahead_bank & 15u) * k64;
        case 19:
            return m.ct_extended[0x10] * 16384u;
        case 20:
            return ((m.ati_extended[0xB2] >> 1) & 15u) * k64;
        case 21:
            // Bank bit 1 is set when miscellaneous output bit 5 is clear. The default 0x67 has
            // that bit set, so bit 1 starts at 0.
            return (((m.sequencer[8] >> 7) & 1u) | (misc_bit5 != 0 ? 0u : 2u)) * k64;
        case 22:
            return m.trident_bank * k64;
        case 23:
            return m.vesa_window * static_cast<std::uint32_t>(m.config.vesa_granularity_kb) * 1024u;
        default:
            return 0;
    }
}

}  // namespace video_machine_detail

using namespace video_machine_detail;

// Index ports read back the last index written. Ports belonging to a chip the configured adapter
// is not read 0xFF.
std::uint8_t port_in(std::uint16_t port) {
    Machine& m = machine();
    switch (port) {
        case 0x3C4:
            return m.sequencer_index;
        case 0x3C5:
            return read_sequencer(m);
        case 0x3CE:
            return m.graphics_index;
        case 0x3CF:
            return read_graphics(m);
        case 0x3D4:
            return m.crtc_index;
        case 0x3D5:
            return read_crtc(m);
        case 0x3CC:
            return m.misc_output;
        case 0x3CD:
            return tseng(m) ? m.segment_select : absent;
        case 0x3DE:
            // The Oak index reads back with bits 5 and 6 set over its low five bits, so index 0x2D
            // reads as 0x6D.
            return adapter_is(m, 6) ? static_cast<std::uint8_t>(0x60 | (m.oak_index & 0x1F))
                                    : absent;
        case 0x3DF:
            // Reads give the indexed configuration register: 0x0D bit 7 is 512 KB.
            if (!adapter_is(m, 6)) return absent;
            if (m.oak_index == 0x0D) return m.config.memory_kb >= 512 ? 0x80 : 0x00;
            return 0;
        case 0x3D0:
            return ahead(m) ? m.ahead_bank : absent;
        case 0x3D6:
            return adapter_is(m, 19) ? m.ct_index : absent;
        case 0x3D7:
            // The extended data register answers only while bit 7 of setup port 0x103 is set.
            // Otherwise it reads 0xFF like an absent port.
            return adapter_is(m, 19) && (m.ct_setup & 0x80) != 0 ? m.ct_extended[m.ct_index]
                                                                 : absent;
        case 0x1CE:
            return adapter_is(m, 20) ? m.ati_index : absent;
        case 0x1CF:
            if (!adapter_is(m, 20)) return absent;
            // Index 0xBB is computed from the configured memory. Every other index reads back
            // whatever was last written to it.
            if (m.ati_index == 0xBB) return m.config.memory_kb >= 512 ? 0x20 : 0x00;
            return m.ati_extended[m.ati_index];
        default:
            return absent;
    }
}

// Writes to ports of chips that the configured adapter is not are dropped silently.
void port_out(std::uint16_t port, std::uint8_t value) {
    Machine& m = machine();
    switch (port) {
        case 0x3C4:
            m.sequencer_index = value;
            break;
        case 0x3C5:
            write_sequencer(m, value);
            break;
        case 0x3CE:
            m.graphics_index = value;
            break;
        case 0x3CF:
            write_graphics(m, value);
            break;
        case 0x3D4:
            m.crtc_index = value;
            break;
        case 0x3D5:
            write_crtc(m, value);
            break;
        case 0x3C2:
            m.misc_output = value;
            break;
        case 0x3CD:
            if (tseng(m)) m.segment_select = value;
            break;
        case 0x3DE:
            if (adapter_is(m, 6)) m.oak_index = value;
            break;
        case 0x3DF:
            if (adapter_is(m, 6)) m.oak_bank = value;
            break;
        case 0x3D0:
            if (ahead(m)) m.ahead_bank = value;
            break;
        case 0x103:
            if (adapter_is(m, 19)) m.ct_setup = value;
            break;
        case 0x3D6:
            if (adapter_is(m, 19)) m.ct_index = value;
            break;
        case 0x3D7:
            if (adapter_is(m, 19) && (m.ct_setup & 0x80) != 0) m.ct_extended[m.ct_index] = value;
            break;
        case 0x1CE:
            if (adapter_is(m, 20)) m.ati_index = value;
            break;
        case 0x1CF:
            if (adapter_is(m, 20)) m.ati_extended[m.ati_index] = value;
            break;
        default:
            break;  // no device answers (the Tseng key ports 0x3BF and 0x3D8 among them)
    }
    // This runs after every write, including dropped ones. That way any change to mode or bank
    // registers reaches the screen state without each case having to signal it.
    screen_touched(m);
}

// The low byte goes first, so an index port receives its index before the data port gets the
// value. For example, port_out16(0x3C4, 0xEA06) selects sequencer index 6 and then writes 0xEA,
// which unlocks the Video 7 extensions on adapter 7.
void port_out16(std::uint16_t port, std::uint16_t value) {
    port_out(port, static_cast<std::uint8_t>(value & 0xFF));
    port_out(static_cast<std::uint16_t>(port + 1), static_cast<std::uint8_t>(value >> 8));
}

}  // namespace lumiko
