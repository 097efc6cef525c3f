// The camera: where primary rays start and how the picture plane lies in space.
#pragma once

#include "geometry/vector.h"

namespace lumiko {

struct Viewpoint {
    static constexpr int type = 12;

    Vector location{0, 0, 0};
    Vector direction{0, 0, 1};  // eye to the centre of the picture plane
    Vector up{0, 1, 0};         // the picture's full height
    Vector right{1, 0, 0};      // the picture's full width
    Vector sky{0, 1, 0};        // world up, only used to resolve LOOK_AT

    // A copy keeps location, direction, up and right; its sky is the default again.
    Viewpoint copy() const;
    void translate(const Vector& v);
    // Rotation and scaling carry location, direction, up and right; sky stays as it is.
    void rotate(const Vector& angles);
    void scale(const Vector& factors);
};

}  // namespace lumiko
