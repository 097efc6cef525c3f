// Surface colour and lighting: the nearest hit of a ray, the light of each texture layer,
// shadows, reflection and fog.
#include "render/lighting.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "geometry/object.h"
#include "geometry/object_search.h"
#include "geometry/prioq.h"
#include "geometry/shape.h"
#include "platform/math_errors.h"
#include "render/frame.h"
#include "render/refraction.h"
#include "run/options.h"
#include "run/trace_state.h"
#include "textures/image_map.h"
#include "textures/noise.h"
#include "textures/normals.h"
#include "textures/patterns.h"

namespace lumiko {

namespace {

// Converts the generator's 0 ... 32767 to 0 ... 1 for the diffuse dither.
constexpr double random_scale = 3.051850947599719e-05;
// Below this a share of light or transparency counts as none.
constexpr double light_threshold = 0.01;
// Hits this close to the shaded point are the point's own surface, and hits this close to the
// light are the light's.
constexpr double shadow_tolerance = 0.001;
// Reflected rays start this far along their direction, off the mirror's surface.
constexpr double reflection_offset = 0.002;

constexpr Colour white{1.0, 1.0, 1.0, 0.0};

int quality() { return options.quality; }

// Names, for one scope, the object whose surface the rays traced in it leave (see
// Trace_State::leaving_object), and puts back the one named before.
class Leaving_Object {
  public:
    explicit Leaving_Object(const Object* object) : previous_(trace().leaving_object) {
        trace().leaving_object = object;
    }
    ~Leaving_Object() { trace().leaving_object = previous_; }
    Leaving_Object(const Leaving_Object&) = delete;
    Leaving_Object& operator=(const Leaving_Object&) = delete;

