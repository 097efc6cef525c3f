// The procedural normal perturbations. The wave-like ones sum circular waves from the ten fixed
// wave sources, read through the sine table; the others add vector noise.
#include "textures/normals.h"

#include <cmath>
#include <cstdio>

#include "run/options.h"
#include "textures/image_map.h"
#include "textures/noise.h"

namespace lumiko {

namespace {

bool debugging() { return options.has(debug); }

// A perturbation that cancels the normal exactly would leave nothing to divide by; the surface
// then keeps the normal it had, rather than a direction of NaNs.
void normalise_perturbed(Vector& normal, const Vector& before) {
    const double len = length(normal);
    normal = len > 0.0 ? normal / len : before;
}

// Distance vector from a wave source and its length. At the source itself the vector is zero,
// so that source adds nothing; its length is taken as 1 to avoid dividing by zero.
struct Source_Distance {
    Vector d;
    double length;
};

Source_Distance distance_from(double x, double y, double z, const Vector& source) {
    const Vector d{x - source.x, y - source.y, z - source.z};
    double q = dot(d, d);
    if (q == 0.0) q = 1.0;
    return {d, std::sqrt(q)};
}

}  // namespace

void perturb_normal(Vector& normal_out, const Texture& texture, const Vector& point,
                    const Vector& normal_in) {
    normal_out = normal_in;
    if (texture.normal_pattern == no_normal_pattern) return;
    const Vector p =
        texture.transformation ? inverse_transform_point(point, *texture.transformation) : point;
    switch (texture.normal_pattern) {
        case waves_pattern:
            waves(p.x, p.y, p.z, texture, normal_out);
            break;
        case ripples_pattern:
            ripples(p.x, p.y, p.z, texture, normal_out);
            break;
        case wrinkles_pattern:
            wrinkles(p.x, p.y, p.z, texture, normal_out);
            break;
        case bumps_pattern:
            bumps(p.x, p.y, p.z, texture, normal_out);
            break;
        case dents_pattern:
            dents(p.x, p.y, p.z, texture, normal_out);
            break;
        case bump_map_pattern:
            if (texture.bump_map != nullptr) bump_map_normal(p.x, p.y, p.z, texture, normal_out);
            break;
        case gouge_map_pattern:
            if (texture.bump_map != nullptr) gouge_map_normal(p.x, p.y, p.z, texture, normal_out);
            break;
        default:
            // BUMPY1 to BUMPY3 leave the normal alone.
            break;
    }
}

void ripples(double x, double y, double z, const Texture& texture, Vector& normal) {
    const Vector before = normal;
    if (debugging()) std::printf("ripples %g %g %g", x, y, z);
    for (const Vector& source : noise_tables.wave_sources) {
        const Source_Distance s = distance_from(x, y, z, source);
        const double scalar = s.length * texture.frequency + texture.phase;
        const double index = cycloidal(scalar) * texture.bump_amount;
        if (debugging()) std::printf(" index %g scalar %g length %g\n", index, scalar, s.length);
        normal += s.d * (index * 0.1 / s.length);
    }
    normalise_perturbed(normal, before);
}

void waves(double x, double y, double z, const Texture& texture, Vector& normal) {
    const Vector before = normal;
    if (debugging()) std::printf("waves %g %g %g\n", x, y, z);
    for (int i = 0; i < wave_source_count; ++i) {
        const double f = noise_tables.wave_frequencies[i];
        const Source_Distance s = distance_from(x, y, z, noise_tables.wave_sources[i]);
        const double scalar = s.length * texture.frequency * f + texture.phase;
        const double c = cycloidal(scalar);
        normal += s.d * (texture.bump_amount / (f * s.length) * 0.1 * c);
    }
    normalise_perturbed(normal, before);
}

void bumps(double x, double y, double z, const Texture& texture, Vector& normal) {
    if (texture.bump_amount == 0.0) return;
    const Vector before = normal;
    if (debugging()) std::printf("bumps %g %g %g\n", x, y, z);
    Vector d;
    DNoise(d, x, y, z);
    normal += texture.bump_amount * d;
    normalise_perturbed(normal, before);
}

void dents(double x, double y, double z, const Texture& texture, Vector& normal) {
    if (texture.bump_amount == 0.0) return;
    const Vector before = normal;
    const double n = Noise(x, y, z);
    const double s = texture.bump_amount * (n * n * n);
    if (debugging()) std::printf("dents %g %g %g noise %g\n", x, y, z, s);
    Vector d;
    DNoise(d, x, y, z);
    normal += s * d;
    normalise_perturbed(normal, before);
}

void wrinkles(double x, double y, double z, const Texture& texture, Vector& normal) {
    if (texture.bump_amount == 0.0) return;
    const Vector before = normal;
    if (debugging()) std::printf("wrinkles %g %g %g\n", x, y, z);
    Vector sum;
    double scale = 1.0;
    for (int octave = 0; octave < 10; ++octave, scale *= 2.0) {
        Vector d;
        DNoise(d, scale * x, scale * y, scale * z);
        sum.x += std::fabs(d.x / scale);
        sum.y += std::fabs(d.y / scale);
        sum.z += std::fabs(d.z / scale);
    }
    normal += texture.bump_amount * sum;
    normalise_perturbed(normal, before);
}

}  // namespace lumiko
