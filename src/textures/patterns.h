// The colour of one texture layer at a surface point: carrying the point into texture space and
// the procedural colour patterns, each with its default colours or the layer's colour map.
#pragma once

#include "geometry/vector.h"
#include "textures/texture.h"

namespace lumiko {

// Writes the colour of `texture` (one layer; its `next` is not visited) at `point`, given in the
// coordinates of the shape's surface. The caller clears `colour` to transparent black first:
// most patterns add into it. The noise tables must be built.
void colour_at(Colour& colour, const Texture& texture, const Vector& point);

// The evaluators, each at a point already in texture space.
void agate(double x, double y, double z, const Texture& texture, Colour& colour);
void bozo(double x, double y, double z, const Texture& texture, Colour& colour);
void checker(double x, double y, double z, const Texture& texture, Colour& colour);
void checker_texture(double x, double y, double z, const Texture& texture, Colour& colour);
void gradient(double x, double y, double z, const Texture& texture, Colour& colour);
void granite(double x, double y, double z, const Texture& texture, Colour& colour);
void marble(double x, double y, double z, const Texture& texture, Colour& colour);
void spotted(double x, double y, double z, const Texture& texture, Colour& colour);
void wood(double x, double y, double z, const Texture& texture, Colour& colour);
void leopard(double x, double y, double z, const Texture& texture, Colour& colour);
void onion(double x, double y, double z, const Texture& texture, Colour& colour);
void painted1(double x, double y, double z, const Texture& texture, Colour& colour);
void painted2(double x, double y, double z, const Texture& texture, Colour& colour);

}  // namespace lumiko
