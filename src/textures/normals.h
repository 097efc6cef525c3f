// Perturbations of the surface normal: waves, ripples, bumps, dents and wrinkles.
#pragma once

#include "geometry/vector.h"
#include "textures/texture.h"

namespace lumiko {

// Writes into `normal_out` the normal `normal_in` bent by the layer's normal pattern at `point`
// (in the shape's coordinates). The two may be the same vector. Without a normal pattern the
// normal is copied unchanged, without normalising. The noise tables must be built.
void perturb_normal(Vector& normal_out, const Texture& texture, const Vector& point,
                    const Vector& normal_in);

// The evaluators, each at a point already in texture space, changing `normal` in place.
void ripples(double x, double y, double z, const Texture& texture, Vector& normal);
void waves(double x, double y, double z, const Texture& texture, Vector& normal);
void bumps(double x, double y, double z, const Texture& texture, Vector& normal);
void dents(double x, double y, double z, const Texture& texture, Vector& normal);
void wrinkles(double x, double y, double z, const Texture& texture, Vector& normal);

}  // namespace lumiko
