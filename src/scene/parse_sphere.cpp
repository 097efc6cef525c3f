// The SPHERE block:
//   SPHERE <centre> radius  [modifiers]  END_SPHERE
//   SPHERE Declared_Sphere  [modifiers]  END_SPHERE
#include "scene/parser_framework.h"
#include "scene/shape_blocks.h"
#include "scene/tokenizer.h"
#include "shapes/sphere.h"

namespace lumiko {

Shape* parse_sphere_block() {
    Shape* shape = nullptr;
    get_token();
    if (token.token_id == IDENTIFIER_TOKEN) {
        shape = copy_declared_shape(sphere_constant);
    } else if (token.token_id == LEFT_ANGLE_TOKEN) {
        unget_token();
        Sphere* sphere = create_sphere(*parse_state.arena);
        parse_vector(sphere->center);
        // Any radius is taken as written: a negative one turns the normal inward.
        sphere->set_radius(parse_float());
        shape = sphere;
    } else {
        parse_error(LEFT_ANGLE_TOKEN);
    }
    parse_shape_modifiers(*shape, {{END_SPHERE_TOKEN}, END_SPHERE_TOKEN});
    return shape;
}

}  // namespace lumiko
