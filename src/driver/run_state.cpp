// Storage of the run-wide records.
#include "driver/driver_state.h"

namespace lumiko {

Driver_State driver;

}  // namespace lumiko
