// Shared set-up of the geometry and shape tests: fresh run state, a scene arena, and helpers
// that build rays and shapes and read back every hit a record reports.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "run/options.h"
#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "geometry/shape.h"
#include "geometry/test_rays.h"
#include "run/trace_state.h"
#include "shapes/plane.h"
#include "shapes/sphere.h"

namespace lumiko {

class Geometry_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_trace_state();
        reset_option_values();
        create_prioq_pool();
    }

    Sphere* sphere(const Vector& center, double radius) {
        Sphere* s = create_sphere(arena);
        s->center = center;
        s->set_radius(radius);
        return s;
    }

    // PLANE <normal> offset: the plane normal · P = offset.
    Plane* plane(const Vector& normal, double offset) {
        Plane* p = create_plane(arena);
        p->normal_vector = normal;
        p->distance = -offset;
        return p;
    }

    Scene_Arena arena;
};

// Every hit the record pushes, nearest first.
inline std::vector<Intersection> all_hits(Methods& record, const Ray& ray) {
    std::vector<Intersection> hits;
    Scoped_Prioq queue;
    record.all_intersections(ray, *queue);
    while (const Intersection* top = top_prioq(*queue)) {
        hits.push_back(*top);
        pop_prioq(*queue);
    }
    return hits;
}

inline std::vector<double> hit_depths(Methods& record, const Ray& ray) {
    std::vector<double> depths;
    for (const Intersection& hit : all_hits(record, ray)) depths.push_back(hit.depth);
    return depths;
}

inline int free_queue_count() {
    int count = 0;
    for (const Prioq* q = prioq_pool().free_list; q != nullptr; q = q->next_free) ++count;
    return count;
}

}  // namespace lumiko
