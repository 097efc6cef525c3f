// Rays for tests: from an origin along a direction that need not have unit length.
#pragma once

#include "geometry/ray.h"

namespace lumiko {

inline Ray make_ray(const Vector& origin, const Vector& direction) {
    Ray ray;
    ray.initial = origin;
    ray.direction = normalize(direction);
    return ray;
}

}  // namespace lumiko
