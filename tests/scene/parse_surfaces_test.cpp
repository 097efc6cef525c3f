// The TRIANGLE, SMOOTH_TRIANGLE, QUADRIC, POLY, CUBIC and QUARTIC blocks: which values fill which
// fields, the end keywords each accepts, STURM, the polynomials' first-layer texture rule, and
// the polynomial block that lacks an order.
#include <gtest/gtest.h>

#include <string>

#include "geometry/object.h"
#include "geometry/scene_arena.h"
#include "render/frame.h"
#include "run/exit_request.h"
#include "scene/parser.h"
#include "scene/scene_test_support.h"
#include "shapes/poly.h"
#include "shapes/quadric.h"
#include "shapes/triangle.h"
#include "textures/texture.h"

namespace lumiko {
namespace {

// Fixture that gets parse, frame, errors and output from the shared scene fixture; each test hands
// it scene text and checks the records left in frame.
class Parse_Surfaces_Test : public testing_support::Scene_Parse {
  protected:
    // The shape of the first object written (the list holds them in reverse).
    template <class T>
    const T* first_shape() const {
        // The object list holds the newest object first, so the first written object is the tail:
        // walk to the record whose next_object is null.
        const Object* o = frame.objects;
        while (o != nullptr && o->next_object != nullptr) o = o->next_object;
        // Null on an empty list, and also when the shape is not a T, because dynamic_cast fails
        // instead of casting wrongly.
        return o == nullptr ? nullptr : dynamic_cast<const T*>(o->shape);
    }
};

// Ten coefficients are the (2+1)(2+2)(2+3)/6 terms of an order-2 polynomial; the ones sit at the
// x², y² and z² places and −1 is the constant.
const std::string sphere_poly = "<1 0 0 0 1 0 0 1 0 -1>";  // x² + y² + z² − 1

TEST_F(Parse_Surfaces_Test, TriangleVerticesAreComputed) {
    // All three vertices lie in the plane x = 0, so the expected normal is (1, 0, 0); the p1 and
    // p3 checks show which vertex ends up where.
    ASSERT_EQ(parse("OBJECT TRIANGLE <0 0 1> <0 1 0> <0 0 0> END_TRIANGLE END_OBJECT\n"), 0)
        << errors;
    const Triangle* t = first_shape<Triangle>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, triangle_type);
    EXPECT_EQ(t->normal_vector, (Vector{1, 0, 0}));
    EXPECT_EQ(t->p1, (Vector{0, 1, 0}));  // swapped into counter-clockwise order
    EXPECT_EQ(t->p3, (Vector{0, 0, 0}));
}

TEST_F(Parse_Surfaces_Test, SmoothTriangleNormalsAreNormalisedAndEndTriangleEndsIt) {
    // Values alternate vertex, normal: normals <0 0 2> and <0 3 4> (length 5) become (0, 0, 1) and
    // (0, 0.6, 0.8). The vertices lie in z = 0, so the dominant axis is z, index 2.
    ASSERT_EQ(parse("OBJECT SMOOTH_TRIANGLE <0 0 0> <0 0 2> <1 0 0> <0 3 4> <0 1 0> <0 0 -1>\n"
                    "END_TRIANGLE END_OBJECT\n"),
              0)
        << errors;
    const Smooth_Triangle* t = first_shape<Smooth_Triangle>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, smooth_triangle_type);
    EXPECT_EQ(t->normal1, (Vector{0, 0, 1}));
    EXPECT_EQ(t->normal2, (Vector{0, 0.6, 0.8}));
    EXPECT_EQ(t->normal3, (Vector{0, 0, -1}));
    EXPECT_EQ(t->dominant_axis, 2);
}

TEST_F(Parse_Surfaces_Test, QuadricTermsAndTheSquareTermFlag) {
    // The flag cases: square terms (1, 2, 3) give 1, a purely linear quadric gives 0, and a lone
    // mixed term of 0.5 still gives 1.
    ASSERT_EQ(parse("OBJECT QUADRIC <1 2 3> <4 5 6> <7 8 9> 10 END_QUADRIC END_OBJECT\n"
                    "OBJECT QUADRIC <0 0 0> <0 0 0> <0 1 0> 0 END_QUADRIC END_OBJECT\n"
                    "OBJECT QUADRIC <0 0 0> <0 0.5 0> <0 0 0> 0 END_QUADRIC END_OBJECT\n"),
              0)
        << errors;
    const Quadric* q = first_shape<Quadric>();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->square_terms, (Vector{1, 2, 3}));
    EXPECT_EQ(q->mixed_terms, (Vector{4, 5, 6}));
    EXPECT_EQ(q->linear_terms, (Vector{7, 8, 9}));
    EXPECT_EQ(q->constant, 10.0);
    EXPECT_EQ(q->non_zero_square_terms, 1);
    // frame.objects is the third block written, so its next_object is the second, the linear one.
    EXPECT_EQ(
        dynamic_cast<const Quadric*>(frame.objects->next_object->shape)->non_zero_square_terms, 0);
    EXPECT_EQ(dynamic_cast<const Quadric*>(frame.objects->shape)->non_zero_square_terms, 1);
}

