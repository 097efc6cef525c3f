// The state that changes while rays are traced, one record per worker: the statistics counters,
// which ray record is the primary ray, the recursion depth, whether a shadow test runs, and the
// random draw. Code that traces reaches the calling thread's record through a thread-local
// handle, trace(), so the intersection and shading signatures stay as they are; a worker thread
// binds its own record with Trace_State_Binding before it traces.
#pragma once

#include <cstdint>

#include "run/random_generator.h"
#include "run/statistics.h"

namespace lumiko {

struct Trace_State {
    Statistics statistics;
    // The ray record that rays leaving the view point are traced through; shapes recognise it
    // by address and use the values they prepared for the view point.
    const void* primary_ray = nullptr;
    // Counts the primary rays traced by this worker; a shape's per-ray store compares it with
    // the number it was filled for, so it is emptied for every new primary ray.
    std::uint64_t primary_ray_number = 0;
    std::int16_t trace_level = 0;     // recursion depth of the ray being traced
    std::int16_t in_shadow_test = 0;  // 1 while shadow rays are intersected
    // While a shadow ray is intersected: its ray record and the light it goes to, so that the
    // searches it passes through (the frame's, a composite's) find its candidates around the
    // light.
    const void* shadow_ray = nullptr;
    const void* shadow_light = nullptr;
    // And, when the lighting code has it, the ray's direction before it was made unit length
    // (a Vector): the same direction, known sooner.
    const void* shadow_towards = nullptr;
    // While a reflected or refracted ray is traced: the object whose surface it leaves, so that
    // the searches find its candidates around that object. Only a hint: a search uses it only
    // when the ray starts inside the region the object's table was made for.
    const void* leaving_object = nullptr;
    // While a pixel's own primary ray is traced: the search whose candidates for it were found
    // with the rest of its line's (Object_Search::fan_candidates) and the ray's mask of them.
    const void* fan_search = nullptr;
    const std::uint64_t* fan_mask = nullptr;
    // One worker continues the start-up sequence that drew the noise tables.
    Random_Generator random_draw;
    // 0 ... worker count − 1: the slot of this worker in shapes' per-worker stores.
    int worker_index = 0;
};

// The record of the thread that starts the run (and of every thread that binds none).
extern Trace_State main_trace_state;
extern thread_local constinit Trace_State* current_trace_state;

inline Trace_State& trace() { return *current_trace_state; }

// The main record back to its start-up values, bound to the calling thread.
void reset_trace_state();

// Binds a record to the calling thread for one scope and puts back the one bound before.
class Trace_State_Binding {
  public:
    explicit Trace_State_Binding(Trace_State& state) : previous_(current_trace_state) {
        current_trace_state = &state;
    }
    ~Trace_State_Binding() { current_trace_state = previous_; }
    Trace_State_Binding(const Trace_State_Binding&) = delete;
    Trace_State_Binding& operator=(const Trace_State_Binding&) = delete;

  private:
    Trace_State* previous_;
};

}  // namespace lumiko
