// Texture creation, copying and the transformations that follow a texture's carrier.
#include "textures/texture.h"

#include "geometry/scene_arena.h"

namespace lumiko {

Texture* create_texture(Scene_Arena& arena) { return arena.make<Texture>(); }

Texture* copy_texture(const Texture* head, Scene_Arena& arena) {
    Texture* first = nullptr;
    Texture** link = &first;
    for (const Texture* node = head; node != nullptr; node = node->next) {
        Texture* copy = arena.make<Texture>(*node);
        copy->constant = 0;
        copy->next = nullptr;
        // Each use of a checker texture owns its tiles: were they shared, moving one object
        // would also move the tiles seen on every other object that uses the texture.
        if (node->pattern == checker_texture_pattern) {
            copy->tile1 = copy_texture(node->tile1, arena);
            copy->tile2 = copy_texture(node->tile2, arena);
        }
        *link = copy;
        link = &copy->next;
    }
    return first;
}

namespace {

using Make_Transformation = Transformation (*)(const Vector&);

Transformation identity_transformation() {
    Transformation t;
    make_identity_matrix(t.forward);
    make_identity_matrix(t.inverse);
    return t;
}

void transform_texture(Texture*& head_slot, const Vector& v, Make_Transformation make,
                       Scene_Arena& arena) {
    for (Texture** slot = &head_slot; *slot != nullptr; slot = &(*slot)->next) {
        Texture* t = *slot;
        // A plain colour or no pattern, without a normal pattern, looks the same wherever it
        // is: leave it (and a shared default texture) untouched.
        if ((t->pattern == no_pattern || t->pattern == colour_pattern) &&
            t->normal_pattern == no_normal_pattern) {
            continue;
        }
        if (t->constant != 0) {
            // Copy on write: this layer and every layer below become this carrier's own.
            t = copy_texture(t, arena);
            *slot = t;
        }
        if (!t->transformation) t->transformation = identity_transformation();
        compose_transformations(*t->transformation, make(v));
        if (t->pattern == checker_texture_pattern) {
            transform_texture(t->tile1, v, make, arena);
            transform_texture(t->tile2, v, make, arena);
        }
        // The textures of a material map's list keep their own placement.
    }
}

}  // namespace

void translate_texture(Texture*& slot, const Vector& v, Scene_Arena& arena) {
    transform_texture(slot, v, &make_translation_transformation, arena);
}

void rotate_texture(Texture*& slot, const Vector& angles, Scene_Arena& arena) {
    transform_texture(slot, angles, &make_rotation_transformation, arena);
}

void scale_texture(Texture*& slot, const Vector& factors, Scene_Arena& arena) {
    transform_texture(slot, factors, &make_scaling_transformation, arena);
}

}  // namespace lumiko
