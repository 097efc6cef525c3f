// Storage of the run-wide records.
#include "driver/statistics.h"
#include "render/frame.h"

namespace lumiko {

Statistics statistics;
Frame frame;

}  // namespace lumiko
