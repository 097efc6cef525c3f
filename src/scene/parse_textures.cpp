// The TEXTURE block and the blocks nested in it: checker colours, checker tiles and colour
// maps. A block starts from the shared default texture (or a declared one) and copies it before
// its first change, so shared textures are never changed in place. Picture maps: parse_maps.cpp.
//   TEXTURE [Declared_Texture] items... END_TEXTURE
#include <variant>

#include "geometry/scene_arena.h"
#include "render/frame.h"
#include "scene/parse_maps.h"
#include "scene/parser_framework.h"
#include "scene/tokenizer.h"
#include "textures/colour_map.h"
#include "textures/texture.h"

namespace lumiko {

namespace {

// Holds the texture a TEXTURE block is building. It starts at the shared default texture or at a
// declared one. Every change goes through writable(), which swaps in a copy whenever current is
// marked constant, so the shared texture is never written.
struct Texture_Block {
    Texture* current;

    // The texture to change: a private copy once anything is changed.
    Texture& writable() {
        if (current->constant) current = copy_texture(current, *parse_state.arena);
        return *current;
    }
};

// Reads entries of the form [start end COLOUR ... COLOUR ...] until END_COLOUR_MAP. Each map is a
// new arena object, so a second COLOUR_MAP in a block replaces the first instead of adding to it.
Colour_Map* parse_colour_map() {
    Colour_Map* map = parse_state.arena->make<Colour_Map>();
    for (;;) {
        get_token();
        if (token.token_id == END_COLOUR_MAP_TOKEN) break;
        // Any token other than [ or END_COLOUR_MAP stops the run.
        if (token.token_id != LEFT_SQUARE_TOKEN) parse_error(END_COLOUR_MAP_TOKEN);
        // Refused before it is stored: the entries are a fixed array.
        if (map->count >= max_colour_map_entries) memory_error("Colour_Map too long");
        Colour_Map_Entry entry;
        entry.start = parse_float();
        entry.end = parse_float();
        get_token();
        if (token.token_id != COLOUR_TOKEN) parse_error(COLOUR_TOKEN);
        parse_colour(entry.start_colour);
        get_token();
        if (token.token_id != COLOUR_TOKEN) parse_error(COLOUR_TOKEN);
        parse_colour(entry.end_colour);
        get_token();
        if (token.token_id != RIGHT_SQUARE_TOKEN) parse_error(RIGHT_SQUARE_TOKEN);
        // A non-zero alpha at either end of any entry marks the whole map transparent. The flag is
        // only set here and never cleared.
        if (entry.start_colour.alpha != 0.0 || entry.end_colour.alpha != 0.0) {
            map->transparent = 1;
        }
        // count cannot pass max_colour_map_entries because the check above runs before each entry
        // is read.
        map->entries[map->count++] = entry;
    }
    return map;
}

// CHECKER COLOUR ... COLOUR ...: each pair replaces both colours.
void parse_checker_colours(Texture& texture) {
    // Stops at the first token that is not COLOUR and puts it back, so zero pairs leave both
    // colours as they were. A COLOUR without its partner is a parse error.
    for (;;) {
        get_token();
        if (token.token_id != COLOUR_TOKEN) {
            unget_token();
            return;
        }
        texture.colour1 = create_colour();
        texture.colour2 = create_colour();
        parse_colour(*texture.colour1);
        get_token();
        if (token.token_id != COLOUR_TOKEN) parse_error(COLOUR_TOKEN);
        parse_colour(*texture.colour2);
    }
}

// TEXTURE blocks, each put on top of `tile`.
void parse_tile(Texture*& tile) {
    // Reads TEXTURE blocks until another token, which is put back. Each new list goes above the
    // earlier ones; for example, TEXTURE A TEXTURE B gives B→A.
    for (;;) {
        get_token();
        if (token.token_id != TEXTURE_TOKEN) {
            unget_token();
            return;
        }
        Texture* layers = parse_texture();
        // A tile of one texture needs no copy: a declared texture stays shared until a
        // transformation of the checker texture copies it (copy on write).
        if (tile == nullptr) {
            tile = layers;
            continue;
        }
        // The copy is needed because the next line writes the last layer's next pointer; linking a
        // declared list directly would change the declaration.
        if (layers->constant) layers = copy_texture(layers, *parse_state.arena);
        last_layer(layers)->next = tile;
        tile = layers;
    }
}

// Reads tile1 textures, requires TILE2, reads tile2 textures, then requires END_CHECKER_TEXTURE.
// New layers go on top of whatever tile1 and tile2 already hold, for instance layers that came
// with a declared texture.
void parse_checker_texture(Texture& texture) {
    parse_tile(texture.tile1);
    get_token();
    if (token.token_id != TILE2_TOKEN) parse_error(TILE2_TOKEN);
    parse_tile(texture.tile2);
    get_token();
    if (token.token_id != END_CHECKER_TEXTURE_TOKEN) parse_error(END_CHECKER_TEXTURE_TOKEN);
}

// A texture with no transformation first gets an identity forward and inverse pair, so there is a
// base to compose onto. After that, each TRANSLATE, ROTATE or SCALE is composed onto the
// accumulated one in the order written.
void transform_texture(Texture& texture, const Transformation& more) {
    if (!texture.transformation) {
        Transformation identity;
        make_identity_matrix(identity.forward);
        make_identity_matrix(identity.inverse);
        texture.transformation = identity;
    }
    compose_transformations(*texture.transformation, more);
}

// Items that read one float into a field.
struct Float_Item {
    int token_id;
    // The Texture member that receives the float, written as writable().*field.
    double Texture::*field;
};

// Each of these keywords reads one float and stores it without clamping. ROUGHNESS and PHONGSIZE
// are handled in parse_texture because they are clamped.
constexpr Float_Item float_items[] = {
    {AMBIENT_TOKEN, &Texture::ambient},       {BRILLIANCE_TOKEN, &Texture::brilliance},
    {DIFFUSE_TOKEN, &Texture::diffuse},       {REFLECTION_TOKEN, &Texture::reflection},
    {REFRACTION_TOKEN, &Texture::refraction}, {IOR_TOKEN, &Texture::ior},
    {TRANSMIT_TOKEN, &Texture::transmit},     {SPECULAR_TOKEN, &Texture::specular},
    {PHONG_TOKEN, &Texture::phong},           {TURBULENCE_TOKEN, &Texture::turbulence},
    {FREQUENCY_TOKEN, &Texture::frequency},   {PHASE_TOKEN, &Texture::phase},
};

struct Pattern_Item {
    int token_id;
    std::int16_t pattern;
};

// Keywords that only set pattern and read nothing more. COLOUR, GRADIENT, CHECKER and
// CHECKER_TEXTURE write the same field, so the last pattern keyword in a block wins.
constexpr Pattern_Item colour_pattern_items[] = {
    {BOZO_TOKEN, bozo_pattern},         {MARBLE_TOKEN, marble_pattern},
    {WOOD_TOKEN, wood_pattern},         {SPOTTED_TOKEN, spotted_pattern},
    {AGATE_TOKEN, agate_pattern},       {GRANITE_TOKEN, granite_pattern},
    {PAINTED1_TOKEN, painted1_pattern}, {PAINTED2_TOKEN, painted2_pattern},
    {PAINTED3_TOKEN, painted2_pattern}, {ONION_TOKEN, onion_pattern},
    {LEOPARD_TOKEN, leopard_pattern},
};

// Each followed by the bump amount. WAVES also takes an optional PHASE.
constexpr Pattern_Item normal_pattern_items[] = {
    {WAVES_TOKEN, waves_pattern},       {RIPPLES_TOKEN, ripples_pattern},
    {WRINKLES_TOKEN, wrinkles_pattern}, {BUMPS_TOKEN, bumps_pattern},
    {DENTS_TOKEN, dents_pattern},       {BUMPY1_TOKEN, bumpy1_pattern},
    {BUMPY2_TOKEN, bumpy2_pattern},     {BUMPY3_TOKEN, bumpy3_pattern},
};

// Limits value to [low, high]; for example, clamp_to(150, 1, 100) gives 100. A NaN fails both
// comparisons and is returned unchanged.
double clamp_to(double value, double low, double high) {
    return value < low ? low : (value > high ? high : value);
}

// Items that are tables above; returns false when the token is none of them.
bool parse_table_item(Texture_Block& block) {
    for (const Float_Item& item : float_items) {
        if (token.token_id == item.token_id) {
            double value = parse_float();
            block.writable().*item.field = value;
            return true;
        }
    }
    for (const Pattern_Item& item : colour_pattern_items) {
        if (token.token_id == item.token_id) {
            block.writable().pattern = item.pattern;
            return true;
        }
    }
    for (const Pattern_Item& item : normal_pattern_items) {
        if (token.token_id != item.token_id) continue;
        Texture& texture = block.writable();
        texture.normal_pattern = item.pattern;
        texture.bump_amount = parse_float();
        // Only WAVES looks one token further. A token other than PHASE is put back for the main
        // loop. PHASE here writes the same phase field as the standalone PHASE item.
        if (item.pattern == waves_pattern) {
            get_token();
            if (token.token_id == PHASE_TOKEN) {
                texture.phase = parse_float();
            } else {
                unget_token();
            }
        }
        return true;
    }
    return false;
}

}  // namespace

// Walks to the tail of a layer list; head must not be null.
Texture* last_layer(Texture* head) {
    while (head->next != nullptr) head = head->next;
    return head;
}

// Reads a TEXTURE block body until END_TEXTURE; the TEXTURE keyword has already been read.
// Nesting_Guard counts this block's depth, because checker tiles call back into here, so deep
// nesting stops with an error.
Texture* parse_texture() {
    Nesting_Guard guard;
    Texture_Block block{parse_state.default_texture};
    for (;;) {
        get_token();
        if (parse_table_item(block)) continue;
        Vector v;
        switch (token.token_id) {
            case END_TEXTURE_TOKEN:
                // When nothing was changed, the result is the shared default or declared texture
                // itself. Callers that link it must check constant first.
                return block.current;
            case IDENTIFIER_TOKEN:
                // An identifier restarts from that declared texture, so changes made earlier in
                // the same block are not in the result.
                block.current = std::get<Texture*>(expect_constant({texture_constant}).data);
                break;
            case FLOAT_TOKEN:
                block.writable().randomness = token.token_float;
                // The dither draws from one sequence in pixel order: such a scene is traced by
                // one worker.
                if (token.token_float != 0.0 && parse_state.frame != nullptr) {
                    parse_state.frame->randomness_used = true;
                }
                break;
            case ROUGHNESS_TOKEN: {
                // Example: ROUGHNESS 0 is stored as 0.001, and ROUGHNESS 5 is stored as 1.
                double value = clamp_to(parse_float(), 0.001, 1.0);
                block.writable().roughness = value;
                break;
            }
            case PHONGSIZE_TOKEN: {
                // Example: PHONGSIZE 0.5 becomes 1, and PHONGSIZE 400 becomes 100.
                double value = clamp_to(parse_float(), 1.0, 100.0);
                block.writable().phong_size = value;
                break;
            }
            case METALLIC_TOKEN:
                block.writable().metallic = 1;
                break;
            case ONCE_TOKEN:
                block.writable().once = 1;
                break;
            case COLOUR_TOKEN: {
                Texture& texture = block.writable();
                texture.colour1 = create_colour();
                parse_colour(*texture.colour1);
                // COLOUR also sets the pattern, so a COLOUR after a pattern keyword replaces that
                // pattern.
                texture.pattern = colour_pattern;
                break;
            }
            case GRADIENT_TOKEN: {
                Texture& texture = block.writable();
                texture.pattern = gradient_pattern;
                parse_vector(texture.gradient);
                break;
            }
            case CHECKER_TOKEN: {
                Texture& texture = block.writable();
                texture.pattern = checker_pattern;
                parse_checker_colours(texture);
                break;
            }
            case CHECKER_TEXTURE_TOKEN: {
                Texture& texture = block.writable();
                texture.pattern = checker_texture_pattern;
                parse_checker_texture(texture);
                break;
            }
            case COLOUR_MAP_TOKEN: {
                Colour_Map* map = parse_colour_map();
                block.writable().colour_map = map;
                break;
            }
            case IMAGEMAP_TOKEN:
            case BUMPMAP_TOKEN:
            case GOUGEMAP_TOKEN:
            case MATERIAL_MAP_TOKEN: {
                // Kept so the map reader knows which of the four keywords started it.
                const int keyword_id = token.token_id;
                parse_picture_map(block.writable(), keyword_id);
                break;
            }
            case TRANSLATE_TOKEN:
                parse_vector(v);
                transform_texture(block.writable(), make_translation_transformation(v));
                break;
            case ROTATE_TOKEN:
                parse_vector(v);
                transform_texture(block.writable(), make_rotation_transformation(v));
                break;
            case SCALE_TOKEN:
                parse_scale_factors(v);
                transform_texture(block.writable(), make_scaling_transformation(v));
                break;
            default:
                parse_error(END_TEXTURE_TOKEN);
        }
    }
}

}  // namespace lumiko
