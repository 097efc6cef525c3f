// The colour of a ray: the nearest hit among the frame's objects, the light of each layer of its
// texture (ambient, diffuse, specular, Phong), shadows filtered by the surfaces in the way,
// reflection, refraction and fog. The quality option switches these on in stages.
#pragma once

#include "geometry/ray.h"
#include "geometry/vector.h"
#include "textures/texture.h"

namespace lumiko {

struct Prioq;

// Recursion levels 0 to max_trace_level are traced; deeper rays are black.
inline constexpr int max_trace_level = 5;

// The colour seen along `ray`: the background (black, or the fog colour) when it hits nothing.
void trace_ray(const Ray& ray, Colour& colour);

// The colour of `hit` seen along `ray`. In shadow mode there is no ray: `colour` holds a light's
// colour, which the hit surface's layers filter in place (black when they block it).
void shade_hit(const Ray* ray, Colour& colour, const Intersection& hit, bool keep_colour,
               bool shadow_mode);

// Adds the light of texture layer `layer` to `colour`. `surface` is the layer's colour and
// `filter` what the layers above let through. At the lowest qualities the surface is made
// opaque here, which ends the walk through the layers.
void light_surface(Colour& colour, const Colour& filter, Colour& surface, const Intersection& hit,
                   const Texture& layer, const Ray& ray);

// `visible` is the share of the layer that is opaque and seen through the layers above.
void add_ambient(Colour& sum, const Colour& surface, const Texture& layer, double visible);
void add_light_sources(Colour& sum, const Colour& surface, const Vector& normal, const Ray& ray,
                       const Vector& point, const Texture& layer, double visible);

// The ray from `point` toward a light, the distance to it and the light's colour.
struct Light_Ray {
    Ray ray;
    double distance = 0.0;
    Colour colour;
    // From the point to the light: the ray's direction before it is made unit length, known
    // before the square root and divisions that make it so.
    Vector towards;
};
void make_light_ray(const Object& light, const Vector& point, Light_Ray& light_ray);

// Filters `light_colour` through the hit surface; true (and the queue emptied) when no light is
// left.
bool shadow_hit_blocks(Prioq& queue, Colour& light_colour, const Intersection& hit);

void add_diffuse(Colour& sum, const Colour& surface, const Colour& light_colour,
                 const Vector& normal, const Vector& light_direction, const Texture& layer,
                 double visible);
void add_specular(Colour& sum, const Colour& surface, const Colour& light_colour,
                  const Vector& normal, const Vector& view, const Vector& light_direction,
                  const Texture& layer);
void add_phong(Colour& sum, const Colour& surface, const Colour& light_colour, const Vector& normal,
               const Vector& ray_direction, const Vector& light_direction, const Texture& layer);
void add_reflection(Colour& colour, const Vector& normal, const Ray& ray, const Vector& point,
                    const Texture& layer);
void add_fog(Colour& colour, double fog_distance, const Colour& fog_colour, double depth);

}  // namespace lumiko
