// Storage of the render state that shapes read.
#include "geometry/trace_state.h"

namespace lumiko {

Trace_State trace_state;

void reset_trace_state() { trace_state = Trace_State{}; }

}  // namespace lumiko
