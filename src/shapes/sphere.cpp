// Spheres.
//
//   SPHERE <centre> radius
//       [COLOUR ...] [TEXTURE ... END_TEXTURE] [TRANSLATE <v>] [ROTATE <v>] [SCALE <v>] [INVERSE]
//   END_SPHERE
#include "shapes/sphere.h"

#include <cmath>
#include <cstdio>

#include "geometry/bounding_box.h"
#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "platform/math_errors.h"
#include "run/exit_request.h"
#include "run/trace_state.h"
#include "textures/texture.h"

namespace lumiko {

Sphere* create_sphere(Scene_Arena& arena) { return arena.make<Sphere>(); }

void Sphere::set_radius(double r) {
    radius = r;
    radius_squared = r * r;
    inverse_radius = 1.0 / r;
    cache.primary_cached = 0;
}

namespace {

Sphere_Primary_Cache primary_values(const Sphere& sphere, const Vector& origin) {
    Sphere_Primary_Cache values;
    values.origin = origin;
    values.origin_to_center = sphere.center - origin;
    values.oc_squared = dot(values.origin_to_center, values.origin_to_center);
    values.origin_inside = values.oc_squared < sphere.radius_squared ? 1 : 0;
    values.primary_cached = 1;
    return values;
}

}  // namespace

void Sphere::prepare_for_trace(const Trace_Preparation& preparation) {
    cache = primary_values(*this, preparation.view_location);
}

bool intersect_sphere(const Ray& ray, const Sphere& sphere, double& depth_far, double& depth_near) {
    ++trace().statistics.sphere_tests;
    const Vector& direction = ray.direction;
    double t_c;  // depth of the point of closest approach
    double h;
    if (is_primary_ray(ray)) {
        // A primary ray from elsewhere than the prepared view point (a test moving it) gets the
        // same arithmetic from values of its own.
        Sphere_Primary_Cache local;
        const Sphere_Primary_Cache* values = &sphere.cache;
        if (values->primary_cached == 0 || !(values->origin == ray.initial)) {
            local = primary_values(sphere, ray.initial);
            values = &local;
        }
        const Sphere_Primary_Cache& cache = *values;
        t_c = dot(direction, cache.origin_to_center);
        if (cache.origin_inside == 0 && t_c < depth_tolerance) return false;
        h = sphere.radius_squared - cache.oc_squared + t_c * t_c;
    } else {
        const Vector oc = sphere.center - ray.initial;
        const double oc_squared = dot(oc, oc);
        t_c = dot(direction, oc);
        const bool origin_inside = sphere.radius_squared > oc_squared;
        if (!origin_inside && t_c < depth_tolerance) return false;
        h = sphere.radius_squared + t_c * t_c - oc_squared;
    }
    // 0.001 rather than 0: grazing rays with a very short chord miss.
    if (h < depth_tolerance) return false;
    const double s = checked_sqrt(h);
    depth_near = t_c - s;
    depth_far = t_c + s;
    if (depth_acceptable(depth_far)) {
        if (!depth_acceptable(depth_near)) depth_near = depth_far;
    } else if (depth_acceptable(depth_near)) {
        depth_far = depth_near;
    } else {
        return false;
    }
    ++trace().statistics.sphere_succeeded;
    return true;
}

namespace {

// The hits of a sphere that the ray meets, out of line: most tests miss, and the miss path is
// cheaper without the registers and stack this needs.
[[gnu::noinline]] void push_sphere_hits(const Ray& ray, Sphere& sphere, Prioq& queue,
                                        double depth_far, double depth_near) {
    // The far hit goes first; the queue orders them.
    push_prioq(queue,
               {depth_far, sphere.parent_object, ray.initial + depth_far * ray.direction, &sphere});
    if (depth_near != depth_far) {
        push_prioq(queue, {depth_near, sphere.parent_object,
                           ray.initial + depth_near * ray.direction, &sphere});
    }
}

}  // namespace

bool Sphere::all_intersections(const Ray& ray, Prioq& queue) {
    double depth_far;
    double depth_near;
    if (!intersect_sphere(ray, *this, depth_far, depth_near)) return false;
    push_sphere_hits(ray, *this, queue, depth_far, depth_near);
    return true;
}

int Sphere::direct_depths(const Ray& ray, double* depths) {
    double depth_far;
    double depth_near;
    if (!intersect_sphere(ray, *this, depth_far, depth_near)) return 0;
    if (!(depth_near != depth_far)) {
        depths[0] = depth_far;
        return 1;
    }
    // Pushed far first, the near hit moves above it only when the far one is deeper.
    const bool swapped = depth_far > depth_near;
    depths[0] = swapped ? depth_near : depth_far;
    depths[1] = swapped ? depth_far : depth_near;
    return 2;
}

bool Sphere::inside(const Vector& point) const {
    const Vector d = center - point;
    const double excess = dot(d, d) - radius_squared;
    // Points within the tolerance of the surface count as inside neither the sphere nor its
    // inverse.
    return inverted == 0 ? excess < depth_tolerance : excess > depth_tolerance;
}

Vector Sphere::normal(const Vector& point) const { return (point - center) * inverse_radius; }

Sphere* Sphere::copy(Scene_Arena& arena) const {
    Sphere* copy = arena.make<Sphere>(*this);
    copy->next_shape = nullptr;
    if (shape_texture != nullptr) copy->shape_texture = copy_texture(shape_texture, arena);
    return copy;
}

// Moving the sphere drops the primary-ray cache: it was computed for the old centre.
void Sphere::translate(const Vector& v, Scene_Arena& arena) {
    center += v;
    cache.primary_cached = 0;
    translate_texture(shape_texture, v, arena);
}

void Sphere::rotate(const Vector& angles, Scene_Arena& arena) {
    center = transform_point(center, make_rotation_transformation(angles));
    cache.primary_cached = 0;
    rotate_texture(shape_texture, angles, arena);
}

void Sphere::scale(const Vector& factors, Scene_Arena& arena) {
    if (factors.x != factors.y || factors.x != factors.z) {
        std::fprintf(stderr, "Error - you cannot scale a sphere unevenly\n");
        throw Exit_Request{1};
    }
    center = factors.x * center;
    set_radius(factors.x * radius);
    scale_texture(shape_texture, factors, arena);
}

// Hits lie within the radius; inside accepts points up to the depth tolerance beyond it. An
// inverted sphere's inside has no bound.
bool Sphere::bounding_box(Bounding_Box& box) const {
    if (inverted != 0) return false;
    return padded_ball_box(center, std::sqrt(radius_squared + depth_tolerance), box);
}

void Sphere::add_miss_counts(Miss_Counts& counts) const { counts.count(&Statistics::sphere_tests); }

void Sphere::invert() { inverted = inverted == 0 ? 1 : 0; }

}  // namespace lumiko
