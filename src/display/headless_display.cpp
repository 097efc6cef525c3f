// The headless display: the picture still goes to the output file, only nothing is shown.
#include "display/display.h"

namespace lumiko {

void open_display(int, int) {}
void close_display() {}
void plot_pixel(int, int, int, int, int) {}

}  // namespace lumiko
