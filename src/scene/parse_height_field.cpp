// The HEIGHT_FIELD block:
//   HEIGHT_FIELD GIF "file.gif"  [WATER_LEVEL level] [modifiers]  END_HEIGHT_FIELD
//   HEIGHT_FIELD POT "file.pot"  ...
//   HEIGHT_FIELD Declared_Field  ...
// A POT file is a GIF picture whose left half holds the whole heights and whose right half
// holds their fractions in 256ths.
#include <new>

#include "geometry/scene_arena.h"
#include "imagefiles/gif_reader.h"
#include "scene/parser_framework.h"
#include "scene/shape_blocks.h"
#include "scene/tokenizer.h"
#include "shapes/height_field.h"
#include "textures/image.h"

namespace lumiko {

namespace {

bool parse_water_level(Shape& shape) {
    if (token.token_id != WATER_LEVEL_TOKEN) return false;
    static_cast<Height_Field&>(shape).face_offsets[face_minus_y] = parse_float();
    return true;
}

}  // namespace

Shape* parse_height_field_block() {
    Shape* shape = nullptr;
    get_token();
    switch (token.token_id) {
        case IDENTIFIER_TOKEN:
            shape = copy_declared_shape(height_field_constant);
            break;
        case GIF_TOKEN:
        case POT_TOKEN: {
            const std::int16_t kind = token.token_id == GIF_TOKEN ? 0 : 1;
            Height_Field* field = create_height_field(*parse_state.arena);
            Image* picture = nullptr;
            try {
                picture = parse_state.arena->make<Image>();
            } catch (const std::bad_alloc&) {
                memory_error("Cannot allocate space for Height Field (1st message).");
            }
            get_token();
            if (token.token_id != STRING_TOKEN) parse_error(STRING_TOKEN);
            read_gif_image(*picture, token.token_string);
            field->set_grid(picture, kind);
            shape = field;
            break;
        }
        default:
            parse_error(GIF_TOKEN);
    }
    parse_shape_modifiers(
        *shape, {{END_HEIGHT_FIELD_TOKEN}, END_HEIGHT_FIELD_TOKEN, false, parse_water_level});
    return shape;
}

}  // namespace lumiko
