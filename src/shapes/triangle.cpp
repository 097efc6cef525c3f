// Flat and smooth triangles.
//
//   TRIANGLE <p1> <p2> <p3>
//       [COLOUR ...] [TEXTURE ... END_TEXTURE] [TRANSLATE <v>] [ROTATE <v>] [SCALE <v>] [INVERSE]
//   END_TRIANGLE
//   SMOOTH_TRIANGLE <p1> <normal1> <p2> <normal2> <p3> <normal3>  [modifiers]  END_SMOOTH_TRIANGLE
#include "shapes/triangle.h"

#include <cmath>
#include <utility>

#include "geometry/bounding_box.h"
#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "run/trace_state.h"
#include "textures/texture.h"

namespace lumiko {

namespace {

constexpr double degenerate_length = 1e-9;

// The axis of the largest absolute component. Ties: x only when strictly largest, then y.
std::int16_t largest_axis(const Vector& v) {
    const double a = v.x < 0 ? -v.x : v.x;
    const double b = v.y < 0 ? -v.y : v.y;
    const double c = v.z < 0 ? -v.z : v.z;
    if (a > b && a > c) return 0;
    if (b >= a && b > c) return 1;
    return 2;
}

struct Point_2d {
    double u;
    double v;
};

Point_2d project(const Vector& p, int dominant_axis) {
    switch (dominant_axis) {
        case 0:
            return {p.y, p.z};
        case 1:
            return {p.x, p.z};
        default:
            return {p.x, p.y};
    }
}

// Positive when q lies to the left of the edge from a to b.
double edge_side(const Point_2d& a, const Point_2d& b, const Point_2d& q) {
    return (b.u - a.u) * (q.v - a.v) - (b.v - a.v) * (q.u - a.u);
}

// Negative when the vertices wind clockwise in the projection plane.
double winding(const Triangle& t) {
    return edge_side(project(t.p1, t.dominant_axis), project(t.p2, t.dominant_axis),
                     project(t.p3, t.dominant_axis));
}

// The plane and vertices of either kind, moved incrementally; each drops the primary-ray cache.
void translate_facet(Triangle& t, const Vector& v) {
    t.distance -= dot(t.normal_vector, v);
    t.p1 += v;
    t.p2 += v;
    t.p3 += v;
    t.cache.primary_cached = 0;
}

void rotate_facet(Triangle& t, const Transformation& rotation) {
    t.normal_vector = transform_point(t.normal_vector, rotation);
    t.p1 = transform_point(t.p1, rotation);
    t.p2 = transform_point(t.p2, rotation);
    t.p3 = transform_point(t.p3, rotation);
    t.cache.primary_cached = 0;
}

// The dominant axis and the vertex order stay as they were.
void scale_facet(Triangle& t, const Vector& factors) {
    Vector& n = t.normal_vector;
    n = {n.x / factors.x, n.y / factors.y, n.z / factors.z};
    const double l = length(n);
    n *= 1.0 / l;
    t.distance /= l;
    t.p1 = multiply_components(t.p1, factors);
    t.p2 = multiply_components(t.p2, factors);
    t.p3 = multiply_components(t.p3, factors);
    t.cache.primary_cached = 0;
}

}  // namespace

Triangle* create_triangle(Scene_Arena& arena) { return arena.make<Triangle>(); }

Smooth_Triangle* create_smooth_triangle(Scene_Arena& arena) {
    return arena.make<Smooth_Triangle>();
}

void find_dominant_axis(Triangle& triangle) {
    triangle.dominant_axis = largest_axis(triangle.normal_vector);
}

bool compute_triangle(Triangle& triangle) {
    Vector n = cross(triangle.p1 - triangle.p2, triangle.p3 - triangle.p2);
    const double l = length(n);
    if (l < degenerate_length) return false;
    n *= 1.0 / l;
    triangle.normal_vector = n;
    triangle.distance = -dot(n, triangle.p1);
    triangle.cache.primary_cached = 0;
    find_dominant_axis(triangle);
    // The edge tests need a counter-clockwise order. The normal is not recomputed after the
    // swap, so it keeps the direction the stored order gave.
    const bool smooth = triangle.type == smooth_triangle_type;
    if (winding(triangle) < 0.0) {
        std::swap(triangle.p1, triangle.p2);
        if (smooth) {
            auto& s = static_cast<Smooth_Triangle&>(triangle);
            std::swap(s.normal1, s.normal2);
        }
    }
    if (smooth) compute_smooth_data(static_cast<Smooth_Triangle&>(triangle));
    return true;
}

void compute_smooth_data(Smooth_Triangle& t) {
    const Vector e = t.p3 - t.p2;
    t.edge_axis = largest_axis(e);
    t.edge_delta = component(e, t.edge_axis);
    const Vector u = normalize(t.p2 - t.p3);
    const Vector v = t.p1 - t.p3;
    const Vector w = normalize(dot(u, v) * u - v);
    const double s = dot(w, v);
    t.perp_scaled = w * (-1.0 / s);
}

void Triangle::prepare_for_trace(const Trace_Preparation& preparation) {
    cache.origin = preparation.view_location;
    cache.normal_dot_origin = -(dot(normal_vector, cache.origin) + distance);
    cache.primary_cached = 1;
}

bool intersect_triangle(const Ray& ray, const Triangle& triangle, double& depth) {
    ++trace().statistics.triangle_tests;
    const Vector& n = triangle.normal_vector;
    const Triangle_Primary_Cache& cache = triangle.cache;
    const double numerator =
        is_primary_ray(ray) && cache.primary_cached != 0 && cache.origin == ray.initial
            ? cache.normal_dot_origin
            : -(dot(n, ray.initial) + triangle.distance);
    const double normal_dot_direction = dot(n, ray.direction);
    if (normal_dot_direction > -depth_tolerance && normal_dot_direction < depth_tolerance) {
        return false;
    }
    depth = numerator / normal_dot_direction;
    if (!depth_acceptable(depth)) return false;

    const int axis = triangle.dominant_axis;
    const Point_2d q = project(ray.initial + depth * ray.direction, axis);
    const Point_2d a = project(triangle.p1, axis);
    const Point_2d b = project(triangle.p2, axis);
    const Point_2d c = project(triangle.p3, axis);
    // Points on an edge count as inside.
    const bool within =
        edge_side(a, b, q) >= 0.0 && edge_side(b, c, q) >= 0.0 && edge_side(c, a, q) >= 0.0;
    if (within == (triangle.inverted != 0)) return false;
    ++trace().statistics.triangle_succeeded;
    return true;
}

bool Triangle::all_intersections(const Ray& ray, Prioq& queue) {
    double depth;
    if (!intersect_triangle(ray, *this, depth)) return false;
    push_prioq(queue, {depth, parent_object, ray.initial + depth * ray.direction, this});
    return true;
}

bool Triangle::inside(const Vector&) const { return false; }

Vector Triangle::normal(const Vector&) const { return normal_vector; }

Triangle* Triangle::copy(Scene_Arena& arena) const {
    Triangle* copy = arena.make<Triangle>(*this);
    copy->next_shape = nullptr;
    if (shape_texture != nullptr) copy->shape_texture = copy_texture(shape_texture, arena);
    return copy;
}

void Triangle::translate(const Vector& v, Scene_Arena& arena) {
    translate_facet(*this, v);
    translate_texture(shape_texture, v, arena);
}

// The results of compute_triangle are ignored here and below: a triangle that a transformation
// makes degenerate keeps its previous normal and axis.
void Triangle::rotate(const Vector& angles, Scene_Arena& arena) {
    rotate_facet(*this, make_rotation_transformation(angles));
    compute_triangle(*this);
    rotate_texture(shape_texture, angles, arena);
}

void Triangle::scale(const Vector& factors, Scene_Arena& arena) {
    scale_facet(*this, factors);
    // A mirroring scale turns the vertices clockwise for the edge tests, which would then pass
    // nowhere (or everywhere on the plane when inverted): put them back in order.
    if (winding(*this) < 0.0) compute_triangle(*this);
    scale_texture(shape_texture, factors, arena);
}

bool Triangle::bounding_box(Bounding_Box& box) const {
    if (inverted != 0) return false;
    // A hit is the point where the ray meets the plane, kept when its projection along the
    // dominant axis falls in the projected facet. That point is on the facet, so within the
    // vertices' box, as long as the plane goes through the vertices and the projection does not
    // flatten the facet; a transformation that made the facet degenerate can leave either
    // untrue, and then the triangle has no box.
    const double scale = max_of(max_of(length(p1), length(p2)), length(p3)) + 1.0;
    const double off_plane_limit = 1e-9 * scale;
    for (const Vector* p : {&p1, &p2, &p3}) {
        if (!(std::fabs(dot(normal_vector, *p) + distance) <= off_plane_limit)) return false;
    }
    if (!(length(cross(p1 - p2, p3 - p2)) >= degenerate_length)) return false;
    if (!(std::fabs(component(normal_vector, dominant_axis)) >= 0.25 * length(normal_vector))) {
        return false;
    }
    box = {{min_of(min_of(p1.x, p2.x), p3.x), min_of(min_of(p1.y, p2.y), p3.y),
            min_of(min_of(p1.z, p2.z), p3.z)},
           {max_of(max_of(p1.x, p2.x), p3.x), max_of(max_of(p1.y, p2.y), p3.y),
            max_of(max_of(p1.z, p2.z), p3.z)}};
    return pad_box(box);
}

void Triangle::add_miss_counts(Miss_Counts& counts) const {
    counts.count(&Statistics::triangle_tests);
}

void Triangle::invert() { inverted = inverted == 0 ? 1 : 0; }

Vector Smooth_Triangle::normal(const Vector& point) const {
    const Vector d = point - p1;
    const double m = dot(perp_scaled, d);  // 0 at p1, 1 on the edge from p2 to p3
    if (m < degenerate_length) return normal1;
    const double t =
        (component(p1, edge_axis) + component(d, edge_axis) / m - component(p2, edge_axis)) /
        edge_delta;
    const Vector a = normal1 + m * (normal2 - normal1);
    const Vector b = normal1 + m * (normal3 - normal1);
    const Vector n = a + t * (b - a);
    const double l = length(n);
    // Opposite vertex normals can cancel; the facet's own normal is the natural stand-in.
    if (l == 0.0) return normal_vector;
    return n / l;
}

Smooth_Triangle* Smooth_Triangle::copy(Scene_Arena& arena) const {
    Smooth_Triangle* copy = arena.make<Smooth_Triangle>(*this);
    copy->next_shape = nullptr;
    if (shape_texture != nullptr) copy->shape_texture = copy_texture(shape_texture, arena);
    return copy;
}

void Smooth_Triangle::translate(const Vector& v, Scene_Arena& arena) {
    translate_facet(*this, v);
    compute_triangle(*this);
    translate_texture(shape_texture, v, arena);
}

void Smooth_Triangle::rotate(const Vector& angles, Scene_Arena& arena) {
    const Transformation t = make_rotation_transformation(angles);
    rotate_facet(*this, t);
    normal1 = transform_point(normal1, t);
    normal2 = transform_point(normal2, t);
    normal3 = transform_point(normal3, t);
    compute_triangle(*this);
    rotate_texture(shape_texture, angles, arena);
}

// The vertex normals are not changed by a scale.
void Smooth_Triangle::scale(const Vector& factors, Scene_Arena& arena) {
    scale_facet(*this, factors);
    compute_triangle(*this);
    scale_texture(shape_texture, factors, arena);
}

}  // namespace lumiko
