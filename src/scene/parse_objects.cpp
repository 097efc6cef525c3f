// The scene's top level: OBJECT and COMPOSITE blocks with their modifiers, the CSG blocks,
// VIEW_POINT with LOOK_AT, and FOG. Everything built goes to the front of its list, so every
// list holds its items in the reverse of the order written.
#include <cmath>
#include <variant>

#include "geometry/csg.h"
#include "geometry/object.h"
#include "geometry/scene_arena.h"
#include "render/frame.h"
#include "scene/parser_framework.h"
#include "scene/shape_blocks.h"
#include "scene/tokenizer.h"
#include "textures/texture.h"

namespace lumiko {

namespace {

void link_object(Object* item, Object*& head) {
    item->next_object = head;
    head = item;
}

void link_light_source(Object* item, Object*& head) {
    item->next_light_source = head;
    head = item;
}

void link_shape(Shape* item, Shape*& head) {
    item->next_shape = head;
    head = item;
}

bool is_shape_keyword(int id) {
    return find_shape_block(id) != nullptr || id == UNION_TOKEN || id == INTERSECTION_TOKEN ||
           id == DIFFERENCE_TOKEN;
}

// Shape blocks until `end_id`, each put at the front of `list`.
void parse_shape_list(Object* parent, Shape*& list, int end_id) {
    for (;;) {
        get_token();
        if (token.token_id == end_id) return;
        unget_token();
        link_shape(parse_shape(parent), list);
    }
}

// The modifiers that objects and composites share. Returns false when the token is none.
bool parse_common_modifier(Object& object) {
    Scene_Arena& arena = *parse_state.arena;
    Vector v;
    switch (token.token_id) {
        case BOUNDED_BY_TOKEN:
            parse_shape_list(&object, object.bounding_shapes, END_BOUND_TOKEN);
            return true;
        case CLIPPED_BY_TOKEN:
            parse_shape_list(&object, object.clipping_shapes, END_CLIP_TOKEN);
            return true;
        case INVERSE_TOKEN:
            object.invert();
            return true;
        case TRANSLATE_TOKEN:
            parse_vector(v);
            object.translate(v, arena);
            return true;
        case ROTATE_TOKEN:
            parse_vector(v);
            object.rotate(v, arena);
            return true;
        case SCALE_TOKEN:
            parse_scale_factors(v);
            object.scale(v, arena);
            return true;
        default:
            return false;
    }
}

// Every light source among the members, depth first in list order.
void collect_light_sources(const Composite& composite, Object*& lights) {
    for (Object* member = composite.objects; member != nullptr; member = member->next_object) {
        if (member->type == composite_type) {
            collect_light_sources(static_cast<const Composite&>(*member), lights);
        } else if (member->light_source) {
            link_light_source(member, lights);
        }
    }
}

// LOOK_AT: aims the camera at `point`, keeping the lengths of direction, up and right and the
// handedness of the three.
void look_at(Viewpoint& viewpoint, const Vector& point) {
    double direction_length = length(viewpoint.direction);
    double up_length = length(viewpoint.up);
    double right_length = length(viewpoint.right);
    double handedness = dot(cross(viewpoint.direction, viewpoint.up), viewpoint.right);

    Vector direction = point - viewpoint.location;
    Vector right = cross(direction, viewpoint.sky);
    // A point at the eye, or straight along the sky, leaves no direction to look in: every
    // ray of the picture would be undefined.
    if (length(direction) == 0.0 || length(right) == 0.0 || !std::isfinite(length(right))) {
        scene_error("LOOK_AT needs a point away from LOCATION and not straight along SKY\n");
    }
    direction = normalize(direction);
    right = normalize(cross(direction, viewpoint.sky));
    Vector up = cross(right, direction);

    viewpoint.direction = direction * direction_length;
    viewpoint.up = up * up_length;
    viewpoint.right = right * (handedness < 0.0 ? -right_length : right_length);
}

}  // namespace

Object* parse_object() {
    Nesting_Guard guard;
    Scene_Arena& arena = *parse_state.arena;
    Object* object = nullptr;
    get_token();
    if (is_shape_keyword(token.token_id)) {
        unget_token();
        object = create_object(arena, parse_state.default_texture);
        object->shape = parse_shape(object);
    } else if (token.token_id == IDENTIFIER_TOKEN) {
        object = std::get<Object*>(expect_constant({object_constant}).data)->copy(arena);
    } else {
        parse_error(QUADRIC_TOKEN);
    }

    for (;;) {
        get_token();
        if (token.token_id == END_OBJECT_TOKEN) return object;
        if (parse_common_modifier(*object)) continue;
        switch (token.token_id) {
            case COLOUR_TOKEN:
                object->object_colour = create_colour();
                parse_colour(*object->object_colour);
                break;
            case LIGHT_SOURCE_TOKEN:
                object->light_source = 1;
                break;
            case TEXTURE_TOKEN: {
                Texture* layers = parse_texture();
                // The first TEXTURE replaces the default; later ones lie on top.
                const bool first = object->object_texture == parse_state.default_texture;
                if (layers->constant) {
                    if (first && layers != parse_state.default_texture && !texture_moves(layers)) {
                        // A declared texture that nothing moves (a large mesh gives every
                        // triangle the same one) is shared rather than copied: no move of the
                        // object changes it, and a TEXTURE laid on top later is copied first.
                        // The budget is charged for the copy all the same.
                        for (const Texture* t = layers; t != nullptr; t = t->next) {
                            arena.charge_as_made<Texture>();
                        }
                    } else {
                        layers = copy_texture(layers, arena);
                    }
                }
                if (!first) last_layer(layers)->next = object->object_texture;
                object->object_texture = layers;
                break;
            }
            default:
                parse_error(END_OBJECT_TOKEN);
        }
    }
}

Composite* parse_composite() {
    Nesting_Guard guard;
    Scene_Arena& arena = *parse_state.arena;
    Composite* composite = nullptr;
    bool members = true;
    while (members) {
        get_token();
        switch (token.token_id) {
            case OBJECT_TOKEN:
                if (composite == nullptr) composite = create_composite(arena);
                link_object(parse_object(), composite->objects);
                break;
            case COMPOSITE_TOKEN:
                if (composite == nullptr) composite = create_composite(arena);
                link_object(parse_composite(), composite->objects);
                break;
            case IDENTIFIER_TOKEN: {
                // Members read so far are dropped with the composite being replaced; the
                // arena releases them with the rest of the scene.
                Object* declared = std::get<Object*>(expect_constant({composite_constant}).data);
                composite = static_cast<Composite*>(declared)->copy(arena);
                break;
            }
            case END_COMPOSITE_TOKEN:
                if (composite == nullptr) composite = create_composite(arena);
                unget_token();
                members = false;
                break;
            default:
                // Modifiers need something to act on: a composite cannot start with one.
                if (composite == nullptr) parse_error(OBJECT_TOKEN);
                unget_token();
                members = false;
                break;
        }
    }

    for (;;) {
        get_token();
        if (token.token_id == END_COMPOSITE_TOKEN) return composite;
        if (!parse_common_modifier(*composite)) parse_error(END_COMPOSITE_TOKEN);
    }
}

CSG* parse_csg(Csg_Kind kind, Object* parent) {
    Nesting_Guard guard;
    Scene_Arena& arena = *parse_state.arena;
    CSG* node =
        kind == Csg_Kind::union_kind ? create_csg_union(arena) : create_csg_intersection(arena);
    node->parent_object = parent;
    bool first_member = true;
    for (bool members = true; members;) {
        get_token();
        Shape* member = nullptr;
        switch (token.token_id) {
            case UNION_TOKEN:
                member = parse_csg(Csg_Kind::union_kind, parent);
                break;
            case INTERSECTION_TOKEN:
                member = parse_csg(Csg_Kind::intersection_kind, parent);
                break;
            case DIFFERENCE_TOKEN:
                member = parse_csg(Csg_Kind::difference_kind, parent);
                break;
            case IDENTIFIER_TOKEN: {
                const Constant& declared =
                    expect_constant({intersection_constant, union_constant, difference_constant});
                node = static_cast<CSG*>(std::get<Shape*>(declared.data)->copy(arena));
                set_csg_parent(*node, parent);
                // The declared members come first, so members written after the name are
                // taken out of them in a DIFFERENCE.
                if (node->shapes != nullptr) first_member = false;
                break;
            }
            default:
                if (find_shape_block(token.token_id) == nullptr) {
                    unget_token();
                    members = false;
                    break;
                }
                unget_token();
                member = parse_shape(parent);
                break;
        }
        if (member == nullptr) continue;
        member->parent_object = parent;
        if (kind == Csg_Kind::difference_kind && !first_member) member->invert();
        first_member = false;
        link_shape(member, node->shapes);
    }

    int own_end = kind == Csg_Kind::union_kind          ? END_UNION_TOKEN
                  : kind == Csg_Kind::intersection_kind ? END_INTERSECTION_TOKEN
                                                        : END_DIFFERENCE_TOKEN;
    for (;;) {
        get_token();
        if (token.token_id == END_UNION_TOKEN || token.token_id == END_INTERSECTION_TOKEN ||
            token.token_id == END_DIFFERENCE_TOKEN) {
            return node;
        }
        if (!parse_shape_transformation(*node)) parse_error(own_end);
    }
}

void parse_viewpoint(Viewpoint& viewpoint) {
    // Every block starts from the defaults, even a second one in the same scene.
    viewpoint = Viewpoint{};
    for (;;) {
        get_token();
        Vector v;
        switch (token.token_id) {
            case END_VIEW_POINT_TOKEN:
                return;
            case LOCATION_TOKEN:
                parse_vector(viewpoint.location);
                break;
            case DIRECTION_TOKEN:
                parse_vector(viewpoint.direction);
                break;
            case UP_TOKEN:
                parse_vector(viewpoint.up);
                break;
            case RIGHT_TOKEN:
                parse_vector(viewpoint.right);
                break;
            case SKY_TOKEN:
                parse_vector(viewpoint.sky);
                break;
            case LOOK_AT_TOKEN:
                parse_vector(v);
                look_at(viewpoint, v);
                break;
            case TRANSLATE_TOKEN:
                parse_vector(v);
                viewpoint.translate(v);
                break;
            case ROTATE_TOKEN:
                parse_vector(v);
                viewpoint.rotate(v);
                break;
            case SCALE_TOKEN:
                parse_scale_factors(v);
                viewpoint.scale(v);
                break;
            case IDENTIFIER_TOKEN:
                viewpoint = std::get<Viewpoint>(expect_constant({viewpoint_constant}).data).copy();
                break;
            default:
                parse_error(END_VIEW_POINT_TOKEN);
        }
    }
}

void parse_fog() {
    Frame& frame = *parse_state.frame;
    for (;;) {
        get_token();
        switch (token.token_id) {
            case END_FOG_TOKEN:
                return;
            case FLOAT_TOKEN:
                frame.fog_distance = token.token_float;
                break;
            case COLOUR_TOKEN:
                parse_colour(frame.fog_colour);
                break;
            default:
                parse_error(END_FOG_TOKEN);
        }
    }
}

void parse_top_level() {
    Frame& frame = *parse_state.frame;
    for (;;) {
        get_token();
        switch (token.token_id) {
            case END_OF_FILE_TOKEN:
                return;
            case OBJECT_TOKEN: {
                Object* object = parse_object();
                link_object(object, frame.objects);
                if (object->light_source) link_light_source(object, frame.light_sources);
                break;
            }
            case COMPOSITE_TOKEN: {
                Composite* composite = parse_composite();
                link_object(composite, frame.objects);
                collect_light_sources(*composite, frame.light_sources);
                break;
            }
            case VIEW_POINT_TOKEN:
                parse_viewpoint(frame.viewpoint);
                break;
            case FOG_TOKEN:
                parse_fog();
                break;
            case DECLARE_TOKEN:
                parse_declare();
                break;
            default:
                parse_error(OBJECT_TOKEN);
        }
    }
}

}  // namespace lumiko
