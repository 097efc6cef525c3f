// One shape block of any kind, and the modifiers that every shape block shares.
#include <variant>

#include "geometry/csg.h"
#include "geometry/object.h"
#include "geometry/scene_arena.h"
#include "scene/parser_framework.h"
#include "scene/shape_blocks.h"
#include "scene/tokenizer.h"
#include "textures/texture.h"

namespace lumiko {

namespace {

const Shape_Block shape_blocks[] = {
    {SPHERE_TOKEN, sphere_constant, parse_sphere_block},
    {PLANE_TOKEN, plane_constant, parse_plane_block},
    {TRIANGLE_TOKEN, triangle_constant, parse_triangle_block},
    {SMOOTH_TRIANGLE_TOKEN, smooth_triangle_constant, parse_smooth_triangle_block},
    {QUADRIC_TOKEN, quadric_constant, parse_quadric_block},
    {POLY_TOKEN, poly_constant, parse_poly_block},
    {CUBIC_TOKEN, poly_constant, parse_cubic_block},
    {QUARTIC_TOKEN, poly_constant, parse_quartic_block},
    {BICUBIC_PATCH_TOKEN, bicubic_patch_constant, parse_bicubic_patch_block},
    {HEIGHT_FIELD_TOKEN, height_field_constant, parse_height_field_block},
};

// Puts a parsed TEXTURE on top of the shape's texture list. A declared (constant) texture is
// copied first, because the next lines write into its next pointer and would otherwise change the
// declaration.
void add_texture(Shape& shape, bool first_layer_only) {
    Texture* layer = parse_texture();
    if (layer->constant) layer = copy_texture(layer, *parse_state.arena);
    // With first_layer_only, the head's next is overwritten, so layers that followed it are no
    // longer reached from the shape. Example: old list A, new list X→Y: first-layer-only gives
    // X→A, otherwise X→Y→A.
    Texture* below = first_layer_only ? layer : last_layer(layer);
    below->next = shape.shape_texture;
    shape.shape_texture = layer;
}

}  // namespace

// Linear search of the table. Returns nullptr for a token that starts no shape block; callers turn
// that into a parse error.
const Shape_Block* find_shape_block(int token_id) {
    for (const Shape_Block& block : shape_blocks) {
        if (block.token_id == token_id) return &block;
    }
    return nullptr;
}

// Takes the identifier in the current token; expect_constant stops the run if it is undeclared or
// not of constant_type. The shape is copied into the arena, so modifiers that follow change only
// this instance and not the declaration.
Shape* copy_declared_shape(int constant_type) {
    const Constant& constant = expect_constant({constant_type});
    return std::get<Shape*>(constant.data)->copy(*parse_state.arena);
}

// Handles the transformation keyword already in the current token. Returns false without reading
// anything when the token is none of them, so the caller can try other modifiers.
bool parse_shape_transformation(Shape& shape) {
    Scene_Arena& arena = *parse_state.arena;
    Vector v;
    switch (token.token_id) {
        case TRANSLATE_TOKEN:
            parse_vector(v);
            shape.translate(v, arena);
            return true;
        case ROTATE_TOKEN:
            parse_vector(v);
            shape.rotate(v, arena);
            return true;
        case SCALE_TOKEN:
            // Refuses a zero factor on any axis; negative factors pass.
            parse_scale_factors(v);
            shape.scale(v, arena);
            return true;
        case INVERSE_TOKEN:
            shape.invert();
            return true;
        default:
            return false;
    }
}

// Reads modifiers until one of rules.end_ids, which is consumed. End tokens are checked first,
// then transformations, then COLOUR and TEXTURE, then the block's own handler. Anything else is a
// parse error that names rules.expected_id.
void parse_shape_modifiers(Shape& shape, const Shape_Modifier_Rules& rules) {
    for (;;) {
        get_token();
        for (int end_id : rules.end_ids) {
            if (token.token_id == end_id) return;
        }
        if (parse_shape_transformation(shape)) continue;
        switch (token.token_id) {
            case COLOUR_TOKEN:
                // Each COLOUR replaces the pointer with a fresh arena colour, so the last one
                // written wins.
                shape.shape_colour = create_colour();
                parse_colour(*shape.shape_colour);
                break;
            case TEXTURE_TOKEN:
                add_texture(shape, rules.first_layer_only);
                break;
            default:
                // extra lets a block accept its own keywords, such as STURM for polynomials. It
                // returns false for tokens it does not know.
                if (rules.extra == nullptr || !rules.extra(shape)) parse_error(rules.expected_id);
                break;
        }
    }
}

// CSG keywords go to parse_csg with the parent; every other keyword is looked up in the block
// table.
Shape* parse_shape(Object* parent) {
    get_token();
    switch (token.token_id) {
        case UNION_TOKEN:
            return parse_csg(Csg_Kind::union_kind, parent);
        case INTERSECTION_TOKEN:
            return parse_csg(Csg_Kind::intersection_kind, parent);
        case DIFFERENCE_TOKEN:
            return parse_csg(Csg_Kind::difference_kind, parent);
        default:
            break;
    }
    const Shape_Block* block = find_shape_block(token.token_id);
    // parse_error throws, so block is not null after this line.
    if (block == nullptr) parse_error(QUADRIC_TOKEN);
    Shape* shape = block->parse();
    // Set only after the block has read everything, including its modifiers.
    shape->parent_object = parent;
    return shape;
}

}  // namespace lumiko
