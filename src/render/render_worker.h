// A worker's own records for tracing lines on a thread of its own: its trace state (counters,
// random draw, primary-ray number), its queue pool and the ray record its primary rays go
// through. The frame, the noise tables and the values shapes prepared for the view point are
// shared and only read while tracing.
//
// The workers reach their records through thread-local handles (trace(), prioq_pool()), so the
// intersection and shading code keeps its signatures; trace_line binds them for its duration.
#pragma once

#include <span>

#include "geometry/prioq.h"
#include "geometry/ray.h"
#include "run/trace_state.h"

namespace lumiko {

struct Render_Worker {
    Trace_State trace;
    Prioq_Pool queues;
    Ray primary_ray;
};

// Makes `worker` ready to trace as worker number `index`: its counters zero, its queues free,
// its primary ray starting at the view point, its random draw continuing from `draw`.
void start_render_worker(Render_Worker& worker, int index, const Random_Generator& draw);

// Binds a worker's trace state and queue pool to the calling thread for one scope.
class Render_Worker_Binding {
  public:
    explicit Render_Worker_Binding(Render_Worker& worker)
        : trace_(worker.trace), queues_(worker.queues) {}

  private:
    Trace_State_Binding trace_;
    Prioq_Pool_Binding queues_;
};

// Traces picture line y into line[0 ... width − 1] with `worker`'s records: no antialiasing, no
// display, no file. Counts the line's pixels in the worker's statistics.
void trace_line(Render_Worker& worker, int y, std::span<Colour> line);

}  // namespace lumiko