TEST_F(Parse_Surfaces_Test, PolyOrderIsTruncatedAndAnyPolynomialEndCloses) {
    // END_QUARTIC closes a POLY block, and 2.9 becomes order 2 by truncation rather than rounding;
    // STURM was not written, so sturm stays 0.
    ASSERT_EQ(parse("OBJECT POLY 2.9 " + sphere_poly + " END_QUARTIC END_OBJECT\n"), 0) << errors;
    const Poly* p = first_shape<Poly>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->order, 2);
    EXPECT_EQ(p->sturm, 0);
    EXPECT_EQ(p->coefficients, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 1, 0, -1}));
}

TEST_F(Parse_Surfaces_Test, CubicAndQuarticHaveTheirOrderAndQuarticTakesSturm) {
    std::string cubic = "CUBIC <";
    // An order-3 polynomial has (3+1)(3+2)(3+3)/6 = 20 terms; an order-4 one has 35, which is why
    // the loop below runs 35 times.
    for (int t = 0; t < 20; ++t) cubic += t == 0 ? "1" : " 0";
    std::string quartic = "QUARTIC <";
    for (int t = 0; t < 35; ++t) quartic += t == 34 ? " -1" : " 0";
    // The cubic closes with END_POLY and the quartic with END_CUBIC; INVERSE negates every
    // coefficient, turning the final −1 into 1.
    ASSERT_EQ(parse("OBJECT " + cubic + "> END_POLY END_OBJECT\nOBJECT " + quartic +
                    "> STURM INVERSE END_CUBIC END_OBJECT\n"),
              0)
        << errors;
    // first_shape gives the first block written, the cubic; the quartic, written last, is the list
    // head.
    const Poly* c = first_shape<Poly>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->order, 3);
    EXPECT_EQ(c->coefficients[0], 1.0);
    const Poly* q = dynamic_cast<const Poly*>(frame.objects->shape);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->order, 4);
    EXPECT_EQ(q->sturm, 1);
    EXPECT_EQ(q->coefficients[34], 1.0);  // inverted
}

TEST_F(Parse_Surfaces_Test, DeclaredPolynomialKeepsSturm) {
    // Ring is x⁴ − 1. Shifting it by one along x gives (x − 1)⁴ − 1, whose x³ coefficient is
    // 4·(−1) = −4. The copy made at the use also keeps STURM.
    ASSERT_EQ(parse("DECLARE Ring = QUARTIC <1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                    "   0 0 0 0 0 0 0 0 0 0 0 0 0 0 -1> STURM END_QUARTIC\n"
                    "OBJECT QUARTIC Ring TRANSLATE <1 0 0> END_QUARTIC END_OBJECT\n"),
              0)
        << errors;
    const Poly* p = first_shape<Poly>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->sturm, 1);
    EXPECT_EQ(p->coefficients[term_index(4, 3, 0, 0)], -4.0);  // (x − 1)⁴
}

TEST_F(Parse_Surfaces_Test, PolynomialTextureKeepsTheFirstLayerAndIsNotMoved) {
    // T's later block (diffuse 0.4) lies above its earlier one (ambient 0.5). The object's own
    // ambient 0.1 block comes first, and the TRANSLATE follows both blocks.
    ASSERT_EQ(parse("DECLARE T = TEXTURE AMBIENT 0.5 END_TEXTURE TEXTURE DIFFUSE 0.4 END_TEXTURE\n"
                    "OBJECT POLY 2 " +
                    sphere_poly +
                    " TEXTURE AMBIENT 0.1 END_TEXTURE TEXTURE T END_TEXTURE"
                    " TRANSLATE <1 0 0> END_POLY END_OBJECT\n"),
              0)
        << errors;
    const Poly* p = first_shape<Poly>();
    ASSERT_NE(p, nullptr);
    const Texture* top = p->shape_texture;
    ASSERT_NE(top, nullptr);
    // T's top layer only, on the earlier block; the layer under it in T is dropped.
    EXPECT_EQ(top->diffuse, 0.4);
    ASSERT_NE(top->next, nullptr);
    EXPECT_EQ(top->next->ambient, 0.1);
    EXPECT_EQ(top->next->next, nullptr);
    EXPECT_FALSE(top->transformation.has_value());
    EXPECT_FALSE(top->next->transformation.has_value());
}

TEST_F(Parse_Surfaces_Test, CoefficientsBeforeAnOrderEndTheRun) {
    // With no order, the coefficient vector is rejected: the run stops with status 1 and the
    // message goes to output, not to the error text.
    EXPECT_EQ(parse("OBJECT POLY " + sphere_poly + " END_POLY END_OBJECT\n"), 1);
    EXPECT_EQ(output, "Need the order of the Poly");
    EXPECT_EQ(errors, "");
}

}  // namespace
}  // namespace lumiko
