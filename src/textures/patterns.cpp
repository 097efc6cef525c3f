// The procedural colour patterns. Each turns a texture-space point into a value and the value
// into a colour: through the layer's colour map when it has one, else through the pattern's own
// default colours, which leave alpha alone.
#include "textures/patterns.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "run/options.h"
#include "textures/colour_map.h"
#include "textures/image_map.h"
#include "textures/noise.h"

namespace lumiko {

namespace {

bool debugging() { return options.has(debug); }

void add_colour(Colour& colour, const Colour& more) {
    colour.red += more.red;
    colour.green += more.green;
    colour.blue += more.blue;
    colour.alpha += more.alpha;
}

void add_rgb(Colour& colour, double red, double green, double blue) {
    colour.red += red;
    colour.green += green;
    colour.blue += blue;
}

// With a colour map the mapped colour of `value` is added (all four components) and true is
// returned; without one the caller adds its default colours.
bool add_mapped(Colour& colour, const Texture& texture, double value) {
    if (texture.colour_map == nullptr) return false;
    Colour mapped;
    colour_map_lookup(mapped, *texture.colour_map, value);
    add_colour(colour, mapped);
    return true;
}

void turbulent_displacement(const Texture& texture, double& x, double& y, double& z) {
    if (texture.turbulence == 0.0) return;
    Vector d;
    DTurbulence(d, x, y, z);
    x += texture.turbulence * d.x;
    y += texture.turbulence * d.y;
    z += texture.turbulence * d.z;
}

// Whether the checker cell of a coordinate is odd. Cells are whole-number intervals, but a
// negative whole number belongs to the cell below it, as checkered floors have always been laid.
// Beyond 2^63 every double is even, and there the conversion to an integer would be undefined.
unsigned odd_cell(double c) {
    const double cell = c >= 0.0 ? std::floor(c) : -1.0 - std::floor(-c);
    if (!(std::fabs(cell) < 9.0e18)) return 0;
    return static_cast<unsigned>(static_cast<std::int64_t>(cell) & 1);
}

}  // namespace

void colour_at(Colour& colour, const Texture& texture, const Vector& point) {
    // A plain colour, the most common texture, needs no point.
    if (texture.pattern == colour_pattern) {
        if (texture.colour1 != nullptr) add_colour(colour, *texture.colour1);
        return;
    }
    Vector p{0.0, 0.0, 0.0};
    // Points this far out (hits near the horizon of an infinite plane) carry no usable pattern
    // information; they all take the pattern at the texture-space origin.
    const double far = 1e17;
    if (!(point.x > far || point.x < -far || point.y > far || point.y < -far || point.z > far ||
          point.z < -far)) {
        p = texture.transformation ? inverse_transform_point(point, *texture.transformation)
                                   : point;
    }
    switch (texture.pattern) {
        case no_pattern:
            colour = Colour{};
            break;
        case colour_pattern:
            if (texture.colour1 != nullptr) add_colour(colour, *texture.colour1);
            break;
        case bozo_pattern:
            bozo(p.x, p.y, p.z, texture, colour);
            break;
        case marble_pattern:
            marble(p.x, p.y, p.z, texture, colour);
            break;
        case wood_pattern:
            wood(p.x, p.y, p.z, texture, colour);
            break;
        case checker_pattern:
            checker(p.x, p.y, p.z, texture, colour);
            break;
        case checker_texture_pattern:
            checker_texture(p.x, p.y, p.z, texture, colour);
            break;
        case spotted_pattern:
            spotted(p.x, p.y, p.z, texture, colour);
            break;
        case agate_pattern:
            agate(p.x, p.y, p.z, texture, colour);
            break;
        case granite_pattern:
            granite(p.x, p.y, p.z, texture, colour);
            break;
        case gradient_pattern:
            gradient(p.x, p.y, p.z, texture, colour);
            break;
        case painted1_pattern:
            painted1(p.x, p.y, p.z, texture, colour);
            break;
        case painted2_pattern:
            painted2(p.x, p.y, p.z, texture, colour);
            break;
        case onion_pattern:
            onion(p.x, p.y, p.z, texture, colour);
            break;
        case leopard_pattern:
            leopard(p.x, p.y, p.z, texture, colour);
            break;
        case image_map_pattern:
            if (texture.image_map != nullptr) image_map_colour(p.x, p.y, p.z, texture, colour);
            break;
        default:
            // Pattern 14, material maps (chosen before colouring) and unknown numbers leave the
            // colour as it is.
            break;
    }
}

void agate(double x, double y, double z, const Texture& texture, Colour& colour) {
    double v = (1.0 + cycloidal(1.1 * z + 1.3 * Turbulence(x, y, z))) * 0.5;
    v = std::pow(v, 0.77);
    if (debugging()) std::printf("agate %g %g %g noise %g\n", x, y, z, v);
    if (add_mapped(colour, texture, v)) return;
    if (v < 0.5)
        add_rgb(colour, 1.0 - 0.1 * v, 1.0 - 0.2 * v, 1.0 - v);
    else if (v < 0.6)
        add_rgb(colour, 0.9, 0.7, 1.0 - v);
    else
        add_rgb(colour, 1.6 - v, 1.3 - v, 1.0 - v);
}

void bozo(double x, double y, double z, const Texture& texture, Colour& colour) {
    if (debugging()) std::printf("bozo %g %g %g ", x, y, z);
    turbulent_displacement(texture, x, y, z);
    const double v = Noise(x, y, z);
    if (debugging()) std::printf("noise %g\n", v);
    if (add_mapped(colour, texture, v)) return;
    if (v < 0.4)
        add_rgb(colour, 1.0, 1.0, 1.0);
    else if (v < 0.6)
        add_rgb(colour, 0.0, 1.0, 0.0);
    else if (v < 0.8)
        add_rgb(colour, 0.0, 0.0, 1.0);
    else
        add_rgb(colour, 1.0, 0.0, 0.0);
}

void checker(double x, double y, double z, const Texture& texture, Colour& colour) {
    if (debugging()) std::printf("checker %g %g %g\n", x, y, z);
    // A checker written without its second colour shows what lies under it in that cell.
    const Colour* chosen =
        (odd_cell(x) ^ odd_cell(y) ^ odd_cell(z)) ? texture.colour1 : texture.colour2;
    if (chosen != nullptr) colour = *chosen;
}

void checker_texture(double x, double y, double z, const Texture& texture, Colour& colour) {
    if (debugging()) std::printf("checker_texture %g %g %g\n", x, y, z);
    // Only the tile's top layer and only its colour count; the tile applies its own
    // transformation on top of this layer's.
    const Texture* tile = (odd_cell(x) ^ odd_cell(y) ^ odd_cell(z)) ? texture.tile1 : texture.tile2;
    if (tile != nullptr) colour_at(colour, *tile, Vector{x, y, z});
}

void gradient(double x, double y, double z, const Texture& texture, Colour& colour) {
    turbulent_displacement(texture, x, y, z);
    if (texture.colour_map == nullptr) return;
    // Only whether an axis takes part matters, not the component's sign or size; the pattern is
    // mirrored about each used axis' zero.
    double v = 0.0;
    if (texture.gradient.x != 0.0) {
        x = std::fabs(x);
        v += x - std::floor(x);
    }
    if (texture.gradient.y != 0.0) {
        y = std::fabs(y);
        v += y - std::floor(y);
    }
    if (texture.gradient.z != 0.0) {
        z = std::fabs(z);
        v += z - std::floor(z);
    }
    if (v > 1.0) v = std::fmod(v, 1.0);
    if (debugging()) std::printf("gradient %g %g %g value %g\n", x, y, z, v);
    add_mapped(colour, texture, v);
}

void granite(double x, double y, double z, const Texture& texture, Colour& colour) {
    double v = 0.0;
    double scale = 1.0;
    for (int octave = 0; octave < 6; ++octave, scale *= 2.0) {
        const double f = 4.0 * scale;
        v += std::fabs(0.5 - Noise(f * x, f * y, f * z)) / scale;
    }
    if (debugging()) std::printf("granite %g %g %g noise %g\n", x, y, z, v);
    if (add_mapped(colour, texture, v)) return;
    add_rgb(colour, v, v, v);
}

void marble(double x, double y, double z, const Texture& texture, Colour& colour) {
    // Turbulence is evaluated even when it is not used, as it always has been (it shows in the
    // statistics).
    const double v = triangle_wave(x + texture.turbulence * Turbulence(x, y, z));
    if (debugging()) std::printf("marble %g %g %g noise %g \n", x, y, z, v);
    if (add_mapped(colour, texture, v)) return;
    if (v < 0.9) add_rgb(colour, 0.9, 0.8 - 0.8 * v, 0.8 - 0.8 * v);
}

void spotted(double x, double y, double z, const Texture& texture, Colour& colour) {
    if (debugging()) std::printf("spotted %g %g %g\n", x, y, z);
    const double v = Noise(x, y, z);
    if (add_mapped(colour, texture, v)) return;
    add_rgb(colour, v, v, v);
}

void wood(double x, double y, double z, const Texture& texture, Colour& colour) {
    Vector d;
    DTurbulence(d, x, y, z);
    if (debugging()) std::printf("wood %g %g %g", x, y, z);
    const double a = cycloidal((x + d.x) * texture.turbulence);
    const double b = cycloidal((y + d.y) * texture.turbulence);
    const double v = triangle_wave(std::sqrt((x + a) * (x + a) + (y + b) * (y + b)));
    if (debugging()) std::printf("noise %g\n", v);
    if (add_mapped(colour, texture, v)) return;
    if (v < 0.6)
        add_rgb(colour, 0.4, 0.133, 0.066);
    else
        add_rgb(colour, 0.666, 0.312, 0.2);
}

void leopard(double x, double y, double z, const Texture& texture, Colour& colour) {
    if (debugging()) std::printf("leopard %g %g %g ", x, y, z);
    turbulent_displacement(texture, x, y, z);
    const double s = std::sin(x) + std::sin(y) + std::sin(z);
    const double v = s * s / 9.0;
    if (debugging()) std::printf("noise %g\n", v);
    if (add_mapped(colour, texture, v)) return;
    add_rgb(colour, v, v, v);
}

void onion(double x, double y, double z, const Texture& texture, Colour& colour) {
    if (debugging()) std::printf("onion %g %g %g ", x, y, z);
    turbulent_displacement(texture, x, y, z);
    const double v = std::fmod(std::sqrt(x * x + y * y + z * z), 1.0);
    if (debugging()) std::printf("noise %g\n", v);
    if (add_mapped(colour, texture, v)) return;
    add_rgb(colour, v, v, v);
}

void painted1(double x, double y, double z, const Texture&, Colour& colour) {
    if (debugging()) std::printf("painted1 %g %g %g\n", x, y, z);
    Vector d;
    DNoise(d, x, y, z);
    add_rgb(colour, d.x, d.y, d.z);
}

void painted2(double x, double y, double z, const Texture& texture, Colour& colour) {
    Colour c1{1.0, 1.0, 1.0, 0.0};
    Colour c2{0.0, 1.0, 0.0, 0.0};
    if (texture.colour_map != nullptr) {
        colour_map_lookup(c1, *texture.colour_map, 0.1);
        colour_map_lookup(c2, *texture.colour_map, 0.9);
    }
    turbulent_displacement(texture, x, y, z);
    if (debugging()) std::printf("checker %g %g %g\n", x, y, z);
    colour = (odd_cell(x) ^ odd_cell(z)) ? c1 : c2;
}

}  // namespace lumiko
