// Pictures on surfaces: mapping a texture-space point into a picture, sampling it with or
// without interpolation, and the image map, material map, bump map and gouge map built on that.
#pragma once

#include <cstdint>

#include "geometry/vector.h"
#include "textures/image.h"
#include "textures/texture.h"

namespace lumiko {

// Picture coordinates of the point (x, y, z) under `image`'s mapping: u the column, v the row
// (row 0 the top line), after the texture's turbulence. False when the point lies outside the
// picture (ONCE, a point on the axis of a spherical or cylindrical map, on the central circle
// of a torus map). Coordinates that no single wrap brings into the picture (not finite, say)
// print "\nPicture index out of range\n", close down and end the run with status 1.
bool map_to_image(double x, double y, double z, const Texture& texture, const Image& image,
                  double& u, double& v);

// Adds the picture's colour at (u, v) to `colour` and writes the palette index sampled (-1 for
// a picture without palette, unless interpolating). INTERPOLATE 2 is bilinear, 4 weighs the
// four neighbours by their inverse squared distance; every other value takes the nearest pixel.
void image_lookup(const Image& image, double u, double v, Colour& colour, int& index);

// Colour pattern 11: the image map's colour at the point, or transparent white outside it.
void image_map_colour(double x, double y, double z, const Texture& texture, Colour& colour);

// Pattern 99: the texture of the material list that the picture's index at `point` selects.
// A list without entries leaves the material-map texture itself.
const Texture* material_map_texture(const Vector& point, const Texture* texture);

// Normal patterns 9 and 10: the normal bent by the slope of the picture's heights at the point.
void bump_map_normal(double x, double y, double z, const Texture& texture, Vector& normal);
void gouge_map_normal(double x, double y, double z, const Texture& texture, Vector& normal);

}  // namespace lumiko
