// The whole scene as the parser leaves it: camera, picture size, objects, lights and fog.
#pragma once

#include <cstdint>
#include <memory>

#include "geometry/vector.h"
#include "geometry/viewpoint.h"

namespace lumiko {

struct Object;
class Object_Search;

struct Frame {
    Viewpoint viewpoint;
    std::int16_t screen_height = 100;
    std::int16_t screen_width = 100;
    Object* light_sources = nullptr;  // linked by next_light_source
    Object* objects = nullptr;        // linked by next_object
    double atmosphere_ior = 1.0;
    double antialias_threshold = 0.3;
    double fog_distance = 0.0;  // 0: no fog
    Colour fog_colour{};
    // Some texture has a non-zero randomness, whose draws follow the order of the pixels.
    bool randomness_used = false;
    // The bounding hierarchy over `objects`; empty when every object is tested on every ray.
    std::shared_ptr<const Object_Search> object_search;
    // Which preparation for tracing the frame had last (a number no other preparation of the
    // run has had): what the render loop finds for a picture line holds for it alone.
    std::uint64_t preparation = 0;
};

extern Frame frame;

// Back to the start-up values: an empty scene seen from the default view point.
void reset_frame();

// True when the objects tested along a ray decide more than the counters: a record whose test
// can end the run, or records nested so deep that a search could run out of queues.
bool frame_needs_exhaustive_search(const Frame& frame);

// Lets every object and light source prepare for tracing from the frame's view point by
// `worker_count` workers, and builds the bounding hierarchies when `bounding_hierarchy` is set
// (the caller checks frame_needs_exhaustive_search first). Called once after parsing, before the
// first line.
void prepare_frame_for_trace(Frame& frame, int worker_count, bool bounding_hierarchy = false);

}  // namespace lumiko
