// Height fields: a grid of triangles whose heights are a picture's pixel values, placed in the
// world by a transformation of their own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "geometry/shape.h"
#include "geometry/vector.h"

namespace lumiko {

struct Image;

// Face order of the grid's box.
enum Height_Field_Face {
    face_plus_x,
    face_minus_x,
    face_plus_y,
    face_minus_y,
    face_plus_z,
    face_minus_z
};

struct Height_Field : Shape {
    Height_Field() : Shape(height_field_type) {}
    Height_Field(const Height_Field&) = default;

    bool all_intersections(const Ray& ray, Prioq& queue) override;
    bool inside(const Vector& point) const override;
    Vector normal(const Vector& point) const override;
    Height_Field* copy(Scene_Arena& arena) const override;
    void translate(const Vector& v, Scene_Arena& arena) override;
    void rotate(const Vector& angles, Scene_Arena& arena) override;
    void scale(const Vector& factors, Scene_Arena& arena) override;
    void invert() override;

    // The bottom of the box: 0 unless WATER_LEVEL raises (or lowers) it.
    double water_level() const { return face_offsets[face_minus_y]; }
    // Sets the grid size from the picture and the box faces to match.
    void set_grid(const Image* picture, std::int16_t kind);

    std::optional<Transformation> transformation;  // grid frame to world
    std::int16_t source_kind = 0;                  // 0 GIF, one height a pixel; 1 POT, two pixels
    std::array<Vector, 6> face_normals{
        {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}};
    std::array<double, 6> face_offsets{1, 0, 1, 0, 1, 0};
    // Held wider than 16 bits: pictures may be up to 65535 pixels wide.
    int grid_width = 1;
    int grid_depth = 1;
    const Image* image = nullptr;  // shared with copies; owned by the scene
};

Height_Field* create_height_field(Scene_Arena& arena);

// The height at grid point (i, k): 0 outside the grid.
double vertex_height(const Height_Field& field, int i, int k);

// The nearest hit of the world ray, as a depth along it. Counts the Height field tests and
// succeeded.
bool find_height_field_hit(const Height_Field& field, const Ray& ray, double& depth);

}  // namespace lumiko
