// The generic nearest-hit operation shared by every kind of record.
#include "geometry/shape.h"

#include "geometry/prioq.h"

namespace lumiko {

std::optional<Intersection> Methods::intersection(const Ray& ray) {
    Scoped_Prioq queue;
    if (all_intersections(ray, *queue)) {
        if (const Intersection* top = top_prioq(*queue)) return *top;
    }
    return std::nullopt;
}

Vector Methods::normal(const Vector&) const { return Vector{0, 0, 0}; }

void Methods::prepare_for_trace(const Trace_Preparation&) {}

}  // namespace lumiko
