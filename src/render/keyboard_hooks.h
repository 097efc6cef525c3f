// The platform keyboard as the render loop polls it for the early-exit key.
// PLACEHOLDER declarations until the platform keyboard header lands; then include that instead.
#pragma once

namespace lumiko {

// True when a key is waiting; never blocks.
bool key_pressed();
// Reads the waiting key (an extended key gives 0, and its second code on the next read).
int read_key();

}  // namespace lumiko
