// Light that passes through a transparent surface, bent (refraction) or straight on
// (transmission), and the stack of refracting surfaces that contain a ray's origin.
#pragma once

#include "geometry/ray.h"
#include "geometry/vector.h"
#include "textures/texture.h"

namespace lumiko {

// Adds to `result` the colour seen through `texture` at `point`, the hit of `ray`. With a normal
// (turned toward the incoming ray) the new ray is refracted and enters or leaves the texture's
// surface; without one (nullptr) it goes straight on and the stack stays as it is.
void add_refraction(Colour& result, const Vector* normal, const Ray& ray, const Vector& point,
                    const Texture& texture);

// The stack operations. Each ends the run (status 1, after closing the display and the output
// file) when the stack would leave its ten entries:
// "ERROR - Containing Index too high\n", "Too many nested refracting objects\n",
// "Too many exits from refractions\n".
void copy_containing(Ray& to, const Ray& from);
void enter_refracting(Ray& ray, const Texture& texture);
void exit_refracting(Ray& ray);

}  // namespace lumiko
