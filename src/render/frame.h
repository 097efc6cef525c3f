// The whole scene as the parser leaves it: camera, picture size, objects, lights and fog.
#pragma once

#include <cstdint>

#include "geometry/vector.h"
#include "geometry/viewpoint.h"

namespace lumiko {

struct Object;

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
};

extern Frame frame;

// Back to the start-up values: an empty scene seen from the default view point.
void reset_frame();

// Lets every object and light source prepare for tracing from the frame's view point by
// `worker_count` workers. Called once after parsing, before the first line.
void prepare_frame_for_trace(Frame& frame, int worker_count);

}  // namespace lumiko
