// The frame, its start-up values and its preparation for tracing.
#include "render/frame.h"

#include "geometry/object.h"

namespace lumiko {

Frame frame;

void reset_frame() { frame = Frame{}; }

void prepare_frame_for_trace(Frame& scene, int worker_count) {
    const Trace_Preparation preparation{scene.viewpoint.location, worker_count};
    for (Object* o = scene.objects; o != nullptr; o = o->next_object) {
        o->prepare_for_trace(preparation);
    }
    for (Object* o = scene.light_sources; o != nullptr; o = o->next_light_source) {
        o->prepare_for_trace(preparation);
    }
}

}  // namespace lumiko
