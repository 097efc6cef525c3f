// Calendar time in whole seconds.
#include "platform/clock.h"

#include <ctime>

namespace lumiko {

std::int64_t clock_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

}  // namespace lumiko
