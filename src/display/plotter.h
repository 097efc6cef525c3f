// The palettes of the 256-colour modes and the plotting of traced pixels: scaled down to the
// display, turned into a palette index, a high-colour word or a TIGA pixel, and written through
// the display-memory window of the adapter in use.
#pragma once

#include <cstdint>

namespace lumiko {

struct Plotter_State {
    int last_display_row = -1;
    int row_mark = -1;
    int last_display_column = -1;
    // The display-memory window now selected; -1 until the first banked write. Wider than a
    // byte, so that every window of a large mode with a fine granularity can be reached.
    int current_window = -1;
};

extern Plotter_State plotter_state;

// Loads the palette that the palette letter asks for into the DAC.
void load_palette();

// Shows the traced pixel (x, y) of the picture, with channels 0 .. 2^display_bits − 1. Lines
// must be plotted from x = 0, left to right, in picture order.
void plot_pixel(int x, int y, int red, int green, int blue);

void set_dac_register(int register_number, int red, int green, int blue);

struct Dac_Colour {
    int red, green, blue;  // 0..63
};
Dac_Colour hsv_to_rgb(double hue, double saturation, double value);

struct Hsv {
    double hue;  // degrees
    double saturation, value;
};
Hsv rgb_to_hsv(int red, int green, int blue);

// The palette index of a colour with the palette letter given ('G', '3' or any other).
int palette_index(char palette, int red, int green, int blue);

// Selects window current_window on the adapter in use.
void select_window();

}  // namespace lumiko
