// The shape blocks of the scene language. Each kind has its own file with one block function;
// the table in parse_shapes.cpp maps its keyword to it, so a new kind adds a file and a row.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace lumiko {

struct Shape;

struct Shape_Block {
    std::int16_t token_id;       // the keyword that opens the block
    std::int16_t constant_type;  // the declared type its IDENTIFIER form accepts
    Shape* (*parse)();           // called after the keyword; returns the finished shape
};

// The block of a primitive shape keyword, or nullptr (CSG keywords are not in the table).
const Shape_Block* find_shape_block(int token_id);

// How the modifiers after a block's defining values end and what else they accept.
struct Shape_Modifier_Rules {
    std::initializer_list<int> end_ids;  // any of them ends the block
    int expected_id;                     // named when something else is found
    // Polynomials and patches keep only the first layer of a TEXTURE, placed on top.
    bool first_layer_only = false;
    // Kind-specific items (STURM, WATER_LEVEL): returns true when it took the current token.
    bool (*extra)(Shape& shape) = nullptr;
};

// TRANSLATE, ROTATE and SCALE (with their vector) and INVERSE, applied to the shape at once
// through its own methods. Returns false, reading nothing, when the current token is none of them.
bool parse_shape_transformation(Shape& shape);

// Reads COLOUR, TEXTURE, the transformations and the kind's extras until an end keyword.
void parse_shape_modifiers(Shape& shape, const Shape_Modifier_Rules& rules);

// A copy of the declared shape named by the current IDENTIFIER token, which must be of `type`.
Shape* copy_declared_shape(int constant_type);

Shape* parse_sphere_block();
Shape* parse_plane_block();
Shape* parse_triangle_block();
Shape* parse_smooth_triangle_block();
Shape* parse_quadric_block();
Shape* parse_poly_block();
Shape* parse_cubic_block();
Shape* parse_quartic_block();
Shape* parse_bicubic_patch_block();
Shape* parse_height_field_block();

}  // namespace lumiko
