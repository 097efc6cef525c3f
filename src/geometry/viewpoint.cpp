// View point copy and transformations.
#include "geometry/viewpoint.h"

namespace lumiko {

Viewpoint Viewpoint::copy() const {
    Viewpoint v;
    v.location = location;
    v.direction = direction;
    v.up = up;
    v.right = right;
    return v;
}

// Only location moves; direction, up and right are left as they are.
void Viewpoint::translate(const Vector& v) { location += v; }

namespace {

void transform_camera(Viewpoint& vp, const Transformation& t) {
    vp.location = transform_point(vp.location, t);
    // direction, up and right go through transform_point like a point, which is right here only
    // because the rotation and scaling matrices passed in have a zero translation row, so only
    // their linear part acts on them.
    vp.direction = transform_point(vp.direction, t);
    vp.up = transform_point(vp.up, t);
    vp.right = transform_point(vp.right, t);
}

}  // namespace

void Viewpoint::rotate(const Vector& angles) {
    transform_camera(*this, make_rotation_transformation(angles));
}

void Viewpoint::scale(const Vector& factors) {
    transform_camera(*this, make_scaling_transformation(factors));
}

}  // namespace lumiko
