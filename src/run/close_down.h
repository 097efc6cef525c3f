// Closing what a run holds open (the display, the output file) before a fatal path or the
// early-exit key ends it. The driver installs the closing step; the layers below call
// close_everything without knowing what it closes.
#pragma once

namespace lumiko {

using Close_Down_Hook = void (*)();

// The step close_everything runs; nullptr for none (the start-up value).
void set_close_down_hook(Close_Down_Hook hook);

// Runs the installed step, if any. It prints nothing and ends nothing: the caller unwinds
// afterwards. The step closes each part once, so a second call does nothing.
void close_everything();

}  // namespace lumiko
