// The quadric product terms of a ray.
#include "geometry/ray.h"

#include <memory>

namespace lumiko {

// Works through a const ray because quadric and quadric_terms_valid are mutable; each call
// rebuilds every term from the current initial and direction.
void make_ray_quadric_terms(const Ray& ray) {
    const Vector& o = ray.initial;
    const Vector& d = ray.direction;
    // construct_at starts the lifetime of the union's terms member, which the union's empty
    // constructor leaves unconstructed, so the terms can be written without reading an inactive
    // member.
    std::construct_at(
        &ray.quadric.terms,
        Quadric_Terms{{o.x * o.x, o.y * o.y, o.z * o.z},
                      {d.x * d.x, d.y * d.y, d.z * d.z},
                      {o.x * d.x, o.y * d.y, o.z * d.z},
                      {o.x * o.y, o.x * o.z, o.y * o.z},
                      {d.x * d.y, d.x * d.z, d.y * d.z},
                      {o.y * d.x + o.x * d.y, o.z * d.x + o.x * d.z, o.z * d.y + o.y * d.z}});
    // Set only after all six vectors are written.
    ray.quadric_terms_valid = 1;
}

}  // namespace lumiko
