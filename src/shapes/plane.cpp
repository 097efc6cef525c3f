// Planes: the half-space on the side opposite the normal.
//
//   PLANE <normal> offset
//       [COLOUR ...] [TEXTURE ... END_TEXTURE] [TRANSLATE <v>] [ROTATE <v>] [SCALE <v>] [INVERSE]
//   END_PLANE
#include "shapes/plane.h"

#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "run/trace_state.h"
#include "textures/texture.h"

namespace lumiko {

Plane* create_plane(Scene_Arena& arena) { return arena.make<Plane>(); }

// Caches the numerator -(N·origin + distance) for rays starting at the view location, so
// intersect_plane can skip one dot product for primary rays.
void Plane::prepare_for_trace(const Trace_Preparation& preparation) {
    cache.origin = preparation.view_location;
    cache.normal_dot_origin = -(dot(normal_vector, cache.origin) + distance);
    cache.primary_cached = 1;
}

// The depth is -(N·O + distance) / (N·D); for normal (0, 1, 0), distance -2, origin (0, 0, 0) and
// direction (0, 1, 0) that gives 2 / 1 = 2.
bool intersect_plane(const Ray& ray, const Plane& plane, double& depth) {
    ++trace().statistics.plane_tests;
    double numerator;
    const Plane_Primary_Cache& cache = plane.cache;
    // The cached numerator is used only while primary_cached is set and the ray starts at exactly
    // the cached origin.
    if (is_primary_ray(ray) && cache.primary_cached != 0 && cache.origin == ray.initial) {
        numerator = cache.normal_dot_origin;
    } else {
        numerator = -(dot(plane.normal_vector, ray.initial) + plane.distance);
    }
    const double normal_dot_direction = dot(plane.normal_vector, ray.direction);
    // Nearly parallel rays miss rather than produce huge, unstable depths.
    if (normal_dot_direction > -depth_tolerance && normal_dot_direction < depth_tolerance) {
        return false;
    }
    depth = numerator / normal_dot_direction;
    if (!depth_acceptable(depth)) return false;
    ++trace().statistics.plane_succeeded;
    return true;
}

bool Plane::all_intersections(const Ray& ray, Prioq& queue) {
    double depth;
    if (!intersect_plane(ray, *this, depth)) return false;
    // Depths at or below depth_tolerance are dropped, so a ray starting on the plane does not meet
    // it again at its own origin.
    if (depth <= depth_tolerance) return false;
    push_prioq(queue, {depth, parent_object, ray.initial + depth * ray.direction, this});
    return true;
}

// Writes at most one depth and returns how many it wrote, 0 or 1.
int Plane::direct_depths(const Ray& ray, double* depths) {
    double depth;
    if (!intersect_plane(ray, *this, depth)) return 0;
    if (depth <= depth_tolerance) return 0;
    depths[0] = depth;
    return 1;
}

bool Plane::inside(const Vector& point) const {
    // Points within depth_tolerance of the surface count as inside.
    return dot(normal_vector, point) + distance <= depth_tolerance;
}

Vector Plane::normal(const Vector&) const { return normal_vector; }

Plane* Plane::copy(Scene_Arena& arena) const {
    Plane* copy = arena.make<Plane>(*this);
    copy->next_shape = nullptr;
    if (shape_texture != nullptr) copy->shape_texture = copy_texture(shape_texture, arena);
    return copy;
}

// Every change of the plane's numbers drops the primary-ray cache computed from them.
void Plane::translate(const Vector& v, Scene_Arena& arena) {
    // Moving every point P to P + v keeps N·P + distance = 0 only if distance loses N·v.
    distance -= dot(normal_vector, v);
    cache.primary_cached = 0;
    translate_texture(shape_texture, v, arena);
}

void Plane::rotate(const Vector& angles, Scene_Arena& arena) {
    normal_vector = transform_point(normal_vector, make_rotation_transformation(angles));
    cache.primary_cached = 0;
    rotate_texture(shape_texture, angles, arena);
}

void Plane::scale(const Vector& factors, Scene_Arena& arena) {
    // Dividing the normal by the factors and renormalizing keeps the plane equation true: normal
    // (0, 1, 0), distance -2, scaled by (1, 2, 1) gives length 0.5, normal (0, 1, 0), distance -4,
    // the plane y = 4.
    normal_vector = {normal_vector.x / factors.x, normal_vector.y / factors.y,
                     normal_vector.z / factors.z};
    const double l = length(normal_vector);
    normal_vector *= 1.0 / l;
    distance /= l;
    cache.primary_cached = 0;
    scale_texture(shape_texture, factors, arena);
}

void Plane::invert() {
    // Negating both keeps the same surface but swaps which side inside reports.
    normal_vector = -normal_vector;
    distance = -distance;
    cache.primary_cached = 0;
}

}  // namespace lumiko
