// The parser framework: the entry point, the fatal reports, numbers, vectors, colours, and the
// declared identifiers with the DECLARE statement.
#include "scene/parser.h"

#include <cstdio>
#include <new>

#include "geometry/csg.h"
#include "geometry/object.h"
#include "geometry/scene_arena.h"
#include "render/frame.h"
#include "run/exit_request.h"
#include "run/options.h"
#include "run/scene_memory.h"
#include "scene/parser_framework.h"
#include "scene/shape_blocks.h"
#include "scene/tokenizer.h"
#include "shapes/bicubic_patch.h"
#include "textures/texture.h"

namespace lumiko {

// The one state shared by every reader in the parser. parse_frame resets it at the start of each
// frame.
Parse_State parse_state;

namespace {

void print_position() {
    std::fprintf(stderr, "Error in file %s line %d\n", token.filename, token.line_number);
}

// Creates a fresh default texture in the arena, which every TEXTURE block starts from, and resets
// the frame's scene fields before reading.
void init_frame(Frame& frame) {
    parse_state.default_texture = create_texture(*parse_state.arena);
    frame.viewpoint = Viewpoint{};
    frame.light_sources = nullptr;
    frame.objects = nullptr;
    frame.atmosphere_ior = 1.0;
    frame.antialias_threshold = options.antialias_threshold;
    frame.fog_distance = 0.0;
    frame.fog_colour = Colour{};
}

}  // namespace

// Every error reporter prints the current token's file and line and then throws Exit_Request, so
// it never returns. Callers rely on this when they go on to use a result after a failed check.
void parse_error(int expected_id) {
    print_position();
    std::fprintf(stderr, "%s expected but %s found instead\n", token_name(expected_id),
                 token_name(token.token_id));
    throw Exit_Request{1};
}

void type_error() {
    print_position();
    std::fprintf(stderr, "Identifier %s is the wrong type\n", token.token_string);
    throw Exit_Request{1};
}

void undeclared_error() {
    print_position();
    std::fprintf(stderr, "Undeclared identifier %s\n", token.token_string);
    throw Exit_Request{1};
}

void memory_error(const char* message) {
    print_position();
    std::fprintf(stderr, "%s", message);
    throw Exit_Request{1};
}

void scene_error(const char* message) { memory_error(message); }

// Raises the nesting depth. If that passes max_nesting, the count is lowered again before the
// error is raised.
Nesting_Guard::Nesting_Guard() {
    if (++parse_state.nesting > max_nesting) {
        --parse_state.nesting;
        scene_error("Blocks nested too deeply\n");
    }
}

// Looks the id up among the reserved words. An id with no reserved word gets an empty name in
// messages.
const char* token_name(int token_id) {
    for (const Reserved_Word& entry : reserved_words) {
        if (entry.token_id == token_id) return entry.text;
    }
    return "";
}

// Accepts at most one sign, then a number or a float identifier. Examples: "- 2.5" gives -2.5, "-
// x" with x declared as 3 gives -3, and "- - 2" is a parse error.
double parse_float() {
    int sign = 0;
    for (;;) {
        get_token();
        switch (token.token_id) {
            case PLUS_TOKEN:
            case DASH_TOKEN:
                if (sign != 0) parse_error(FLOAT_TOKEN);
                sign = token.token_id == DASH_TOKEN ? -1 : 1;
                continue;
            case FLOAT_TOKEN:
                return sign < 0 ? -token.token_float : token.token_float;
            case IDENTIFIER_TOKEN: {
                double value = std::get<double>(expect_constant({float_constant}).data);
                return sign < 0 ? -value : value;
            }
            default:
                parse_error(FLOAT_TOKEN);
        }
    }
}

// Either a vector identifier or <x y z>. Each component goes through parse_float, so it may be
// signed or an identifier.
void parse_vector(Vector& vector) {
    get_token();
    if (token.token_id == IDENTIFIER_TOKEN) {
        vector = std::get<Vector>(expect_constant({vector_constant}).data);
        return;
    }
    if (token.token_id != LEFT_ANGLE_TOKEN) parse_error(LEFT_ANGLE_TOKEN);
    vector.x = parse_float();
    vector.y = parse_float();
    vector.z = parse_float();
    get_token();
    if (token.token_id != RIGHT_ANGLE_TOKEN) parse_error(RIGHT_ANGLE_TOKEN);
}

void parse_scale_factors(Vector& factors) {
    parse_vector(factors);
    if (factors.x == 0.0 || factors.y == 0.0 || factors.z == 0.0) {
        scene_error("Cannot scale by zero\n");
    }
}

// Starts from a default Colour and applies RED, GREEN, BLUE, ALPHA or an identifier, in any order,
// until another token, which is put back. Later items overwrite earlier ones: "Declared RED 1"
// keeps the red, but "RED 1 Declared" loses it.
void parse_colour(Colour& colour) {
    colour = Colour{};
    for (;;) {
        get_token();
        switch (token.token_id) {
            case RED_TOKEN:
                colour.red = parse_float();
                break;
            case GREEN_TOKEN:
                colour.green = parse_float();
                break;
            case BLUE_TOKEN:
                colour.blue = parse_float();
                break;
            case ALPHA_TOKEN:
                colour.alpha = parse_float();
                break;
            case IDENTIFIER_TOKEN:
                colour = std::get<Colour>(expect_constant({colour_constant}).data);
                break;
            default:
                unget_token();
                return;
        }
    }
}

// values must have room for count. Exactly count floats must appear between < and >.
void parse_float_list(int count, double* values) {
    get_token();
    if (token.token_id != LEFT_ANGLE_TOKEN) parse_error(LEFT_ANGLE_TOKEN);
    for (int i = 0; i < count; ++i) values[i] = parse_float();
    get_token();
    if (token.token_id != RIGHT_ANGLE_TOKEN) parse_error(RIGHT_ANGLE_TOKEN);
}

Colour* create_colour() { return parse_state.arena->make<Colour>(); }

// Slots run from 1 through constant_count. Returns -1 when the current identifier is not declared.
int find_constant() {
    for (int slot = 1; slot <= parse_state.constant_count; ++slot) {
        if (parse_state.constants[slot].identifier_number == token.identifier_number) return slot;
    }
    return -1;
}

// Returns the constant named by the current token if its type is one of types. An undeclared
// identifier or a wrong type stops the run.
const Constant& expect_constant(std::initializer_list<int> types) {
    int slot = find_constant();
    if (slot < 0) undeclared_error();
    const Constant& constant = parse_state.constants[slot];
    for (int type : types) {
        if (constant.constant_type == type) return constant;
    }
    type_error();
}

namespace {

// One or more TEXTURE blocks, the later ones on top; the list is marked shared.
Texture* parse_texture_list() {
    // Later TEXTURE blocks go on top: TEXTURE A TEXTURE B gives B→A. An empty list returns
    // nullptr.
    Texture* value = nullptr;
    for (;;) {
        get_token();
        if (token.token_id != TEXTURE_TOKEN) {
            unget_token();
            return value;
        }
        Texture* layer = parse_texture();
        if (layer->constant) layer = copy_texture(layer, *parse_state.arena);
        // Marking the list constant is what makes writable() and add_texture copy it instead of
        // writing into it.
        layer->constant = 1;
        last_layer(layer)->next = value;
        value = layer;
    }
}

}  // namespace

// DECLARE name = value. Redeclaring a name reuses its slot. A new name is refused when
// constant_count + 1 would reach max_constants.
void parse_declare() {
    get_token();
    if (token.token_id != IDENTIFIER_TOKEN) parse_error(IDENTIFIER_TOKEN);
    int slot = find_constant();
    if (slot < 0) {
        if (parse_state.constant_count + 1 >= max_constants) {
            memory_error("Too many constants \"DECLARED\"");
        }
        slot = ++parse_state.constant_count;
    }
    // Saved now because reading the value overwrites token.
    std::int16_t identifier = token.identifier_number;
    get_token();
    if (token.token_id != EQUALS_TOKEN) parse_error(EQUALS_TOKEN);

    // The value is read completely before the slot changes, so a declaration may use the
    // identifier's own earlier value.
    Constant value;
    value.identifier_number = identifier;
    get_token();
    switch (token.token_id) {
        case COLOUR_TOKEN: {
            Colour colour;
            parse_colour(colour);
            value.constant_type = colour_constant;
            value.data = colour;
            break;
        }
        case COMPOSITE_TOKEN:
            value.constant_type = composite_constant;
            value.data = static_cast<Object*>(parse_composite());
            break;
        case DASH_TOKEN:
        case PLUS_TOKEN:
        case FLOAT_TOKEN:
            unget_token();
            value.constant_type = float_constant;
            value.data = parse_float();
            break;
        case LEFT_ANGLE_TOKEN: {
            unget_token();
            Vector vector;
            parse_vector(vector);
            value.constant_type = vector_constant;
            value.data = vector;
            break;
        }
        case DIFFERENCE_TOKEN:
            value.constant_type = difference_constant;
            value.data = static_cast<Shape*>(parse_csg(Csg_Kind::difference_kind, nullptr));
            break;
        case INTERSECTION_TOKEN:
            value.constant_type = intersection_constant;
            value.data = static_cast<Shape*>(parse_csg(Csg_Kind::intersection_kind, nullptr));
            break;
        case UNION_TOKEN:
            value.constant_type = union_constant;
            value.data = static_cast<Shape*>(parse_csg(Csg_Kind::union_kind, nullptr));
            break;
        case OBJECT_TOKEN:
            value.constant_type = object_constant;
            value.data = parse_object();
            break;
        case TEXTURE_TOKEN:
            unget_token();
            value.constant_type = texture_constant;
            value.data = parse_texture_list();
            break;
        case VIEW_POINT_TOKEN: {
            Viewpoint viewpoint;
            parse_viewpoint(viewpoint);
            value.constant_type = viewpoint_constant;
            value.data = viewpoint;
            break;
        }
        // Any other keyword must start a shape block, whose table entry supplies the constant
        // type.
        default: {
            const Shape_Block* block = find_shape_block(token.token_id);
            if (block == nullptr) parse_error(OBJECT_TOKEN);
            value.constant_type = block->constant_type;
            value.data = block->parse();
            break;
        }
    }
    // The slot is written only after the whole value has been read.
    parse_state.constants[slot] = value;
}

// Resets parse_state, points it at this frame and arena, then reads the whole scene. Allocation
// failures and exhausted budgets are turned into the same fatal report with the current position.
void parse_frame(Frame& frame, Scene_Arena& arena) {
    parse_state = Parse_State{};
    parse_state.frame = &frame;
    parse_state.arena = &arena;
    try {
        init_frame(frame);
        parse_top_level();
    } catch (const std::bad_alloc&) {
        memory_error("Cannot allocate object");
    } catch (const Patch_Storage_Error& error) {
        memory_error(error.message);
    } catch (const Scene_Memory_Exhausted&) {
        // A few lines can ask for gigabytes (a composite declared as two copies of itself, again
        // and again); the reader stops where the next record would pass the budget.
        scene_error("Scene too large\n");
    }
    // Checked only after a complete read, so every degenerate triangle has already been reported
    // before the run stops.
    if (parse_state.degenerate_triangles) {
        std::fprintf(stderr, "Cannot continue due to degenerate triangles.\n");
        throw Exit_Request{1};
    }
}

}  // namespace lumiko
