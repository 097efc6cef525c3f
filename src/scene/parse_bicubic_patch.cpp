// The BICUBIC_PATCH block:
//   BICUBIC_PATCH type [flatness] u_steps v_steps  <P0> ... <P15>  [modifiers]  END_BICUBIC
//   BICUBIC_PATCH Declared_Patch  [modifiers]  END_BICUBIC
// The flatness is read for types 2 and 3 only.
#include <cmath>

#include "scene/parser_framework.h"
#include "scene/shape_blocks.h"
#include "scene/tokenizer.h"
#include "shapes/bicubic_patch.h"

namespace lumiko {

namespace {

// A number truncated to a 16-bit count, held within [low, 32767].
std::int16_t truncated_count(double value, double low) {
    const double t = std::trunc(value);
    if (!(t >= low)) return static_cast<std::int16_t>(low);
    if (t > 32767.0) return 32767;
    return static_cast<std::int16_t>(t);
}

}  // namespace

Shape* parse_bicubic_patch_block() {
    Shape* shape = nullptr;
    get_token();
    switch (token.token_id) {
        case IDENTIFIER_TOKEN:
            shape = copy_declared_shape(bicubic_patch_constant);
            break;
        case PLUS_TOKEN:
        case DASH_TOKEN:
        case FLOAT_TOKEN: {
            unget_token();
            Bicubic_Patch* patch = create_bicubic_patch(*parse_state.arena);
            // Types outside 0 to 4 are kept: the patch is refused when a ray first meets it.
            patch->patch_type = truncated_count(parse_float(), -32768.0);
            if (patch->patch_type == 2 || patch->patch_type == 3) patch->flatness = parse_float();
            // Negative steps mean no steps.
            patch->u_steps = truncated_count(parse_float(), 0.0);
            patch->v_steps = truncated_count(parse_float(), 0.0);
            for (Vector& point : patch->control_points) parse_vector(point);
            precompute_patch(*patch);
            shape = patch;
            break;
        }
        default:
            parse_error(LEFT_ANGLE_TOKEN);
    }
    parse_shape_modifiers(*shape, {{END_BICUBIC_TOKEN}, END_BICUBIC_TOKEN, true});
    return shape;
}

}  // namespace lumiko
