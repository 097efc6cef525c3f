// Storage of the run-wide records.
#include "run/options.h"
#include "run/trace_state.h"

namespace lumiko {

Options options;
Trace_State main_trace_state;
thread_local constinit Trace_State* current_trace_state = &main_trace_state;

void reset_trace_state() {
    main_trace_state = Trace_State{};
    current_trace_state = &main_trace_state;
}

}  // namespace lumiko
