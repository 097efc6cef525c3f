// The QUADRIC block, for A x² + B y² + C z² + D xy + E xz + F yz + G x + H y + I z + J = 0:
//   QUADRIC <A B C> <D E F> <G H I> J  [modifiers]  END_QUADRIC
//   QUADRIC Declared_Quadric  [modifiers]  END_QUADRIC
#include "scene/parser_framework.h"
#include "scene/shape_blocks.h"
#include "scene/tokenizer.h"
#include "shapes/quadric.h"

namespace lumiko {

Shape* parse_quadric_block() {
    Shape* shape = nullptr;
    get_token();
    if (token.token_id == IDENTIFIER_TOKEN) {
        shape = copy_declared_shape(quadric_constant);
    } else if (token.token_id == LEFT_ANGLE_TOKEN) {
        unget_token();
        Quadric* quadric = create_quadric(*parse_state.arena);
        parse_vector(quadric->square_terms);
        parse_vector(quadric->mixed_terms);
        parse_vector(quadric->linear_terms);
        quadric->constant = parse_float();
        const Vector& sq = quadric->square_terms;
        const Vector& mx = quadric->mixed_terms;
        const bool flat =
            sq.x == 0.0 && sq.y == 0.0 && sq.z == 0.0 && mx.x == 0.0 && mx.y == 0.0 && mx.z == 0.0;
        quadric->non_zero_square_terms = flat ? 0 : 1;
        shape = quadric;
    } else {
        parse_error(LEFT_ANGLE_TOKEN);
    }
    parse_shape_modifiers(*shape, {{END_QUADRIC_TOKEN}, END_QUADRIC_TOKEN});
    return shape;
}

}  // namespace lumiko
