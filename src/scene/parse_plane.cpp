// The PLANE block, for the plane N · P = value:
//   PLANE <N> value  [modifiers]  END_PLANE
//   PLANE Declared_Plane  [modifiers]  END_PLANE
#include "scene/parser_framework.h"
#include "scene/shape_blocks.h"
#include "scene/tokenizer.h"
#include "shapes/plane.h"

namespace lumiko {

Shape* parse_plane_block() {
    Shape* shape = nullptr;
    get_token();
    if (token.token_id == IDENTIFIER_TOKEN) {
        shape = copy_declared_shape(plane_constant);
    } else if (token.token_id == LEFT_ANGLE_TOKEN) {
        unget_token();
        Plane* plane = create_plane(*parse_state.arena);
        parse_vector(plane->normal_vector);
        // Stored as d in N · P + d = 0. The normal keeps its length until a SCALE.
        plane->distance = -parse_float();
        shape = plane;
    } else {
        parse_error(LEFT_ANGLE_TOKEN);
    }
    parse_shape_modifiers(*shape, {{END_PLANE_TOKEN}, END_PLANE_TOKEN});
    return shape;
}

}  // namespace lumiko
