// Quadrics.
//
//   QUADRIC <A B C> <D E F> <G H I> J
//       [COLOUR ...] [TEXTURE ... END_TEXTURE] [TRANSLATE <v>] [ROTATE <v>] [SCALE <v>] [INVERSE]
//   END_QUADRIC
#include "shapes/quadric.h"

#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "platform/math_errors.h"
#include "run/trace_state.h"
#include "textures/texture.h"

namespace lumiko {

// The new quadric keeps the header's defaults, among them non_zero_square_terms of 0, under which
// intersect_quadric leaves the t² coefficient at 0 until the scene reader sets the flag.
Quadric* create_quadric(Scene_Arena& arena) { return arena.make<Quadric>(); }

namespace {

// A x0² + B y0² + C z0² + G x0 + H y0 + I z0 + J; `squares` holds x0², y0², z0².
double constant_part(const Quadric& q, const Vector& origin, const Vector& squares) {
    // The mixed products D x0 y0, E x0 z0 and F y0 z0 are left out; intersect_quadric adds them
    // from the ray's initial_xy terms, so the cached and the freshly computed values stand for the
    // same part of Q(o).
    return q.square_terms.x * squares.x + q.square_terms.y * squares.y +
           q.square_terms.z * squares.z + q.linear_terms.x * origin.x +
           q.linear_terms.y * origin.y + q.linear_terms.z * origin.z + q.constant;
}

}  // namespace

void Quadric::prepare_for_trace(const Trace_Preparation& preparation) {
    const Vector& o = preparation.view_location;
    // Stored so that intersect_quadric uses the cached value only for a primary ray whose start
    // equals this point exactly.
    cache.origin = o;
    cache.constant_part = constant_part(*this, o, {o.x * o.x, o.y * o.y, o.z * o.z});
    // transform_quadric and invert clear this flag, so any change to the coefficients after this
    // call makes each ray compute the value itself again.
    cache.primary_cached = 1;
}

bool intersect_quadric(const Ray& ray, const Quadric& quadric, double& depth1, double& depth2) {
    ++trace().statistics.quadric_tests;
    // The ray's squares and cross products of origin and direction are filled on demand and reused
    // by later quadric tests of the same ray while its flag stays set.
    if (ray.quadric_terms_valid == 0) make_ray_quadric_terms(ray);
    const Quadric_Terms& terms = ray.quadric.terms;
    const Vector& sq = quadric.square_terms;
    const Vector& mx = quadric.mixed_terms;
    const Vector& ln = quadric.linear_terms;
    const Vector& d = ray.direction;

    double a = 0.0;
    // Substituting p = o + t·d turns Q into a t² + b t + c; with the flag at 0, a stays 0 and the
    // ray is solved as a linear equation.
    if (quadric.non_zero_square_terms != 0) {
        a = sq.x * terms.direction_2.x + sq.y * terms.direction_2.y + sq.z * terms.direction_2.z +
            mx.x * terms.direction_xy.x + mx.y * terms.direction_xy.y + mx.z * terms.direction_xy.z;
    }
    const double b = 2.0 * (sq.x * terms.initial_x_direction.x + sq.y * terms.initial_x_direction.y +
                            sq.z * terms.initial_x_direction.z) +
                     ln.x * d.x + ln.y * d.y + ln.z * d.z + mx.x * terms.mixed_xy.x +
                     mx.y * terms.mixed_xy.y + mx.z * terms.mixed_xy.z;
    const Quadric_Primary_Cache& cache = quadric.cache;
    // A secondary ray, a primary ray from another point, or a cache cleared by a transformation
    // recomputes this part from the ray's squared origin.
    const double k = is_primary_ray(ray) && cache.primary_cached != 0 && cache.origin == ray.initial
                         ? cache.constant_part
                         : constant_part(quadric, ray.initial, terms.initial_2);
    const double c =
        k + mx.x * terms.initial_xy.x + mx.y * terms.initial_xy.y + mx.z * terms.initial_xy.z;

    if (a != 0.0) {
        const double disc = b * b - 4.0 * a * c;
        // A zero discriminant is a tangent ray with its double root.
        if (disc < 0.0) return false;
        const double s = checked_sqrt(disc);
        // For a = 1, b = −4, c = 3: disc = 4, s = 2, depth1 = 3 and depth2 = 1; with a > 0 depth1
        // is the farther root, with a < 0 the nearer one.
        depth1 = (-b + s) / (2.0 * a);
        depth2 = (-b - s) / (2.0 * a);
    } else {
        // With a = b = 0, Q is constant along the ray, so it never crosses the surface; with b ≠ 0
        // the single root goes into both depths.
        if (b == 0.0) return false;
        depth1 = depth2 = -c / b;
    }
    // A depth outside the window is replaced by the other one, so the caller sees equal depths and
    // pushes one hit; if neither is acceptable the test fails and is not counted as a success.
    if (depth_acceptable(depth1)) {
        if (!depth_acceptable(depth2)) depth2 = depth1;
    } else if (depth_acceptable(depth2)) {
        depth1 = depth2;
    } else {
        return false;
    }
    ++trace().statistics.quadric_succeeded;
    return true;
}

bool Quadric::all_intersections(const Ray& ray, Prioq& queue) {
    double depth1;
    double depth2;
    if (!intersect_quadric(ray, *this, depth1, depth2)) return false;
    push_prioq(queue, {depth1, parent_object, ray.initial + depth1 * ray.direction, this});
    // Equal depths come from a single accepted depth, the linear case or a tangent's double root;
    // pushing once avoids a duplicate queue entry.
    if (depth2 != depth1) {
        push_prioq(queue, {depth2, parent_object, ray.initial + depth2 * ray.direction, this});
    }
    return true;
}

bool Quadric::inside(const Vector& p) const {
    const double value =
        square_terms.x * p.x * p.x + square_terms.y * p.y * p.y + square_terms.z * p.z * p.z +
        mixed_terms.x * p.x * p.y + mixed_terms.y * p.x * p.z + mixed_terms.z * p.y * p.z +
        linear_terms.x * p.x + linear_terms.y * p.y + linear_terms.z * p.z + constant;
    return value < depth_tolerance;
}

Vector Quadric::normal(const Vector& p) const {
    // Each component is a partial derivative; for example ∂Q/∂x = 2A x + D y + E z + G, with D and
    // E the xy and xz factors.
    const Vector n{
        2.0 * square_terms.x * p.x + mixed_terms.x * p.y + mixed_terms.y * p.z + linear_terms.x,
        2.0 * square_terms.y * p.y + mixed_terms.x * p.x + mixed_terms.z * p.z + linear_terms.y,
        2.0 * square_terms.z * p.z + mixed_terms.y * p.x + mixed_terms.z * p.y + linear_terms.z};
    const double l = length(n);
    // At a point where the gradient vanishes (a cone's apex) any direction will do.
    if (l == 0.0) return Vector{1, 0, 0};
    return n / l;
}

void quadric_to_matrix(const Quadric& q, Matrix& m) {
    // Only the upper triangle receives the off-diagonal factors, so p·M·pᵀ counts each of them
    // once; for example, D x y comes from m(0, 1) alone.
    make_zero_matrix(m);
    m(0, 0) = q.square_terms.x;
    m(1, 1) = q.square_terms.y;
    m(2, 2) = q.square_terms.z;
    m(0, 1) = q.mixed_terms.x;
    m(0, 2) = q.mixed_terms.y;
    m(1, 2) = q.mixed_terms.z;
    m(0, 3) = q.linear_terms.x;
    m(1, 3) = q.linear_terms.y;
    m(2, 3) = q.linear_terms.z;
    m(3, 3) = q.constant;
}

void matrix_to_quadric(const Matrix& m, Quadric& q) {
    q.square_terms = {m(0, 0), m(1, 1), m(2, 2)};
    // After a transformation the matrix is full, and an xy product arises from both m(0, 1) and
    // m(1, 0), so each pair is summed.
    q.mixed_terms = {m(0, 1) + m(1, 0), m(0, 2) + m(2, 0), m(1, 2) + m(2, 1)};
    q.linear_terms = {m(0, 3) + m(3, 0), m(1, 3) + m(3, 1), m(2, 3) + m(3, 2)};
    q.constant = m(3, 3);
}

// Points move as p' = p·F, so the surface Q(p) = 0 becomes Q(p'·N) = p'·(N M Nᵀ)·p'ᵀ = 0 with
// N = F⁻¹.
void transform_quadric(Quadric& quadric, const Transformation& transformation) {
    Matrix m;
    quadric_to_matrix(quadric, m);
    multiply_matrices(m, transformation.inverse, m);
    Matrix transposed;
    transpose_matrix(transposed, transformation.inverse);
    multiply_matrices(m, m, transposed);
    matrix_to_quadric(m, quadric);
    // The cached constant part belonged to the old coefficients; until prepare_for_trace runs
    // again, every ray computes it.
    quadric.cache.primary_cached = 0;
}

Quadric* Quadric::copy(Scene_Arena& arena) const {
    // The copy constructor carries over every field, including parent_object and the primary
    // cache; next_shape is cleared so the copy is not linked into the original's list.
    Quadric* copy = arena.make<Quadric>(*this);
    copy->next_shape = nullptr;
    // The copy holds copy_texture's result in place of the original's pointer; without a texture
    // it keeps null.
    if (shape_texture != nullptr) copy->shape_texture = copy_texture(shape_texture, arena);
    return copy;
}

void Quadric::translate(const Vector& v, Scene_Arena& arena) {
    transform_quadric(*this, make_translation_transformation(v));
    // The texture is transformed with the same vector as the surface, after the coefficients.
    translate_texture(shape_texture, v, arena);
}

void Quadric::rotate(const Vector& angles, Scene_Arena& arena) {
    transform_quadric(*this, make_rotation_transformation(angles));
    rotate_texture(shape_texture, angles, arena);
}

void Quadric::scale(const Vector& factors, Scene_Arena& arena) {
    transform_quadric(*this, make_scaling_transformation(factors));
    scale_texture(shape_texture, factors, arena);
}

void Quadric::invert() {
    // Negating every coefficient flips the sign of Q, so inside and outside swap: for x² + y² + z²
    // − 1 the centre's value −1 becomes 1, and the gradient and normal flip with it.
    square_terms = -square_terms;
    mixed_terms = -mixed_terms;
    linear_terms = -linear_terms;
    constant = -constant;
    cache.primary_cached = 0;
}

}  // namespace lumiko
