// The picture map blocks. Each names a picture, optionally after a gradient vector (and, for
// the image and bump maps, a map type), then takes options up to its end keyword:
//   IMAGEMAP [<gx, gy, gz>] [type] GIF|IFF|DUMP "file"
//       ONCE INTERPOLATE n MAPTYPE n USE_COLOUR USE_INDEX ALPHA (ALL v | register v) END_MAP
//   BUMPMAP  ... as IMAGEMAP, with BUMPSIZE n in place of ALPHA                      END_MAP
//   GOUGEMAP [<gx, gy, gz>] GIF|IFF|DUMP "file" ... BUMPSIZE n GOUGESIZE n          END_MAP
//   MATERIAL_MAP [<gx, gy, gz>] GIF|IFF|DUMP "file" ONCE INTERPOLATE MAPTYPE
//       TEXTURE ... END_TEXTURE ...                                          END_MATERIAL_MAP
#include "scene/parse_maps.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "geometry/scene_arena.h"
#include "imagefiles/dump_format.h"
#include "imagefiles/gif_reader.h"
#include "imagefiles/iff_reader.h"
#include "scene/parser_framework.h"
#include "scene/tokenizer.h"
#include "textures/image.h"

namespace lumiko {
namespace {

struct Map_Kind {
    int keyword_id;
    int end_id;
    std::int16_t use_colour;
    bool takes_map_type;  // a number before the picture's format
};

constexpr Map_Kind map_kinds[] = {
    {IMAGEMAP_TOKEN, END_MAP_TOKEN, 1, true},
    {BUMPMAP_TOKEN, END_MAP_TOKEN, 1, true},
    {GOUGEMAP_TOKEN, END_MAP_TOKEN, 0, false},
    {MATERIAL_MAP_TOKEN, END_MATERIAL_MAP_TOKEN, 0, false},
};

// The whole part of a number, held within the range of the field it goes into.
long whole_part(double value, long low, long high) {
    if (!(value > static_cast<double>(low))) return low;
    if (!(value < static_cast<double>(high))) return high;
    return static_cast<long>(value);
}

std::int16_t whole_int16(double value) {
    return static_cast<std::int16_t>(whole_part(value, INT16_MIN, INT16_MAX));
}

std::uint16_t whole_uint16(double value) {
    return static_cast<std::uint16_t>(whole_part(value, 0, UINT16_MAX));
}

// The source: an optional gradient and map type, then the format and the file name.
void parse_picture_source(Image& image, const Map_Kind& kind) {
    for (;;) {
        get_token();
        switch (token.token_id) {
            case LEFT_ANGLE_TOKEN:
                unget_token();
                parse_vector(image.gradient);
                break;
            case FLOAT_TOKEN:
            case PLUS_TOKEN:
            case DASH_TOKEN:
                if (!kind.takes_map_type) parse_error(DUMP_TOKEN);
                unget_token();
                image.map_type = whole_int16(parse_float());
                break;
            case GIF_TOKEN:
            case IFF_TOKEN:
            case DUMP_TOKEN: {
                const int format = token.token_id;
                get_token();
                if (token.token_id != STRING_TOKEN) parse_error(STRING_TOKEN);
                const std::string file_name = token.token_string;
                if (format == GIF_TOKEN) {
                    read_gif_image(image, file_name.c_str());
                } else if (format == IFF_TOKEN) {
                    read_iff_image(image, file_name.c_str());
                } else {
                    read_dump_image(image, file_name.c_str());
                }
                return;
            }
            default:
                parse_error(DUMP_TOKEN);
        }
    }
}

// ALPHA ALL v sets every palette entry's transmit to v; ALPHA r v sets entry r's to v x 255.
// Tokens before either form are passed over, but not the end of the file.
void parse_alpha(Image& image) {
    for (;;) {
        get_token();
        if (token.token_id == END_OF_FILE_TOKEN) parse_error(FLOAT_TOKEN);
        if (token.token_id == ALL_TOKEN) {
            const std::uint16_t transmit = whole_uint16(parse_float());
            for (Image_Colour& entry : image.colour_table) entry.transmit = transmit;
            return;
        }
        if (token.token_id == FLOAT_TOKEN) {
            const double reg = std::trunc(token.token_float + 0.01);
            const double value = parse_float();
            if (image.colour_table.empty()) {
                memory_error("Can't apply ALPHA to a non colour-mapped image\n");
            }
            if (reg < 0.0 || reg >= image.colour_count) {
                memory_error("ALPHA colour register value out of range.\n");
            }
            image.colour_table[static_cast<std::size_t>(reg)].transmit =
                whole_uint16(value * 255.0);
            return;
        }
    }
}

// A material list entry: shared results (the default texture, a declared one) are copied, so
// that linking the list never changes a texture that other blocks use.
Texture* material_entry() {
    Texture* entry = parse_texture();
    if (entry->constant) entry = copy_texture(entry, *parse_state.arena);
    return entry;
}

}  // namespace

void parse_picture_map(Texture& texture, int keyword_id) {
    const Map_Kind* kind = &map_kinds[0];
    for (const Map_Kind& k : map_kinds) {
        if (k.keyword_id == keyword_id) kind = &k;
    }
    Image* image = parse_state.arena->make<Image>();
    image->use_colour = kind->use_colour;
    switch (keyword_id) {
        case IMAGEMAP_TOKEN:
            texture.pattern = image_map_pattern;
            texture.image_map = image;
            break;
        case BUMPMAP_TOKEN:
            texture.normal_pattern = bump_map_pattern;
            texture.bump_map = image;
            break;
        case GOUGEMAP_TOKEN:
            texture.normal_pattern = gouge_map_pattern;
            texture.bump_map = image;
            break;
        default:
            texture.pattern = material_map_pattern;
            texture.material_map = image;
            texture.material_count = 0;
            texture.next_material = nullptr;
            break;
    }
    parse_picture_source(*image, *kind);

    Texture* last_material = nullptr;
    for (;;) {
        get_token();
        const int id = token.token_id;
        if (id == kind->end_id) break;
        const bool image_map = keyword_id == IMAGEMAP_TOKEN;
        const bool material = keyword_id == MATERIAL_MAP_TOKEN;
        if (id == ONCE_TOKEN) {
            image->once = 1;
        } else if (id == INTERPOLATE_TOKEN) {
            image->interpolation = whole_int16(parse_float());
        } else if (id == MAPTYPE_TOKEN) {
            image->map_type = whole_int16(parse_float());
        } else if (!material && (id == USE_COLOR_TOKEN || id == USE_COLOUR_TOKEN)) {
            image->use_colour = 1;
        } else if (!material && id == USE_INDEX_TOKEN) {
            image->use_colour = 0;
        } else if (image_map && id == ALPHA_TOKEN) {
            parse_alpha(*image);
        } else if ((keyword_id == BUMPMAP_TOKEN || keyword_id == GOUGEMAP_TOKEN) &&
                   id == BUMPSIZE_TOKEN) {
            texture.bump_amount = parse_float();
        } else if (keyword_id == GOUGEMAP_TOKEN && id == GOUGESIZE_TOKEN) {
            texture.bump_amount = parse_float();
        } else if (material && id == TEXTURE_TOKEN) {
            ++texture.material_count;
            Texture* entry = material_entry();
            if (last_material == nullptr) {
                texture.next_material = entry;
            } else {
                last_material->next_material = entry;
            }
            last_material = entry;
        } else {
            parse_error(kind->end_id);
        }
    }
    if (last_material != nullptr) last_material->next_material = nullptr;
}

}  // namespace lumiko
