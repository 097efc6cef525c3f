// The lumiko executable: lets the display show itself in a window where there is a window
// system, hands the command line to the driver and returns its exit status.
#include "driver/driver.h"
#include "platform/video_window.h"

int main(int argc, char** argv) {
    lumiko::start_video_window();
    return lumiko::run(argc, argv);
}
