// The display the picture is shown on while it is traced: switched to graphics for the picture
// size, one call per traced pixel with channel values 0..255, and back to text mode at the end.
//
// This machine has no PC display hardware, so the display is headless: it accepts every call
// and shows nothing. A display that really shows the picture will take the same three calls.
#pragma once

namespace lumiko {

void open_display(int width, int height);
void close_display();
void plot_pixel(int x, int y, int red, int green, int blue);

}  // namespace lumiko
