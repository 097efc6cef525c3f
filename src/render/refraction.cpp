// Refraction and transmission through transparent surfaces, and the stack of refracting surfaces
// that tells which index of refraction lies on each side of the surface a ray meets.
#include "render/refraction.h"

#include <cstdio>

#include "render/frame.h"
#include "render/lighting.h"
#include "run/close_down.h"
#include "run/exit_request.h"
#include "run/trace_state.h"

namespace lumiko {

namespace {

[[noreturn]] void stack_error(const char* message) {
    std::fputs(message, stderr);
    close_everything();
    throw Exit_Request{1};
}

void trace_secondary(const Ray& ray, Colour& colour) {
    ++trace().trace_level;
    trace_ray(ray, colour);
    --trace().trace_level;
}

}  // namespace

void copy_containing(Ray& to, const Ray& from) {
    to.containing_index = from.containing_index;
    if (to.containing_index > max_containing - 1) {
        stack_error("ERROR - Containing Index too high\n");
    }
    for (int i = 0; i <= to.containing_index; ++i) {
        to.containing_textures[i] = from.containing_textures[i];
        to.containing_ior[i] = from.containing_ior[i];
    }
}

void enter_refracting(Ray& ray, const Texture& texture) {
    if (ray.containing_index + 1 >= max_containing) {
        stack_error("Too many nested refracting objects\n");
    }
    ++ray.containing_index;
    ray.containing_textures[ray.containing_index] = &texture;
    ray.containing_ior[ray.containing_index] = texture.ior;
}

void exit_refracting(Ray& ray) {
    if (ray.containing_index - 1 < -1) stack_error("Too many exits from refractions\n");
    --ray.containing_index;
}

void add_refraction(Colour& result, const Vector* normal, const Ray& ray, const Vector& point,
                    const Texture& texture) {
    const Vector& direction = ray.direction;
    Ray new_ray;
    Colour seen;
    if (normal == nullptr) {
        ++trace().statistics.transmitted_rays;
        new_ray.initial = point;
        new_ray.direction = direction;
        new_ray.quadric_terms_valid = 0;
        copy_containing(new_ray, ray);
        trace_secondary(new_ray, seen);
        result.red += seen.red;
        result.green += seen.green;
        result.blue += seen.blue;
        return;
    }

    ++trace().statistics.refracted_rays;
    double c = dot(direction, *normal);
    Vector facing;  // the normal on the side the ray comes from
    if (c >= 0.0) {
        facing = -*normal;
    } else {
        facing = *normal;
        c = -c;
    }
    const Vector tangent = direction + c * facing;

    copy_containing(new_ray, ray);
    double ratio;
    const int top = ray.containing_index;
    if (top == -1) {
        enter_refracting(new_ray, texture);
        ratio = frame.atmosphere_ior / texture.ior;
    } else if (ray.containing_textures[top] == &texture) {
        // Leaving the surface the ray is in: the stack is keyed on textures, so any surface
        // with this very texture counts as the way out.
        exit_refracting(new_ray);
        const double outer = new_ray.containing_index == -1
                                 ? frame.atmosphere_ior
                                 : new_ray.containing_ior[new_ray.containing_index];
        ratio = texture.ior / outer;
    } else {
        const double outer = ray.containing_ior[top];
        enter_refracting(new_ray, texture);
        ratio = outer / texture.ior;
    }

    // No test for total internal reflection: the normal part of the new direction is always one
    // unit of the inward normal, so a direction always comes out.
    new_ray.direction = normalize(ratio * tangent - facing);
    new_ray.initial = point;  // no offset: shapes reject depths below their tolerance
    new_ray.quadric_terms_valid = 0;
    trace_secondary(new_ray, seen);
    result.red += texture.refraction * seen.red;
    result.green += texture.refraction * seen.green;
    result.blue += texture.refraction * seen.blue;
}

}  // namespace lumiko
