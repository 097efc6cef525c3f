// The frame's start-up values.
#include "render/frame.h"

namespace lumiko {

void reset_frame() { frame = Frame{}; }

}  // namespace lumiko
