// Tracing allocates nothing: intersections, bounding and clipping, CSG, shading with shadows,
// patterns and normal perturbations, reflection, refraction, fog and antialiasing all run on
// pooled queues and local records. This test binary counts calls of operator new while a
// render runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "geometry/csg.h"
#include "render/render_fixture.h"
#include "shapes/poly.h"
#include "shapes/quadric.h"
#include "shapes/triangle.h"

namespace {

// Only counted while `counting` is set; everything else in the test binary allocates as usual.
bool counting = false;
long allocations_counted = 0;

}  // namespace

// Every non-aligned form is replaced, so that whatever allocates through one form and frees
// through another stays paired on malloc and free.
void* operator new(std::size_t size) {
    if (counting) ++allocations_counted;
    if (void* p = std::malloc(size != 0 ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting) ++allocations_counted;
    return std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace lumiko::test {
namespace {

class Per_Ray_Allocation_Test : public Render_Fixture {};

TEST_F(Per_Ray_Allocation_Test, RenderingAllocatesNothing) {
    options.quality = 9;
    options.option_flags |= antialias;
    frame.antialias_threshold = 0;  // every pixel supersampled
    frame.fog_distance = 50;
    frame.fog_colour = Colour{0.2, 0.2, 0.3, 0};
    frame.viewpoint.location = {0, 0, -6};
    frame.screen_width = 8;
    frame.screen_height = 6;
    options.end_line = 6;

    add_light({5, 5, -8}, nullptr);
    Texture* floor = create_texture(arena);
    floor->constant = 0;
    floor->pattern = checker_pattern;
    floor->colour1 = colour(1, 1, 1);
    floor->colour2 = colour(0, 0, 0.5);
    floor->reflection = 0.3;
    floor->normal_pattern = ripples_pattern;
    floor->bump_amount = 0.2;
    add_plane({0, 1, 0}, -1, floor);

    Texture* glass = coloured_texture({1, 1, 1, 0.9});
    glass->refraction = 1;
    glass->transmit = 0.5;
    glass->ior = 1.5;
    glass->phong = 0.5;
    glass->specular = 0.3;
    add_sphere({-1, 0, 0}, 0.8, glass);

    // A bounded, clipped difference of two spheres with a marble texture.
    Texture* marble = coloured_texture({0.9, 0.8, 0.7, 0});
    marble->pattern = marble_pattern;
    marble->turbulence = 0.5;
    CSG* difference = create_csg_intersection(arena);
    Sphere* outer = create_sphere(arena);
    outer->center = {1.2, 0, 0};
    Sphere* hole = create_sphere(arena);
    hole->center = {1.2, 0, -0.8};
    hole->set_radius(0.6);
    hole->invert();
    outer->next_shape = hole;
    difference->shapes = outer;
    Object* object = add_object(difference, marble);
    set_csg_parent(*difference, object);
    Sphere* bound = create_sphere(arena);
    bound->center = {1.2, 0, 0};
    bound->set_radius(1.5);
    object->bounding_shapes = bound;
    Plane* clip = create_plane(arena);
    clip->normal_vector = {0, 1, 0};
    clip->distance = -0.5;
    object->clipping_shapes = clip;

    allocate_line_buffers();
    counting = true;
    render(nullptr);
    counting = false;

    EXPECT_EQ(allocations_counted, 0);
    EXPECT_GT(trace().statistics.refracted_rays, 0);
    EXPECT_GT(trace().statistics.reflected_rays, 0);
    EXPECT_GT(trace().statistics.clips_tests, 0);
    EXPECT_EQ(trace().statistics.pixels_supersampled, 8 * 7);
}

// The polynomial surfaces copy their coefficients and work arrays on the stack; quadrics and
// triangles keep nothing per ray either. Glass, so that refracted rays start on each surface.
TEST_F(Per_Ray_Allocation_Test, QuadricsTrianglesAndPolynomialsAllocateNothing) {
    options.quality = 9;
    frame.viewpoint.location = {0, 0, -6};
    frame.screen_width = 8;
    frame.screen_height = 6;
    options.end_line = 6;
    add_light({5, 5, -8}, nullptr);
    Texture* glass = coloured_texture({0.8, 0.9, 1, 0.7});
    glass->refraction = 1;
    glass->ior = 1.3;

    for (std::int16_t sturm : {0, 1}) {  // a ring about the z axis, on each order-4 path
        Poly* ring = create_poly(arena, 4);
        const double k = 1.0 - 0.09;
        const int terms[][4] = {{4, 0, 0, 1}, {0, 4, 0, 1}, {0, 0, 4, 1},
                                {2, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}};
        for (const auto& t : terms) ring->coefficients[term_index(4, t[0], t[1], t[2])] = t[3];
        ring->coefficients[term_index(4, 2, 0, 0)] = 2 * k - 4;
        ring->coefficients[term_index(4, 0, 2, 0)] = 2 * k - 4;
        ring->coefficients[term_index(4, 0, 0, 2)] = 2 * k;
        ring->coefficients[term_index(4, 0, 0, 0)] = k * k;
        ring->sturm = sturm;
        ring->translate({sturm == 0 ? -1.5 : 1.5, 1, 0}, arena);
        add_object(ring, glass);
    }
    Poly* cubic = create_poly(arena, 3);  // x³ + y³ + z³ = 0.5, the general path
    cubic->coefficients[term_index(3, 3, 0, 0)] = 1;
    cubic->coefficients[term_index(3, 0, 3, 0)] = 1;
    cubic->coefficients[term_index(3, 0, 0, 3)] = 1;
    cubic->coefficients[term_index(3, 0, 0, 0)] = -0.5;
    cubic->translate({0, -1, 0}, arena);
    add_object(cubic, glass);
    Quadric* cylinder = create_quadric(arena);
    cylinder->square_terms = {1, 0, 1};
    cylinder->constant = -0.09;
    cylinder->non_zero_square_terms = 1;
    add_object(cylinder, glass);
    Smooth_Triangle* facet = create_smooth_triangle(arena);
    facet->p1 = {-2, -2, 1};
    facet->p2 = {2, -2, 1};
    facet->p3 = {0, 2, 1};
    facet->normal1 = normalize({-1, 0, -1});
    facet->normal2 = normalize({1, 0, -1});
    facet->normal3 = normalize({0, 1, -1});
    ASSERT_TRUE(compute_triangle(*facet));
    add_object(facet, coloured_texture({0.9, 0.6, 0.2, 0}));

    allocate_line_buffers();
    counting = true;
    render(nullptr);
    counting = false;

    EXPECT_EQ(allocations_counted, 0);
    EXPECT_GT(trace().statistics.poly_succeeded, 0);
    EXPECT_GT(trace().statistics.quadric_succeeded, 0);
    EXPECT_GT(trace().statistics.triangle_succeeded, 0);
    EXPECT_GT(trace().statistics.refracted_rays, 0);
}

}  // namespace
}  // namespace lumiko::test
