// The system clock as the renderer needs it: calendar time in whole seconds.
#pragma once

#include <cstdint>

namespace lumiko {

std::int64_t clock_seconds();

}  // namespace lumiko
