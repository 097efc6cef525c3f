// Image maps: where the mappings put points and what they leave outside, the lookups with and
// without interpolation, ALPHA's transparency, material-map selection and the bump and gouge
// normals, on small pictures built here.
#include "textures/image_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "run/exit_request.h"
#include "run/options.h"

namespace lumiko {
namespace {

// A palette picture of `w` x `h` whose pixel (x, y) holds index pick(x, y), with `entries`
// palette entries of red = 10 x i, green = 20, blue = 30.
template <class Pick>
Image palette_picture(int w, int h, int entries, Pick pick) {
    Image image;
    EXPECT_TRUE(allocate_image_rows(image, w, h, true));
    image.colour_count = entries;
    image.colour_table.resize(static_cast<std::size_t>(entries));
    for (int i = 0; i < entries; ++i) {
        image.colour_table[i] = Image_Colour{static_cast<std::uint16_t>(10 * i), 20, 30, 0};
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) image.rows[y].index[x] = static_cast<std::uint8_t>(pick(x, y));
    }
    return image;
}

class Image_Map_Test : public ::testing::Test {
  protected:
    void SetUp() override { reset_option_values(); }
    void TearDown() override { reset_option_values(); }

    // Picture coordinates, or (-1, -1) outside.
    std::pair<double, double> mapped(const Image& image, double x, double y, double z) {
        double u = 0.0, v = 0.0;
        if (!map_to_image(x, y, z, texture, image, u, v)) return {-1.0, -1.0};
        return {u, v};
    }

