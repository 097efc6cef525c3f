// The TRIANGLE and SMOOTH_TRIANGLE blocks:
//   TRIANGLE <p1> <p2> <p3>  [modifiers]  END_TRIANGLE
//   SMOOTH_TRIANGLE <p1> <n1> <p2> <n2> <p3> <n3>  [modifiers]  END_SMOOTH_TRIANGLE
// A smooth triangle may also end with END_TRIANGLE. Either kind takes a declared triangle of its
// own kind in place of the vectors.
#include <cstdio>

#include "scene/parser_framework.h"
#include "scene/shape_blocks.h"
#include "scene/tokenizer.h"
#include "shapes/triangle.h"

namespace lumiko {

namespace {

// A degenerate triangle stays in the scene and the reader goes on, so that every one is
// reported; the run stops once the whole file has been read.
void check_triangle(Triangle& triangle) {
    if (compute_triangle(triangle)) return;
    std::fprintf(stderr, "Degenerate triangle on line %d.  Please remove.\n", token.line_number);
    parse_state.degenerate_triangles = true;
}

void parse_unit_normal(Vector& normal) {
    parse_vector(normal);
    normal = normal / length(normal);
}

}  // namespace

Shape* parse_triangle_block() {
    Shape* shape = nullptr;
    get_token();
    if (token.token_id == IDENTIFIER_TOKEN) {
        shape = copy_declared_shape(triangle_constant);
    } else if (token.token_id == LEFT_ANGLE_TOKEN) {
        unget_token();
        Triangle* triangle = create_triangle(*parse_state.arena);
        parse_vector(triangle->p1);
        parse_vector(triangle->p2);
        parse_vector(triangle->p3);
        check_triangle(*triangle);
        shape = triangle;
    } else {
        parse_error(LEFT_ANGLE_TOKEN);
    }
    parse_shape_modifiers(*shape, {{END_TRIANGLE_TOKEN}, END_TRIANGLE_TOKEN});
    return shape;
}

Shape* parse_smooth_triangle_block() {
    Shape* shape = nullptr;
    get_token();
    if (token.token_id == IDENTIFIER_TOKEN) {
        shape = copy_declared_shape(smooth_triangle_constant);
    } else if (token.token_id == LEFT_ANGLE_TOKEN) {
        unget_token();
        Smooth_Triangle* triangle = create_smooth_triangle(*parse_state.arena);
        parse_vector(triangle->p1);
        parse_unit_normal(triangle->normal1);
        parse_vector(triangle->p2);
        parse_unit_normal(triangle->normal2);
        parse_vector(triangle->p3);
        parse_unit_normal(triangle->normal3);
        check_triangle(*triangle);
        shape = triangle;
    } else {
        parse_error(LEFT_ANGLE_TOKEN);
    }
    parse_shape_modifiers(
        *shape, {{END_SMOOTH_TRIANGLE_TOKEN, END_TRIANGLE_TOKEN}, END_SMOOTH_TRIANGLE_TOKEN});
    return shape;
}

}  // namespace lumiko
