// The live window that shows the emulated screen while the picture is traced. Built into the
// lumiko executable only (the tests and the core library never open a window).
#pragma once

namespace lumiko {

// Lets the emulated screen open a window when it enters a graphics mode, if a window system is
// there (DISPLAY or WAYLAND_DISPLAY set and the video system starting); otherwise the screen
// stays silent. The window closes when the screen goes back to text mode.
void start_video_window();

}  // namespace lumiko
