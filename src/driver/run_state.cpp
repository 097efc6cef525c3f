// Storage of the run-wide records.
#include "driver/driver_state.h"
#include "driver/statistics.h"
#include "render/frame.h"

namespace lumiko {

Statistics statistics;
Frame frame;
Driver_State driver;

}  // namespace lumiko
