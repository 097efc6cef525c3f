// The texture record: one layer of a surface's look (colour pattern, normal perturbation and
// lighting coefficients), its defaults, the copy-on-write sharing rule and the operations that
// move a texture list together with the object or shape that carries it.
#pragma once

#include <cstdint>
#include <optional>

#include "geometry/vector.h"

namespace lumiko {

class Scene_Arena;
struct Colour_Map;
struct Image;

// Colour pattern numbers (`pattern`).
enum Colour_Pattern : std::int16_t {
    no_pattern = 0,
    colour_pattern = 1,
    bozo_pattern = 2,
    marble_pattern = 3,
    wood_pattern = 4,
    checker_pattern = 5,
    checker_texture_pattern = 6,
    spotted_pattern = 7,
    agate_pattern = 8,
    granite_pattern = 9,
    gradient_pattern = 10,
    image_map_pattern = 11,
    painted1_pattern = 12,
    painted2_pattern = 13,  // PAINTED2 and PAINTED3
    unchanged_colour_pattern = 14,
    onion_pattern = 15,
    leopard_pattern = 16,
    material_map_pattern = 99,
};

// Normal perturbation numbers (`normal_pattern`).
enum Normal_Pattern : std::int16_t {
    no_normal_pattern = 0,
    waves_pattern = 1,
    ripples_pattern = 2,
    wrinkles_pattern = 3,
    bumps_pattern = 4,
    dents_pattern = 5,
    bumpy1_pattern = 6,
    bumpy2_pattern = 7,
    bumpy3_pattern = 8,
    bump_map_pattern = 9,
    gouge_map_pattern = 10,
};

struct Texture {
    Texture* next = nullptr;           // the layer under this one
    Texture* next_material = nullptr;  // material map: head of its list; listed: the next one
    std::int16_t material_count = 0;
    double reflection = 0.0;
    double ambient = 0.3;
    double diffuse = 0.7;
    double brilliance = 1.0;
    double ior = 1.0;
    double refraction = 0.0;
    double transmit = 0.0;
    double specular = 0.0;
    double roughness = 0.05;  // kept in 0.001 ... 1.0 by the scene reader
    double phong = 0.0;
    double phong_size = 40.0;  // kept in 1.0 ... 100.0 by the scene reader
    double bump_amount = 0.0;
    double randomness = 0.0;
    double frequency = 1.0;
    double phase = 0.0;
    std::int16_t pattern = no_pattern;
    std::int16_t normal_pattern = no_normal_pattern;
    // Maps surface points into texture space (inverse_transform_point); empty means identity.
    // Held by value: every copy of the texture owns its own.
    std::optional<Transformation> transformation;
    // Patterns 1 and 5: the colours (colour2 only for 5).
    Colour* colour1 = nullptr;
    Colour* colour2 = nullptr;
    // Pattern 6 (CHECKER_TEXTURE): the heads of the two tiles' texture lists. They live apart
    // from colour1/colour2 so that a colour is never read as a texture or the other way round.
    Texture* tile1 = nullptr;
    Texture* tile2 = nullptr;
    double turbulence = 0.0;
    Vector gradient{0, 0, 0};
    Colour_Map* colour_map = nullptr;
    Image* image_map = nullptr;     // pattern 11
    Image* bump_map = nullptr;      // normal patterns 9 and 10
    Image* material_map = nullptr;  // pattern 99
    std::int16_t metallic = 0;
    std::int16_t once = 0;  // recorded only; the image map's own flag takes effect
    // 1: the texture may be shared (the default texture, a declared texture) and is copied
    // before any change.
    std::int16_t constant = 1;
};

// A new texture with every default, owned by the arena.
Texture* create_texture(Scene_Arena& arena);

// A new list repeating the list at `head` node by node; every copy has constant = 0 and its own
// transformation. Colours, colour maps, pictures and material lists stay shared, and so do the
// tile lists of a CHECKER_TEXTURE: they are marked shared (constant = 1), so that moving one use
// of a checker texture copies its tiles first and never moves the tiles of another. Returns
// nullptr for an empty list.
Texture* copy_texture(const Texture* head, Scene_Arena& arena);

// True when moving the list would change one of its layers: a layer with a pattern other than
// a plain colour, or with a normal pattern. A list for which it is false looks the same wherever
// its carrier goes, and the moves below leave it, and the slot that holds it, as they are.
bool texture_moves(const Texture* head);

// Move the texture list whose head `slot` holds by what its carrier receives. Layers that have
// nothing to move (plain colour or no pattern, no normal pattern) stay as they are; when a
// shared layer (constant = 1) or a layer below it must move, that layer is copied together with
// the layers below it, and `slot` (or the `next` of the layer above) is redirected to the copy.
// A layer below a shared one counts as shared. The tiles of a checker texture move with it, by
// the same rule; a shared list reached twice by one move is copied once and the copy shared.
void translate_texture(Texture*& slot, const Vector& v, Scene_Arena& arena);
void rotate_texture(Texture*& slot, const Vector& angles, Scene_Arena& arena);
void scale_texture(Texture*& slot, const Vector& factors, Scene_Arena& arena);

}  // namespace lumiko
