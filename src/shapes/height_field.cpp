// Height fields.
//
//   HEIGHT_FIELD GIF "file.gif"   (or POT "file.pot")
//       [WATER_LEVEL level] [COLOUR ...] [TEXTURE ... END_TEXTURE]
//       [TRANSLATE <v>] [ROTATE <v>] [SCALE <v>] [INVERSE]
//   END_HEIGHT_FIELD
//
// In its own frame the grid lies in the x-z plane, x from 0 to grid_width, z from 0 to
// grid_depth, heights 0 to 255; the ray is carried into that frame, clipped to the box and
// walked cell by cell with integer error terms.
#include "shapes/height_field.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "run/options.h"
#include "run/trace_state.h"
#include "textures/image.h"
#include "textures/texture.h"

namespace lumiko {

namespace {

// Faces and triangles nearer to parallel than this are skipped.
constexpr double parallel_limit = 0.001;
constexpr double least_depth = 0.001;
constexpr double greatest_depth = 10000000.0;
// Slopes of the cell walk are scaled by this before they become integers.
constexpr double slope_scale = 10000.0;

bool depth_in_range(double t) { return t > least_depth && t < greatest_depth; }

struct Box_Hit {
    int faces = 0;
    double depth1 = 0.0;
    double depth2 = 0.0;
};

bool inside_box(const Height_Field& field, const Vector& p) {
    return p.x >= 0.0 && p.x < field.grid_width && p.y >= field.water_level() && p.y < 256.0 &&
           p.z >= 0.0 && p.z < field.grid_depth;
}

// The faces the ray's line meets in front of the origin; a ray that starts in the box meets
// one, and its walk starts at the origin.
Box_Hit box_test(const Height_Field& field, const Vector& o, const Vector& d) {
    const auto& offsets = field.face_offsets;
    Box_Hit hit;
    for (int f = 0; f < 6 && hit.faces < 2; ++f) {
        const Vector& n = field.face_normals[static_cast<std::size_t>(f)];
        const double v = dot(n, d);
        if (v >= -parallel_limit && v <= parallel_limit) continue;
        const double t = -(dot(n, o) + offsets[static_cast<std::size_t>(f)]) / v;
        if (!depth_in_range(t)) continue;
        const Vector p = o + t * d;
        const bool x_in = p.x >= 0.0 && p.x + offsets[face_plus_x] < 0.0;
        const bool y_in = p.y >= field.water_level() && p.y + offsets[face_plus_y] < 0.0;
        const bool z_in = p.z >= 0.0 && p.z + offsets[face_plus_z] < 0.0;
        const int axis = f / 2;
        const bool in = axis == 0 ? y_in && z_in : axis == 1 ? x_in && z_in : x_in && y_in;
        if (!in) continue;
        (hit.faces == 0 ? hit.depth1 : hit.depth2) = t;
        ++hit.faces;
    }
    if (hit.faces == 1) {
        if (!inside_box(field, o)) {
            hit.faces = 0;
        } else {
            hit.depth2 = 0.0;
            hit.faces = 2;
        }
    }
    return hit;
}

// The nearer of the cell's two triangles that the ray meets within the height window.
bool cell_test(const Height_Field& field, const Vector& o, const Vector& d, int i, int k,
               double y_low, double y_high, double& depth) {
    const double h00 = vertex_height(field, i, k);
    const double h10 = vertex_height(field, i + 1, k);
    const double h01 = vertex_height(field, i, k + 1);
    const double h11 = vertex_height(field, i + 1, k + 1);
    const double x0 = i;
    const double z0 = k;
    const Vector triangles[2][3] = {
        {{x0, h00, z0}, {x0 + 1, h10, z0}, {x0, h01, z0 + 1}},
        {{x0 + 1, h11, z0 + 1}, {x0, h01, z0 + 1}, {x0 + 1, h10, z0}},
    };
    bool found = false;
    for (int which = 0; which < 2; ++which) {
        const Vector* c = triangles[which];
        const double highest = std::max({c[0].y, c[1].y, c[2].y});
        const double lowest = std::min({c[0].y, c[1].y, c[2].y});
        if (highest < y_low || lowest > y_high) continue;
        const Vector n = cross(c[2] - c[0], c[1] - c[0]);
        const double v = dot(n, d);
        if (v >= -parallel_limit && v <= parallel_limit) continue;
        const double t = dot(n, c[0] - o) / v;
        if (!depth_in_range(t)) continue;
        const double u = o.x + t * d.x - i;
        const double w = o.z + t * d.z - k;
        const bool accepted = which == 0 ? u >= 0.0 && w >= 0.0 && u + w <= 1.0
                                         : u <= 1.0 && w <= 1.0 && u + w >= 1.0;
        if (!accepted) continue;
        if (!found || t < depth) depth = t;
        found = true;
    }
    return found;
}

// A coordinate truncated to a cell index; values far outside any grid (or not numbers) give a
// cell outside it rather than an undefined conversion.
int cell_of(double coordinate) {
    if (!(coordinate > -1e9 && coordinate < 1e9)) return -1;
    return static_cast<int>(coordinate);
}

int sign_of(double v) { return v > 0.0 ? 1 : v < 0.0 ? -1 : 0; }

// |v × slope_scale| as an integer, truncated before the absolute value is taken.
std::int64_t scaled_slope(double v) {
    return std::llabs(static_cast<std::int64_t>(v * slope_scale));
}

// The fraction of the start cell already behind the entry point along one axis.
double start_fraction(double entry, int cell, double delta) {
    return delta >= 0.0 ? entry - cell : cell + 1 - entry;
}

// The walk over the cells under the ray's path from the entry to the exit point. Walking along
// x, each step moves one cell in x and at most one in z (the error term says when); the height
// window holds the ray's heights over the cell, so cells wholly above or below it are skipped.
bool walk_cells(const Height_Field& field, const Vector& o, const Vector& d, const Vector& entry,
                const Vector& exit, double& depth) {
    int i = cell_of(entry.x);
    int k = cell_of(entry.z);
    if (d.x == 0.0 && d.z == 0.0) {
        // A vertical ray stays over one cell: solve it there with no window.
        const double infinity = std::numeric_limits<double>::infinity();
        return cell_test(field, o, d, i, k, -infinity, infinity, depth);
    }
    const double dx = exit.x - entry.x;
    const double dz = exit.z - entry.z;
    const int step_x = sign_of(dx);
    const int step_z = sign_of(dz);
    const std::int64_t a_x = scaled_slope(dx);
    const std::int64_t a_z = scaled_slope(dz);
    const std::int64_t m = std::max(a_x, a_z);
    const int n = std::max(static_cast<int>(std::fabs(dx)), static_cast<int>(std::fabs(dz)));
    std::int64_t e_x = static_cast<std::int64_t>(m * start_fraction(entry.x, i, dx));
    std::int64_t e_z = static_cast<std::int64_t>(m * start_fraction(entry.z, k, dz));

    if (a_z > a_x) {
        const double s = d.y / d.z;
        double y_low = entry.y - std::fabs(s);
        double y_high = entry.y + std::fabs(s);
        for (int step = 0; step <= n; ++step) {
            if (cell_test(field, o, d, i, k, y_low, y_high, depth)) return true;
            e_x += a_x;
            if (e_x >= a_z) {
                e_x -= a_z;
                if (cell_test(field, o, d, i + step_x, k, y_low, y_high, depth)) return true;
                if (cell_test(field, o, d, i, k + step_z, y_low, y_high, depth)) return true;
                i += step_x;
            }
            k += step_z;
            y_low += s;
            y_high += s;
        }
        return false;
    }
    const double s = d.y / d.x;
    double y_low = entry.y - std::fabs(s);
    double y_high = entry.y + std::fabs(s);
    for (int step = 0; step <= n; ++step) {
        if (cell_test(field, o, d, i, k, y_low, y_high, depth)) return true;
        e_z += a_z;
        if (e_z >= a_x) {
            e_z -= a_x;
            if (cell_test(field, o, d, i, k + step_z, y_low, y_high, depth)) return true;
            if (cell_test(field, o, d, i + step_x, k, y_low, y_high, depth)) return true;
            k += step_z;
        }
        i += step_x;
        y_low += s;
        y_high += s;
    }
    return false;
}

Vector to_grid(const Height_Field& field, const Vector& p) {
    return field.transformation ? inverse_transform_point(p, *field.transformation) : p;
}

Vector to_world(const Height_Field& field, const Vector& p) {
    return field.transformation ? transform_point(p, *field.transformation) : p;
}

Transformation& own_transformation(Height_Field& field) {
    if (!field.transformation) {
        Transformation identity;
        make_identity_matrix(identity.forward);
        make_identity_matrix(identity.inverse);
        field.transformation = identity;
    }
    return *field.transformation;
}

}  // namespace

Height_Field* create_height_field(Scene_Arena& arena) { return arena.make<Height_Field>(); }

void Height_Field::set_grid(const Image* picture, std::int16_t kind) {
    image = picture;
    source_kind = kind;
    grid_depth = picture->iheight;
    grid_width = kind == 0 ? picture->iwidth : picture->iwidth / 2;
    face_offsets[face_plus_x] = -grid_width;
    face_offsets[face_plus_y] = -256.0;
    face_offsets[face_plus_z] = -grid_depth;
}

double vertex_height(const Height_Field& field, int i, int k) {
    double height = 0.0;
    if (field.image != nullptr && i >= 0 && i < field.grid_width && k >= 0 &&
        k < field.grid_depth) {
        const std::size_t row = static_cast<std::size_t>(field.grid_depth - 1 - k);
        const std::uint8_t* bytes =
            row < field.image->rows.size() ? field.image->rows[row].index : nullptr;
        if (bytes != nullptr) {
            height = bytes[i];
            if (field.source_kind == 1) height += bytes[i + field.grid_width] / 256.0;
        }
    }
    if (options.has(debug)) std::printf("Returning vertex height as %f", height);
    return height;
}

bool find_height_field_hit(const Height_Field& field, const Ray& ray, double& depth) {
    ++trace().statistics.height_field_tests;
    const Vector o = to_grid(field, ray.initial);
    Vector d = to_grid(field, ray.initial + ray.direction) - o;
    const double l = field.transformation ? length(d) : 1.0;
    d = d / l;

    const Box_Hit box = box_test(field, o, d);
    if (box.faces == 0) return false;
    const Vector entry = o + std::min(box.depth1, box.depth2) * d;
    const Vector exit = o + std::max(box.depth1, box.depth2) * d;
    double cell_depth = 0.0;
    if (!walk_cells(field, o, d, entry, exit, cell_depth)) return false;
    depth = cell_depth / l;
    ++trace().statistics.height_field_succeeded;
    return true;
}

bool Height_Field::all_intersections(const Ray& ray, Prioq& queue) {
    double depth;
    if (!find_height_field_hit(*this, ray, depth)) return false;
    push_prioq(queue, {depth, parent_object, ray.initial + depth * ray.direction, this});
    return true;
}

bool Height_Field::inside(const Vector&) const { return false; }

Vector Height_Field::normal(const Vector& point) const {
    const Vector p = to_grid(*this, point);
    const int i = cell_of(p.x);
    const int k = cell_of(p.z);
    const double u = p.x - i;
    const double w = p.z - k;
    const double x0 = i;
    const double z0 = k;
    Vector corners[3];
    if (u + w <= 1.0) {
        corners[0] = {x0, vertex_height(*this, i, k), z0};
        corners[1] = {x0 + 1, vertex_height(*this, i + 1, k), z0};
        corners[2] = {x0, vertex_height(*this, i, k + 1), z0 + 1};
    } else {
        corners[0] = {x0 + 1, vertex_height(*this, i + 1, k + 1), z0 + 1};
        corners[1] = {x0, vertex_height(*this, i, k + 1), z0 + 1};
        corners[2] = {x0 + 1, vertex_height(*this, i + 1, k), z0};
    }
    // The corners are carried into the world rather than the normal, which keeps it right under
    // uneven scaling.
    for (Vector& c : corners) c = to_world(*this, c);
    return normalize(cross(corners[2] - corners[0], corners[1] - corners[0]));
}

Height_Field* Height_Field::copy(Scene_Arena& arena) const {
    Height_Field* copy = arena.make<Height_Field>(*this);
    copy->next_shape = nullptr;
    if (shape_texture != nullptr) copy->shape_texture = copy_texture(shape_texture, arena);
    return copy;
}

void Height_Field::translate(const Vector& v, Scene_Arena& arena) {
    compose_transformations(own_transformation(*this), make_translation_transformation(v));
    translate_texture(shape_texture, v, arena);
}

void Height_Field::rotate(const Vector& angles, Scene_Arena& arena) {
    compose_transformations(own_transformation(*this), make_rotation_transformation(angles));
    rotate_texture(shape_texture, angles, arena);
}

void Height_Field::scale(const Vector& factors, Scene_Arena& arena) {
    compose_transformations(own_transformation(*this), make_scaling_transformation(factors));
    scale_texture(shape_texture, factors, arena);
}

// INVERSE is accepted and changes nothing: a height field has no inside.
void Height_Field::invert() {}

}  // namespace lumiko
