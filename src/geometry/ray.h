// A ray with the product terms the quadric solver reuses and the stack of refracting surfaces
// that contain its origin, and the record of one hit along a ray.
#pragma once

#include <array>
#include <cstdint>

#include "geometry/vector.h"
#include "run/trace_state.h"

namespace lumiko {

struct Texture;
struct Object;
struct Shape;

// Refracting surfaces that can contain one ray origin at once.
inline constexpr int max_containing = 10;

// The products of a ray's `initial` and `direction` that the quadric solver reuses.
struct Quadric_Terms {
    Vector initial_2;            // x0², y0², z0²
    Vector direction_2;          // dx², dy², dz²
    Vector initial_x_direction;  // x0·dx, y0·dy, z0·dz
    Vector initial_xy;           // x0·y0, x0·z0, y0·z0
    Vector direction_xy;         // dx·dy, dx·dz, dy·dz
    Vector mixed_xy;             // y0·dx + x0·dy, z0·dx + x0·dz, z0·dy + y0·dz
};

// Storage for the quadric terms that building a ray leaves unset: most rays never meet a
// quadric, and tracing builds one ray record for every shadow and secondary ray.
union Lazy_Quadric_Terms {
    Lazy_Quadric_Terms() {}
    Quadric_Terms terms;
};

struct Ray {
    Vector initial;    // origin
    Vector direction;  // unit length for every ray the renderer builds

    // The quadric terms of `initial` and `direction`; they hold only while quadric_terms_valid
    // is 1. They are a cache filled on first use through a const ray, hence mutable. Whoever
    // changes `initial` or `direction` sets quadric_terms_valid to 0.
    mutable Lazy_Quadric_Terms quadric;
    mutable std::int16_t quadric_terms_valid = 0;

    // The refracting surfaces the origin lies in, innermost at containing_index; -1 when empty.
    // Entries past containing_index are unset.
    std::int16_t containing_index = -1;
    std::array<const Texture*, max_containing> containing_textures;
    std::array<double, max_containing> containing_ior;
};

// Fills the quadric terms from `initial` and `direction`; sets quadric_terms_valid.
void make_ray_quadric_terms(const Ray& ray);

// True for the ray record that the calling worker traces rays from the view point through.
inline bool is_primary_ray(const Ray& ray) { return &ray == trace().primary_ray; }

// One hit along a ray.
struct Intersection {
    double depth = 0.0;        // distance along the unit direction
    Object* object = nullptr;  // the hit shape's parent_object
    Vector point;              // initial + depth × direction
    Shape* shape = nullptr;    // the primitive shape that was hit
};

}  // namespace lumiko
