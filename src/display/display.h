// The display the picture is shown on while it is traced: the adapter, chosen by its letter or
// found by probing the video hardware, a graphics mode that fits the picture, and back to text
// mode at the end. Palettes and plotting are in plotter.h.
#pragma once

#include <array>
#include <cstdint>

#include "display/plotter.h"

namespace lumiko {

struct Display_State {
    std::int16_t adapter_type = 1;
    std::int16_t adapter_has_512k = 0;
    int requested_width = 0;
    int requested_height = 0;
    int display_width = 640;
    int display_height = 480;
    std::uint16_t vesa_mode = 0;
    std::uint8_t window_step = 0;
    std::int32_t window_span = 65536;
    std::uint8_t display_bits = 8;
    // The VESA information block, filled by the check or by detection.
    std::array<std::uint8_t, 512> vesa_information{};
};

extern Display_State display_state;

// Back to the start-up values (the plotter's too).
void reset_display_state();

// Chooses the adapter and the mode for a picture of width × height and switches to graphics.
// The failures print their message on standard output and throw Exit_Request{1}; so does a
// LUMIKO_VIDEO that names no adapter (on standard error).
void open_display(int width, int height);

// Back to text mode.
void close_display();

// Probes the video hardware in a fixed order; gives the adapter code and sets adapter_has_512k.
int detect_adapter();

// The name detection prints for an adapter code; empty for codes without one.
const char* adapter_name(int code);

}  // namespace lumiko
