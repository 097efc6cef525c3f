// Starting a render worker and tracing one line with it.
#include "render/render_worker.h"

#include "render/frame.h"
#include "render/render_loop.h"

namespace lumiko {

void start_render_worker(Render_Worker& worker, int index, const Random_Generator& draw) {
    worker.trace = Trace_State{};
    worker.trace.worker_index = index;
    worker.trace.random_draw = draw;
    worker.trace.primary_ray = &worker.primary_ray;
    worker.primary_ray.quadric_terms_valid = 0;
    worker.primary_ray.containing_index = -1;
    worker.primary_ray.initial = frame.viewpoint.location;
    // Binds the worker's queue pool to this thread until the function returns, so
    // create_prioq_pool fills the worker's own pool.
    Prioq_Pool_Binding queues(worker.queues);
    create_prioq_pool();
}

void trace_line(Render_Worker& worker, int y, std::span<Colour> line) {
    // For this call, trace() and prioq_pool() inside trace_pixel reach this worker's records, so
    // its counters and random draw stay its own.
    Render_Worker_Binding binding(worker);
    const int width = frame.screen_width;
    const int height = frame.screen_height;
    // Stops at whichever ends first, the screen width or the span, so a short span is never
    // written past its end.
    for (int x = 0; x < width && static_cast<std::size_t>(x) < line.size(); ++x) {
        ++worker.trace.statistics.pixels;
        trace_pixel(width, height, y, x, worker.primary_ray, line[x]);
    }
}

}  // namespace lumiko
