// Built when no window library was found: the emulated screen is never shown.
#include "platform/video_window.h"

namespace lumiko {

void start_video_window() {}

}  // namespace lumiko
