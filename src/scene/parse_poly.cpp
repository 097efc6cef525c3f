// The POLY, CUBIC and QUARTIC blocks, one polynomial record of order 2 to 7:
//   POLY order <coefficients>  [STURM] [modifiers]  END_POLY
//   CUBIC <20 coefficients>  [modifiers]  END_CUBIC
//   QUARTIC <35 coefficients>  [STURM] [modifiers]  END_QUARTIC
// Any of the three end keywords closes any of the blocks; a declared polynomial may stand in
// place of the order and coefficients. A TEXTURE keeps only its first layer.
#include <cstdio>
#include <new>

#include "run/exit_request.h"
#include "scene/parser_framework.h"
#include "scene/shape_blocks.h"
#include "scene/tokenizer.h"
#include "shapes/poly.h"

namespace lumiko {

namespace {

Poly* make_poly(int order) {
    try {
        return create_poly(*parse_state.arena, order);
    } catch (const std::bad_alloc&) {
        memory_error("Cannot allocate coefficients for POLY");
    }
}

bool parse_sturm(Shape& shape) {
    if (token.token_id != STURM_TOKEN) return false;
    static_cast<Poly&>(shape).sturm = 1;
    return true;
}

// `order` is 0 for POLY, which reads it from the block.
Shape* parse_polynomial(int order) {
    Poly* poly = order == 0 ? nullptr : make_poly(order);
    Shape* shape = nullptr;
    while (shape == nullptr) {
        get_token();
        switch (token.token_id) {
            case PLUS_TOKEN:
            case DASH_TOKEN:
            case FLOAT_TOKEN: {
                unget_token();
                if (poly != nullptr) {
                    memory_error("The order of a polynomial may not be specified twice");
                }
                // The fraction is dropped: 2.9 is order 2.
                const double value = parse_float();
                if (!(value >= min_poly_order && value < max_poly_order + 1)) {
                    memory_error("Order of Poly is out of range");
                }
                poly = make_poly(static_cast<int>(value));
                break;
            }
            case IDENTIFIER_TOKEN:
                shape = copy_declared_shape(poly_constant);
                break;
            case LEFT_ANGLE_TOKEN:
                if (poly == nullptr) {
                    // No record exists to take the coefficients.
                    std::printf("Need the order of the Poly");
                    throw Exit_Request{1};
                }
                unget_token();
                parse_float_list(term_count(poly->order), poly->coefficients.data());
                shape = poly;
                break;
            default:
                parse_error(LEFT_ANGLE_TOKEN);
        }
    }
    parse_shape_modifiers(
        *shape,
        {{END_POLY_TOKEN, END_CUBIC_TOKEN, END_QUARTIC_TOKEN}, END_POLY_TOKEN, true, parse_sturm});
    return shape;
}

}  // namespace

Shape* parse_poly_block() { return parse_polynomial(0); }
Shape* parse_cubic_block() { return parse_polynomial(3); }
Shape* parse_quartic_block() { return parse_polynomial(4); }

}  // namespace lumiko