    Texture texture;
};

// The default planar mapping: u from x, v from y, the top line near y = 1, repeating every
// unit; ONCE leaves everything beyond the unit square outside, and the image map then gives
// transparent white.
TEST_F(Image_Map_Test, PlanarMapping) {
    Image image = palette_picture(4, 2, 8, [](int x, int y) { return x + 4 * y; });
    const auto [u, v] = mapped(image, 0.3, 0.9, 0.0);
    EXPECT_NEAR(u, 1.2, 1e-12);
    EXPECT_NEAR(v, 2.0 - 1.8 - 0.001, 1e-12);
    const auto top = mapped(image, 0.1, 0.99, 0.0);
    const auto bottom = mapped(image, 0.1, 0.01, 0.0);
    EXPECT_EQ(static_cast<int>(top.second), 0);
    EXPECT_EQ(static_cast<int>(bottom.second), 1);
    for (const auto& [x, y] : {std::pair{1.3, 0.9}, std::pair{-0.7, -0.1}}) {
        const auto repeated = mapped(image, x, y, 0.0);
        EXPECT_NEAR(repeated.first, 1.2, 1e-12);
        EXPECT_NEAR(repeated.second, 0.199, 1e-12);
    }

    image.once = 1;
    EXPECT_EQ(mapped(image, 1.3, 0.9, 0.0), std::make_pair(-1.0, -1.0));
    EXPECT_EQ(mapped(image, 0.3, -0.1, 0.0), std::make_pair(-1.0, -1.0));
    texture.image_map = &image;
    Colour c{0.5, 0.5, 0.5, 0.0};
    image_map_colour(1.3, 0.9, 0.0, texture, c);
    EXPECT_EQ(c, (Colour{1.0, 1.0, 1.0, 1.0}));
    c = Colour{};
    image_map_colour(0.3, 0.9, 0.0, texture, c);  // column 1 of the top row: entry 1
    EXPECT_DOUBLE_EQ(c.red, 10 / 255.0);
    EXPECT_DOUBLE_EQ(c.green, 20 / 255.0);

    // A zero gradient component leaves its axis out; a later axis overwrites an earlier one.
    image.once = 0;
    image.gradient = Vector{0.0, 1.0, 1.0};
    EXPECT_NEAR(mapped(image, 0.9, 0.3, 0.6).first, 2.4, 1e-12);
}

// Points with no direction about the axis: the centre of a spherical map, the axis of a
// cylindrical one, the axis and the central circle of a torus map.
TEST_F(Image_Map_Test, PointsWithoutDirectionAreOutside) {
    Image image = palette_picture(8, 4, 1, [](int, int) { return 0; });
    const std::pair<double, double> outside{-1.0, -1.0};
    image.map_type = 1;
    EXPECT_EQ(mapped(image, 0, 0, 0), outside);
    EXPECT_NE(mapped(image, 0, 1, 0), outside);  // the pole has angle 0
    image.map_type = 2;
    EXPECT_EQ(mapped(image, 0, 0.5, 0), outside);
    image.map_type = 5;
    image.gradient = Vector{2.0, 0.0, 0.0};
    EXPECT_EQ(mapped(image, 0, 0.5, 0), outside);
    EXPECT_EQ(mapped(image, 2, 0, 0), outside);
    EXPECT_EQ(mapped(image, 0, 0, -2), outside);
}

TEST_F(Image_Map_Test, AngularMappings) {
    Image image = palette_picture(8, 4, 1, [](int, int) { return 0; });
    image.map_type = 1;  // spherical: u from the angle about y, v from the latitude
    auto [u, v] = mapped(image, 0, 0, -1);
    EXPECT_NEAR(u, 6.0, 1e-12);  // three quarters round
    EXPECT_NEAR(v, 2.0 - 0.001, 1e-12);
    EXPECT_NEAR(mapped(image, -1, 0, 0).first, 4.0, 1e-12);
    image.map_type = 2;  // cylindrical: v from y, repeating every unit
    std::tie(u, v) = mapped(image, 0, 0.25, 1);
    EXPECT_NEAR(u, 2.0, 1e-12);
    EXPECT_NEAR(v, 3.0 - 0.001, 1e-12);
    image.map_type = 5;  // torus of major radius 2: v from the angle around the tube
    image.gradient = Vector{2.0, 0.0, 0.0};
    std::tie(u, v) = mapped(image, 3, 0, 0);  // outer equator
    EXPECT_NEAR(u, 0.0, 1e-12);
    EXPECT_NEAR(v, 4.0 - 2.0 - 0.001, 1e-12);
    std::tie(u, v) = mapped(image, 2, -1, 0);  // underneath the tube: a quarter round
    EXPECT_NEAR(v, 4.0 - 1.0 - 0.001, 1e-12);
}

// Coordinates no wrap brings into the picture end the run after closing down.
TEST_F(Image_Map_Test, NonFinitePointEndsTheRun) {
    Image image = palette_picture(4, 4, 1, [](int, int) { return 0; });
    ::testing::internal::CaptureStdout();
    int status = 0;
    try {
        double u = 0.0, v = 0.0;
        map_to_image(std::numeric_limits<double>::quiet_NaN(), 0.5, 0.0, texture, image, u, v);
    } catch (const Exit_Request& request) {
        status = request.status;
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\nPicture index out of range\n");
    EXPECT_EQ(status, 1);
}

// Nearest lookups give the entry with its ALPHA transparency; interpolated ones leave alpha
// alone. At whole-number coordinates both interpolations give the sample at (iu, iv - 1).
// INTERPOLATE values other than 2 and 4 sample the nearest pixel.
TEST_F(Image_Map_Test, LookupsAndAlpha) {
    Image image = palette_picture(4, 4, 16, [](int x, int y) { return x + 4 * y; });
    image.colour_table[5].transmit = 255;
    Colour c;
    int index = 0;
    image_lookup(image, 1.5, 1.5, c, index);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(c, (Colour{50 / 255.0, 20 / 255.0, 30 / 255.0, 1.0}));

    for (std::int16_t interpolation : {2, 4}) {
        SCOPED_TRACE(interpolation);
        image.interpolation = interpolation;
        c = Colour{};
        image_lookup(image, 1.0, 2.0, c, index);
        EXPECT_EQ(index, 5);
        EXPECT_NEAR(c.red, 50 / 255.0, 1e-15);
        EXPECT_EQ(c.alpha, 0.0);
    }
    image.interpolation = 2;
    c = Colour{};
    image_lookup(image, 1.5, 2.25, c, index);  // between entries 5, 6 (weight 3/4) and 9, 10
    EXPECT_NEAR(c.red, (0.75 * 55 + 0.25 * 95) / 255.0, 1e-12);
    EXPECT_EQ(index, 7);  // 6.5 rounds to 7
    image.interpolation = 4;
    c = Colour{};
    image_lookup(image, 1.5, 2.5, c, index);  // the centre: all four alike
    EXPECT_NEAR(c.red, 75 / 255.0, 1e-12);
    image.interpolation = 3;
    c = Colour{};
    image_lookup(image, 1.5, 2.5, c, index);
    EXPECT_EQ(index, 9);
    EXPECT_NEAR(c.red, 90 / 255.0, 1e-15);
}

// A picture without palette gives its colour and index -1.
TEST_F(Image_Map_Test, ColourPictureLookup) {
    Image image;
    ASSERT_TRUE(allocate_image_rows(image, 2, 1, false));
    image.rows[0].red[1] = 255;
    image.rows[0].blue[1] = 51;
    Colour c;
    int index = 0;
    image_lookup(image, 1.2, 0.5, c, index);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(c, (Colour{1.0, 0.0, 0.2, 0.0}));
}

// Index 7 of a list of three selects the second texture (7 mod 3); index 3 walks to the last
// and stops there; a point outside the picture selects the first.
TEST_F(Image_Map_Test, MaterialMapSelection) {
    Image image = palette_picture(2, 1, 8, [](int x, int) { return x == 0 ? 7 : 3; });
    image.once = 1;
    Texture first, second, third;
    first.next_material = &second;
    second.next_material = &third;
    Texture map;
    map.pattern = material_map_pattern;
    map.material_map = &image;
    map.material_count = 3;
    map.next_material = &first;
    EXPECT_EQ(material_map_texture(Vector{0.25, 0.5, 0.0}, &map), &second);
    EXPECT_EQ(material_map_texture(Vector{0.75, 0.5, 0.0}, &map), &third);
    EXPECT_EQ(material_map_texture(Vector{1.75, 0.5, 0.0}, &map), &first);
    Texture empty;
    empty.material_map = &image;
    EXPECT_EQ(material_map_texture(Vector{0.25, 0.5, 0.0}, &empty), &empty);
}

Vector bent(void (*evaluate)(double, double, double, const Texture&, Vector&), const Texture& t,
            double x, double y, Vector normal) {
    evaluate(x, y, 0.0, t, normal);
    return normal;
}

// A flat picture leaves the normal as it was; a slope bends it, the bump map about the surface
// frame (T = (1, 0, 0) for a normal along y) and the gouge map by reflecting through the normal.
// Samples at the right edge wrap to the left.
TEST_F(Image_Map_Test, BumpAndGougeNormals) {
    Image flat = palette_picture(4, 4, 2, [](int, int) { return 1; });
    Texture t;
    t.bump_amount = 1.0;
    t.bump_map = &flat;
    for (auto evaluate : {&bump_map_normal, &gouge_map_normal}) {
        const Vector n = bent(evaluate, t, 0.3, 0.6, Vector{0.0, 0.0, -1.0});
        EXPECT_NEAR(n.x, 0.0, 1e-12);
        EXPECT_NEAR(n.y, 0.0, 1e-12);
        EXPECT_NEAR(n.z, -1.0, 1e-12);
    }
    // Heights by index: column 3 is 1, the others 0. The point maps to column 3, so S1 (u - 1)
    // is at column 2 and S2 (u + 1) wraps to column 0: h0 = 1, h1 = h2 = 0, L = (0, 1, 1)/sqrt 2.
    Image ramp = palette_picture(4, 4, 2, [](int x, int) { return x == 3 ? 1 : 0; });
    ramp.use_colour = 0;
    t.bump_map = &ramp;
    const double r = 1.0 / std::sqrt(2.0);
    Vector n = bent(&bump_map_normal, t, 0.9, 0.5, Vector{0.0, 1.0, 0.0});
    // T = (1, 0, 0), N = (0, 1, 0), S = T x N = (0, 0, 1).
    EXPECT_NEAR(n.x, 0.0, 1e-12);
    EXPECT_NEAR(n.y, r, 1e-12);
    EXPECT_NEAR(n.z, r, 1e-12);
    n = bent(&gouge_map_normal, t, 0.9, 0.5, Vector{0.0, 1.0, 0.0});
    // G = L + N - (0, 1, 0) = L; 2N - G = (0, 2 - r, -r), normalised.
    const double len = std::sqrt((2.0 - r) * (2.0 - r) + r * r);
    EXPECT_NEAR(n.y, (2.0 - r) / len, 1e-12);
    EXPECT_NEAR(n.z, -r / len, 1e-12);
    // Outside a ONCE picture the normal stays as it was.
    ramp.once = 1;
    n = bent(&bump_map_normal, t, 1.5, 0.5, Vector{0.0, 2.0, 0.0});
    EXPECT_EQ(n.y, 2.0);
}

}  // namespace
}  // namespace lumiko