  private:
    const void* previous_;
};

const Texture* hit_texture(const Intersection& hit) {
    const Texture* texture = hit.shape->shape_texture;
    if (texture == nullptr && hit.object != nullptr) texture = hit.object->object_texture;
    if (texture != nullptr && texture->pattern == material_map_pattern) {
        texture = material_map_texture(hit.point, texture);
    }
    return texture;
}

// The colour of a surface below the quality of colour patterns.
Colour plain_colour(const Intersection& hit) {
    if (hit.shape->shape_colour != nullptr) return *hit.shape->shape_colour;
    if (hit.object != nullptr && hit.object->object_colour != nullptr) {
        return *hit.object->object_colour;
    }
    return Colour{0.5, 0.5, 0.5, 0.0};
}

// The normal turned toward the viewer: both sides of a surface are lit alike.
Vector facing_normal(const Vector& normal, const Vector& direction) {
    return dot(normal, direction) > 0.0 ? -normal : normal;
}

void add_weighted(Colour& colour, double weight, const Colour& light) {
    colour.red += weight * light.red;
    colour.green += weight * light.green;
    colour.blue += weight * light.blue;
}

// Light from behind the surface, seen through the layers' filter.
void add_through_layers(Colour& colour, const Colour& filter, const Colour& behind) {
    colour.red += filter.alpha * filter.red * behind.red;
    colour.green += filter.alpha * filter.green * behind.green;
    colour.blue += filter.alpha * filter.blue * behind.blue;
}

// The mirror direction of `direction` about the surface with `normal`.
Vector mirror_direction(const Vector& direction, const Vector& normal) {
    double c = dot(direction, normal);
    const Vector facing = c < 0.0 ? normal : -normal;
    c = std::fabs(c);
    return direction + (2.0 * c) * facing;
}

void print_debug_hit(const Intersection& hit) {
    if (const Colour* c = hit.shape->shape_colour) {
        std::printf("Depth: %f Object %d Colour %f %f %f ", hit.depth, hit.shape->type, c->red,
                    c->green, c->blue);
    } else {
        std::printf("Depth: %f Object %d Colour NIL ", hit.depth, hit.shape->type);
    }
}

}  // namespace

void trace_ray(const Ray& ray, Colour& colour) {
    ++trace().statistics.rays;
    colour = Colour{};
    if (trace().trace_level > max_trace_level) return;
    if (frame.fog_distance != 0.0) colour = frame.fog_colour;
    if (options.has(debug)) {
        std::printf("Calculating intersections level %d\n", trace().trace_level);
    }
    // Each object's nearest hit, as its `intersection` would give it, but with one queue for
    // the whole list, emptied after each object, and a copy only of a hit that is kept.
    Intersection nearest;
    bool found = false;
    const auto test_object = [&](Object& object, Prioq& queue) {
        std::array<double, 2> depths;
        const int count = object.depths_without_queue(ray, queue, depths.data());
        if (count >= 0) {
            if (count > 0 && (!found || depths[0] < nearest.depth)) {
                nearest = object.direct_hit(ray, depths[0]);
                found = true;
            }
            return;
        }
        if (object.all_intersections(ray, queue)) {
            const Intersection* hit = top_prioq(queue);
            // Strictly nearer only: on equal depths the object earlier in the list is shaded.
            if (hit != nullptr && (!found || hit->depth < nearest.depth)) {
                nearest = *hit;
                found = true;
            }
        }
        clear_prioq(queue);
    };
    {
        Scoped_Prioq queue;
        if (const Object_Search* search = frame.object_search.get()) {
            // The objects the ray skips count their failed tests; the others are tested in list
            // order, which keeps the choice among equal depths.
            Statistics& statistics = trace().statistics;
            search->total_miss_counts().add_to(statistics);
            Candidate_List candidates(*search, ray);
            for (std::uint32_t position; candidates.next(position);) {
                search->miss_counts(position).subtract_from(statistics);
                test_object(*search->object(position), *queue);
            }
        } else {
            for (Object* object = frame.objects; object != nullptr; object = object->next_object) {
                test_object(*object, *queue);
            }
        }
    }
    // The queue is back in the pool: shading traces rays of its own.
    if (found) shade_hit(&ray, colour, nearest, false, false);
}

void shade_hit(const Ray* ray, Colour& colour, const Intersection& hit, bool keep_colour,
               bool shadow_mode) {
    if (!keep_colour) colour = Colour{};
    if (options.has(debug)) print_debug_hit(hit);
    const Texture* texture = hit_texture(hit);

    // Below the quality of transparency every surface in a light's way is taken as opaque, so
    // the shadow rays traced at these qualities do cast shadows.
    if (shadow_mode && quality() <= 5) {
        colour = Colour{};
        return;
    }

    Colour filter{1.0, 1.0, 1.0, 1.0};
    int layer_number = 1;
    for (const Texture* layer = texture; layer != nullptr && filter.alpha > light_threshold;
         layer = layer->next) {
        Colour surface{};
        if (quality() > 5) {
            colour_at(surface, *layer, hit.point);
        } else {
            surface = plain_colour(hit);
        }
        if (!shadow_mode) light_surface(colour, filter, surface, hit, *layer, *ray);
        if (options.has(debug)) {
            std::printf("Surface %d\n", layer_number);
            std::printf("   Surf: %6.4f %6.4f %6.4f %6.4f\n", surface.red, surface.green,
                        surface.blue, surface.alpha);
            std::printf(
                "   Filter_Colour:   %6.4f %6.4f %6.4f %6.4f  Final Colour: %6.4f %6.4f %6.4f "
                "%6.4f  \n",
                filter.red, filter.green, filter.blue, filter.alpha, colour.red, colour.green,
                colour.blue, colour.alpha);
        }
        // A layer shows through the layers above it in proportion to their transparency.
        filter.red *= surface.red;
        filter.green *= surface.green;
        filter.blue *= surface.blue;
        filter.alpha *= surface.alpha;
        ++layer_number;
    }

    const double refraction = texture != nullptr ? texture->refraction : 0.0;
    if (shadow_mode) {
        if (filter.alpha < light_threshold) {
            colour = Colour{};
            return;
        }
        // Multiplied left to right, light first: the grouping decides the last bit of the
        // filtered light. A factor of 1 for a surface that does not refract changes nothing.
        const double r = refraction > 0.0 ? refraction : 1.0;
        colour.red = colour.red * r * filter.alpha * filter.red;
        colour.green = colour.green * r * filter.alpha * filter.green;
        colour.blue = colour.blue * r * filter.alpha * filter.blue;
        return;
    }

    if (filter.alpha > light_threshold && quality() > 5 && texture != nullptr) {
        // A refracting surface bends the ray about its normal; any other passes it straight on.
        Vector normal;
        const Vector* bend = nullptr;
        if (refraction > 0.0) {
            normal = hit.shape->normal(hit.point);
            if (quality() > 7) perturb_normal(normal, *texture, hit.point, normal);
            normal = facing_normal(normal, ray->direction);
            bend = &normal;
        }
        const Leaving_Object leaving(hit.object);
        Colour result{};
        add_refraction(result, bend, *ray, hit.point, *texture);
        add_through_layers(colour, filter, result);
        if (refraction > 0.0 && texture->transmit > 0.0) {
            result = Colour{};
            add_refraction(result, nullptr, *ray, hit.point, *texture);
            add_through_layers(colour, filter, result);
        }
    }

    if (frame.fog_distance != 0.0) add_fog(colour, frame.fog_distance, frame.fog_colour, hit.depth);
}

void light_surface(Colour& colour, const Colour& filter, Colour& surface, const Intersection& hit,
                   const Texture& layer, const Ray& ray) {
    if (quality() <= 1) {
        surface.alpha = 0.0;
        add_weighted(colour, filter.alpha, surface);
        return;
    }
    Vector normal = hit.shape->normal(hit.point);
    if (quality() >= 8) perturb_normal(normal, layer, hit.point, normal);
    normal = facing_normal(normal, ray.direction);

    const double visible = (1.0 - surface.alpha) * filter.alpha;
    Colour sum{};
    add_ambient(sum, surface, layer, visible);
    add_light_sources(sum, surface, normal, ray, hit.point, layer, visible);
    add_weighted(colour, 1.0, sum);
    if (quality() >= 8 && layer.reflection != 0.0) {
        const Leaving_Object leaving(hit.object);
        add_reflection(colour, normal, ray, hit.point, layer);
    }
}

void add_ambient(Colour& sum, const Colour& surface, const Texture& layer, double visible) {
    if (layer.ambient != 0.0) add_weighted(sum, visible * layer.ambient, surface);
}

void make_light_ray(const Object& light, const Vector& point, Light_Ray& light_ray) {
    light_ray.ray.initial = point;
    const Vector to_light = light.object_center - point;
    light_ray.towards = to_light;
    light_ray.distance = length(to_light);
    light_ray.ray.direction = to_light / light_ray.distance;
    light_ray.ray.quadric_terms_valid = 0;
    light_ray.colour = light.object_colour != nullptr ? *light.object_colour : white;
}

namespace {

// Whether light filtered to `colour` is blocked: nothing of it is left.
bool light_used_up(const Colour& colour) {
    return colour.red < light_threshold && colour.green < light_threshold &&
           colour.blue < light_threshold;
}

}  // namespace

bool shadow_hit_blocks(Prioq& queue, Colour& light_colour, const Intersection& hit) {
    ++trace().statistics.blocking_objects_found;
    shade_hit(nullptr, light_colour, hit, true, true);
    if (light_used_up(light_colour)) {
        while (!prioq_empty(queue)) pop_prioq(queue);
        return true;
    }
    return false;
}

namespace {

// Tests one object along a shadow ray; true when it blocks the light. Hits on the light itself,
// at the light or beyond it, or at the ray's start do not stand in its way.
bool object_blocks(Object& object, const Object& light, Light_Ray& light_ray, Prioq& queue) {
    const auto out_of_the_way = [&](const Intersection& hit) {
        return hit.object == &light || hit.depth + shadow_tolerance >= light_ray.distance ||
               hit.depth <= shadow_tolerance;
    };
    std::array<double, 2> depths;
    const int count = object.depths_without_queue(light_ray.ray, queue, depths.data());
    if (count >= 0) {
        for (int i = 0; i < count; ++i) {
            const Intersection hit = object.direct_hit(light_ray.ray, depths[i]);
            if (out_of_the_way(hit)) continue;
            ++trace().statistics.blocking_objects_found;
            shade_hit(nullptr, light_ray.colour, hit, true, true);
            if (light_used_up(light_ray.colour)) return true;
        }
        return false;
    }
    object.all_intersections(light_ray.ray, queue);
    while (const Intersection* top = top_prioq(queue)) {
        const Intersection hit = *top;
        if (!out_of_the_way(hit) && shadow_hit_blocks(queue, light_ray.colour, hit)) return true;
        pop_prioq(queue);
    }
    return false;
}

// Every object in list order up to the first that blocks: transparent surfaces filter the light
// in that order. The light itself is counted and passed over.
bool light_blocked_exhaustive(const Object& light, Light_Ray& light_ray, Prioq& queue) {
    for (Object* object = frame.objects; object != nullptr; object = object->next_object) {
        ++trace().statistics.shadow_ray_tests;
        if (object == &light) continue;
        if (object_blocks(*object, light, light_ray, queue)) return true;
    }
    return false;
}

// The same through the hierarchy. The search stops at the first blocker, so only the objects
// skipped before it count their failed tests (the list's prefix sums less those tested), and
// every object up to it counts a shadow ray test.
bool light_blocked_searched(const Object_Search& search, const Object& light, Light_Ray& light_ray,
                            Prioq& queue) {
    Statistics& statistics = trace().statistics;
    const std::uint32_t light_position = search.position_of(&light);
    std::uint32_t stop = search.size();
    bool blocked = false;
    {
        Candidate_List candidates(search, light_ray.ray);
        for (std::uint32_t position; candidates.next(position);) {
            if (position == light_position) continue;
            search.miss_counts(position).subtract_from(statistics);
            if (object_blocks(*search.object(position), light, light_ray, queue)) {
                stop = position + 1;
                blocked = true;
                break;
            }
        }
    }
    statistics.shadow_ray_tests += stop;
    search.prefix_miss_counts(stop).add_to(statistics);
    if (light_position < stop) search.miss_counts(light_position).subtract_from(statistics);
    return blocked;
}

// True when something between `point` and the light blocks it; otherwise the light's colour
// comes back filtered by every transparent surface in the way.
bool light_blocked(const Object& light, Light_Ray& light_ray, Prioq& queue) {
    trace().in_shadow_test = 1;
    trace().shadow_ray = &light_ray.ray;
    trace().shadow_light = &light;
    trace().shadow_towards = &light_ray.towards;
    const Object_Search* search = frame.object_search.get();
    const bool blocked = search != nullptr ? light_blocked_searched(*search, light, light_ray, queue)
                                           : light_blocked_exhaustive(light, light_ray, queue);
    trace().in_shadow_test = 0;
    trace().shadow_ray = nullptr;
    trace().shadow_light = nullptr;
    trace().shadow_towards = nullptr;
    return blocked;
}

}  // namespace

void add_light_sources(Colour& sum, const Colour& surface, const Vector& normal, const Ray& ray,
                       const Vector& point, const Texture& layer, double visible) {
    if (layer.diffuse == 0.0 && layer.specular == 0.0 && layer.phong == 0.0) return;
    const Vector view = -ray.direction;
    Scoped_Prioq queue;
    Light_Ray light_ray;
    for (const Object* light = frame.light_sources; light != nullptr;
         light = light->next_light_source) {
        make_light_ray(*light, point, light_ray);
        // A point at the light itself has no direction to it; it is not lit by that light
        // rather than turned into a colour that is not a number.
        if (!(light_ray.distance > 0.0)) continue;
        if (quality() > 3 && light_blocked(*light, light_ray, *queue)) continue;
        const Vector& light_direction = light_ray.ray.direction;
        if (layer.phong > 0.0) {
            add_phong(sum, surface, light_ray.colour, normal, ray.direction, light_direction,
                      layer);
        }
        if (layer.specular > 0.0) {
            add_specular(sum, surface, light_ray.colour, normal, view, light_direction, layer);
        }
        if (layer.diffuse > 0.0) {
            add_diffuse(sum, surface, light_ray.colour, normal, light_direction, layer, visible);
        }
    }
}

void add_diffuse(Colour& sum, const Colour& surface, const Colour& light_colour,
                 const Vector& normal, const Vector& light_direction, const Texture& layer,
                 double visible) {
    double c = std::fabs(dot(light_direction, normal));
    if (layer.brilliance != 1.0) c = checked_pow(c, layer.brilliance);
    const double k =
        layer.diffuse * visible * c - trace().random_draw.draw() * layer.randomness * random_scale;
    sum.red += k * surface.red * light_colour.red;
    sum.green += k * surface.green * light_colour.green;
    sum.blue += k * surface.blue * light_colour.blue;
}

void add_phong(Colour& sum, const Colour& surface, const Colour& light_colour, const Vector& normal,
               const Vector& ray_direction, const Vector& light_direction, const Texture& layer) {
    const Vector reflected = mirror_direction(ray_direction, normal);
    const double light_length = length(light_direction);
    double p = light_length == 0.0 ? 0.0 : dot(light_direction, reflected) / light_length;
    if (p < 0.0) p = 0.0;
    if (layer.phong_size != 1.0) p = checked_pow(p, layer.phong_size);
    add_weighted(sum, layer.phong * p, layer.metallic != 0 ? surface : light_colour);
}

void add_specular(Colour& sum, const Colour& surface, const Colour& light_colour,
                  const Vector& normal, const Vector& view, const Vector& light_direction,
                  const Texture& layer) {
    const Vector halfway = 0.5 * (light_direction + view);
    const double halfway_length = length(halfway);
    const double normal_length = length(normal);
    double s = 0.0;
    if (halfway_length != 0.0 && normal_length != 0.0) {
        s = dot(normal, halfway) / (halfway_length * normal_length);
    }
    if (s < 0.0) s = 0.0;
    const double exponent = 1.0 / layer.roughness;
    if (exponent != 1.0) s = checked_pow(s, exponent);
    add_weighted(sum, layer.specular * s, layer.metallic != 0 ? surface : light_colour);
}

void add_reflection(Colour& colour, const Vector& normal, const Ray& ray, const Vector& point,
                    const Texture& layer) {
    if (layer.reflection == 0.0) return;
    ++trace().statistics.reflected_rays;
    const Vector reflected = mirror_direction(ray.direction, normal);
    Ray new_ray;
    new_ray.initial = point + reflection_offset * reflected;
    new_ray.direction = reflected;
    new_ray.quadric_terms_valid = 0;
    copy_containing(new_ray, ray);
    Colour result;
    ++trace().trace_level;
    trace_ray(new_ray, result);
    --trace().trace_level;
    add_weighted(colour, layer.reflection, result);
}

void add_fog(Colour& colour, double fog_distance, const Colour& fog_colour, double depth) {
    const double k = checked_exp(-depth / fog_distance);
    colour.red = k * colour.red + (1.0 - k) * fog_colour.red;
    colour.green = k * colour.green + (1.0 - k) * fog_colour.green;
    colour.blue = k * colour.blue + (1.0 - k) * fog_colour.blue;
}

}  // namespace lumiko
