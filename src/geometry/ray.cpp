// The quadric product terms of a ray.
#include "geometry/ray.h"

namespace lumiko {

void make_ray_quadric_terms(const Ray& ray) {
    const Vector& o = ray.initial;
    const Vector& d = ray.direction;
    ray.initial_2 = {o.x * o.x, o.y * o.y, o.z * o.z};
    ray.direction_2 = {d.x * d.x, d.y * d.y, d.z * d.z};
    ray.initial_x_direction = {o.x * d.x, o.y * d.y, o.z * d.z};
    ray.initial_xy = {o.x * o.y, o.x * o.z, o.y * o.z};
    ray.direction_xy = {d.x * d.y, d.x * d.z, d.y * d.z};
    ray.mixed_xy = {o.y * d.x + o.x * d.y, o.z * d.x + o.x * d.z, o.z * d.y + o.y * d.z};
    ray.quadric_terms_valid = 1;
}

}  // namespace lumiko
