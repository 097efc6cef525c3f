// The frame, its start-up values and its preparation for tracing.
#include "render/frame.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "geometry/object.h"
#include "geometry/object_search.h"
#include "geometry/prioq.h"

namespace lumiko {

// The single scene the parser fills and the render code reads.
Frame frame;

// Every field returns to its member initialiser in Frame.
void reset_frame() { frame = Frame{}; }

// Returns at the first object that can end the run. Otherwise the search's own queue plus the
// deepest nesting must fit the pool: a depth of 3 with a pool of 3 gives 4 > 3, so the search is
// exhaustive.
bool frame_needs_exhaustive_search(const Frame& scene) {
    int deepest = 0;
    for (const Object* o = scene.objects; o != nullptr; o = o->next_object) {
        if (o->can_end_run()) return true;
        deepest = std::max(deepest, o->queue_depth());
    }
    // A search holds one queue of its own while it tests an object.
    return 1 + deepest > prioq_pool_size;
}

void prepare_frame_for_trace(Frame& scene, int worker_count, bool bounding_hierarchy) {
    const Trace_Preparation preparation{scene.viewpoint.location, worker_count, bounding_hierarchy,
                                        scene.light_sources};
    for (Object* o = scene.objects; o != nullptr; o = o->next_object) {
        o->prepare_for_trace(preparation);
    }
    for (Object* o = scene.light_sources; o != nullptr; o = o->next_light_source) {
        o->prepare_for_trace(preparation);
    }
    // The shared atomic counter gives each preparation a new number even across threads.
    // Pre-incrementing starts it at 1, so it never equals the 0 of an unprepared frame.
    static std::atomic<std::uint64_t> preparations{0};
    scene.preparation = ++preparations;
    // Cleared first, so that a preparation without a hierarchy drops any search left from an
    // earlier one.
    scene.object_search = nullptr;
    if (bounding_hierarchy) {
        auto search = std::make_shared<Object_Search>(scene.objects, true);
        search->build_direction_tables(scene.viewpoint.location, scene.light_sources, true);
        scene.object_search = std::move(search);
    }
}

}  // namespace lumiko
