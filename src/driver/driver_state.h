// The driver's own run-wide fields: the open output file, the display, the trace time.
#pragma once

#include <cstdint>

namespace lumiko {

class File_Handle;

struct Driver_State {
    // The open output file; its storage belongs to the output-file code and lives for the run.
    File_Handle* output_handle = nullptr;
    std::int16_t display_active = 0;  // 1 once the display is in graphics mode
    std::int16_t stop_requested = 0;  // set by the render loop when the early-exit key is seen
    std::int64_t start_time = 0;      // whole seconds, just before rendering
    std::int64_t end_time = 0;        // whole seconds, just after rendering
    double trace_seconds = 0.0;       // end_time - start_time, for the statistics report
};

extern Driver_State driver;

// Back to the start-up values, with close_everything closing the display and the output file.
void reset_driver_state();

}  // namespace lumiko
