// The generic nearest-hit operation shared by every kind of record.
#include "geometry/shape.h"

#include "geometry/bounding_box.h"
#include "geometry/prioq.h"

namespace lumiko {

// Any kind's nearest hit comes from its own all_intersections, so a kind need not supply a
// separate nearest-hit search.
std::optional<Intersection> Methods::intersection(const Ray& ray) {
    Scoped_Prioq queue;
    // A kind may return true yet leave nothing on top; the null check turns that into no hit
    // instead of a bad dereference.
    if (all_intersections(ray, *queue)) {
        // The hit is copied into the optional before queue is destroyed at scope end.
        if (const Intersection* top = top_prioq(*queue)) return *top;
    }
    return std::nullopt;
}

Vector Methods::normal(const Vector&) const { return Vector{0, 0, 0}; }

void Methods::prepare_for_trace(const Trace_Preparation&) {}

bool Methods::bounding_box(Bounding_Box&) const { return false; }

void Methods::add_miss_counts(Miss_Counts&) const {}

int Methods::queue_depth() const { return 0; }

int Methods::direct_depths(const Ray&, double*) { return -1; }

bool Methods::can_end_run() const { return false; }

}  // namespace lumiko
