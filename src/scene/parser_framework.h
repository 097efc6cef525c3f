// What every part of the scene parser shares: the parse state, the fatal reports, the readers
// of numbers, vectors and colours, and the table of declared identifiers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <variant>

#include "geometry/vector.h"
#include "geometry/viewpoint.h"

namespace lumiko {

struct Frame;
struct Object;
struct Composite;
struct Shape;
struct CSG;
struct Texture;
class Scene_Arena;

// Kinds of declared values; the numbers are those the scene language has always used.
enum Constant_Type : std::int16_t {
    object_constant = 0,
    viewpoint_constant = 1,
    vector_constant = 2,
    float_constant = 3,
    colour_constant = 4,
    quadric_constant = 5,
    poly_constant = 6,
    bicubic_patch_constant = 7,
    sphere_constant = 8,
    plane_constant = 9,
    triangle_constant = 10,
    smooth_triangle_constant = 11,
    intersection_constant = 12,
    union_constant = 13,
    difference_constant = 14,
    composite_constant = 15,
    texture_constant = 16,
    height_field_constant = 17,
};

// One declared identifier. Shapes, objects and textures live in the scene's arena; a use of a
// shape or object is a copy, a texture is shared until changed.
struct Constant {
    std::int16_t identifier_number = 0;
    std::int16_t constant_type = 0;
    std::variant<double, Vector, Colour, Viewpoint, Shape*, Object*, Texture*> data;
};

inline constexpr int max_constants = 250;  // slot 0 unused
// Blocks nested deeper than this are refused, so hostile input cannot exhaust the stack.
inline constexpr int max_nesting = 500;

struct Parse_State {
    Frame* frame = nullptr;
    Scene_Arena* arena = nullptr;
    Texture* default_texture = nullptr;  // shared, constant
    bool degenerate_triangles = false;
    std::array<Constant, max_constants> constants;
    int constant_count = 0;
    int nesting = 0;
};

// Valid while parse_frame runs.
extern Parse_State parse_state;

// Fatal reports: the position of the current token, then the message; throw Exit_Request{1}.
[[noreturn]] void parse_error(int expected_id);
[[noreturn]] void type_error();
[[noreturn]] void undeclared_error();
[[noreturn]] void memory_error(const char* message);
// The position line and a message of the reader's own (a zero scale, say).
[[noreturn]] void scene_error(const char* message);

// The text of the first reserved-word entry with that id, or "" when there is none.
const char* token_name(int token_id);

double parse_float();
void parse_vector(Vector& vector);
// A vector of scale factors; a zero factor is refused, since it would make the inverse
// transformation infinite.
void parse_scale_factors(Vector& factors);
void parse_colour(Colour& colour);
void parse_float_list(int count, double* values);
Colour* create_colour();

// The slot of the current IDENTIFIER token, or -1.
int find_constant();
// The declared value named by the current IDENTIFIER token, which must have one of the types.
const Constant& expect_constant(std::initializer_list<int> types);
void parse_declare();

// Counts one level of block nesting for as long as it lives.
class Nesting_Guard {
  public:
    Nesting_Guard();
    ~Nesting_Guard() { --parse_state.nesting; }
    Nesting_Guard(const Nesting_Guard&) = delete;
    Nesting_Guard& operator=(const Nesting_Guard&) = delete;
};

// Objects and scene.
Object* parse_object();
Composite* parse_composite();
enum class Csg_Kind { union_kind, intersection_kind, difference_kind };
CSG* parse_csg(Csg_Kind kind, Object* parent);
void parse_viewpoint(Viewpoint& viewpoint);
void parse_fog();
void parse_top_level();

// Shapes: one block of any kind, including the CSG blocks.
Shape* parse_shape(Object* parent);

// Textures.
Texture* parse_texture();
Texture* last_layer(Texture* head);

}  // namespace lumiko
