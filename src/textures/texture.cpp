// Texture creation, copying and the transformations that follow a texture's carrier.
#include "textures/texture.h"

#include <unordered_map>

#include "geometry/scene_arena.h"

namespace lumiko {

Texture* create_texture(Scene_Arena& arena) { return arena.make<Texture>(); }

namespace {

// Every layer of the list at `head` may now be reached from more than one place, so each is
// copied before it changes.
void mark_shared(Texture* head) {
    for (Texture* t = head; t != nullptr; t = t->next) t->constant = 1;
}

}  // namespace

Texture* copy_texture(const Texture* head, Scene_Arena& arena) {
    Texture* first = nullptr;
    Texture** link = &first;
    for (const Texture* node = head; node != nullptr; node = node->next) {
        Texture* copy = arena.make<Texture>(*node);
        copy->constant = 0;
        copy->next = nullptr;
        // The tile lists of a checker texture are shared by the original and the copy; a
        // transformation copies them before it moves them (see Texture_Move).
        if (node->pattern == checker_texture_pattern) {
            mark_shared(node->tile1);
            mark_shared(node->tile2);
        }
        *link = copy;
        link = &copy->next;
    }
    return first;
}

namespace {

// A plain colour or no pattern, without a normal pattern, looks the same wherever it is.
bool layer_moves(const Texture& t) {
    return !((t.pattern == no_pattern || t.pattern == colour_pattern) &&
             t.normal_pattern == no_normal_pattern);
}

}  // namespace

bool texture_moves(const Texture* head) {
    for (const Texture* t = head; t != nullptr; t = t->next) {
        if (layer_moves(*t)) return true;
    }
    return false;
}

namespace {

using Make_Transformation = Transformation (*)(const Vector&);

Transformation identity_transformation() {
    Transformation t;
    make_identity_matrix(t.forward);
    make_identity_matrix(t.inverse);
    return t;
}

// One transformation of a carrier's texture list. It can reach one shared list along several
// paths (both tiles of a checker texture are often the same declared texture, at every level of
// a nested one); each shared list is copied and moved once and the result shared, so the work
// grows with the number of distinct textures, not with the number of paths to them.
class Texture_Move {
  public:
    Texture_Move(const Transformation& more, Scene_Arena& arena) : more_(more), arena_(arena) {}

    // Moves the list whose head `slot` holds; `slot` belongs to the carrier, so it may be
    // redirected to a copy.
    void move_list(Texture*& head_slot) {
        // The layers above the first shared one are the carrier's own and change in place.
        Texture** slot = &head_slot;
        while (*slot != nullptr && (*slot)->constant == 0) {
            move_layer(**slot);
            slot = &(*slot)->next;
        }
        Texture* shared = *slot;
        if (shared == nullptr || !texture_moves(shared)) return;
        if (auto done = moved_.find(shared); done != moved_.end()) {
            *slot = done->second;
            mark_shared(done->second);  // now reached from here too
            return;
        }
        // Copy on write: the shared layer and every layer below become this carrier's own.
        Texture* own = copy_texture(shared, arena_);
        for (Texture* t = own; t != nullptr; t = t->next) move_layer(*t);
        moved_.emplace(shared, own);
        *slot = own;
    }

  private:
    // `t` is the carrier's own.
    void move_layer(Texture& t) {
        if (!layer_moves(t)) return;
        if (!t.transformation) t.transformation = identity_transformation();
        compose_transformations(*t.transformation, more_);
        if (t.pattern == checker_texture_pattern) {
            move_list(t.tile1);
            move_list(t.tile2);
        }
        // The textures of a material map's list keep their own placement.
    }

    const Transformation& more_;
    Scene_Arena& arena_;
    std::unordered_map<const Texture*, Texture*> moved_;
};

void transform_texture(Texture*& head_slot, const Vector& v, Make_Transformation make,
                       Scene_Arena& arena) {
    const Transformation more = make(v);
    Texture_Move(more, arena).move_list(head_slot);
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
