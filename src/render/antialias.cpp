// Adaptive supersampling: a pixel that differs from its left neighbour or from the pixel above
// by the threshold is replaced, with that neighbour, by the average of nine jittered samples.
#include "render/antialias.h"

#include <array>

#include "render/colour_ops.h"
#include "render/frame.h"
#include "render/lighting.h"
#include "render/render_loop.h"
#include "run/options.h"
#include "run/trace_state.h"
#include "textures/noise.h"

namespace lumiko {

namespace {

constexpr double grid_step = 0.3333333;
// Nine of these add up to 0.99999999, so a supersampled white is written as 254; kept so that
// antialiased pictures stay byte for byte what they have always been.
constexpr double sample_weight = 0.11111111;
constexpr double jitter_scale = 1.0172525939941406e-05;
constexpr double jitter_offset = 0.16666666;

struct Offset {
    double dx, dy;
};

// The centre first, then the eight points around it; the order fixes the rounding of the sum.
constexpr std::array<Offset, 9> sample_offsets{{
    {0, 0},
    {-grid_step, -grid_step},
    {-grid_step, 0},
    {-grid_step, grid_step},
    {0, -grid_step},
    {0, grid_step},
    {grid_step, -grid_step},
    {grid_step, 0},
    {grid_step, grid_step},
}};

// A shift of about -1/6 ... +1/6 pixel drawn from the noise hash and the CRC table: fixed by
// the pixel's position, never by the order in which pixels are supersampled.
double pixel_jitter(int x, int y) {
    const auto& hash = noise_tables.hash_table;
    const unsigned column_hash = hash[static_cast<unsigned>(x) & 4095u];
    const unsigned k = hash[(column_hash ^ static_cast<unsigned>(y)) & 4095u] & 255u;
    const unsigned r = crc16_table[k] & 0x7FFFu;
    return r * jitter_scale - jitter_offset;
}

}  // namespace

void supersample_pixel(int x, int y, int width, int height, Colour& result) {
    ++trace().statistics.pixels_supersampled;
    result = Colour{0.0, 0.0, 0.0, 0.0};
    const double jitter = pixel_jitter(x, y);
    Ray& primary_ray = render_state.primary_ray;
    for (const Offset& offset : sample_offsets) {
        make_primary_ray(width, height, y + jitter + offset.dy, x + jitter + offset.dx,
                         primary_ray);
        trace().trace_level = 0;
        Colour sample;
        trace_ray(primary_ray, sample);
        clip_colour(sample, sample);
        scale_colour(sample, sample, sample_weight);
        add_colours(result, result, sample);
    }
}

void antialias_pixel(int x, int y, Colour& colour) {
    Render_State& s = render_state;
    const int width = frame.screen_width;
    const int height = frame.screen_height;
    const double threshold = frame.antialias_threshold;
    s.current_supersampled[x] = 0;
    bool needed = false;

    if (x > 0 && colour_distance(s.current_line[x], s.current_line[x - 1]) >= threshold) {
        needed = true;
        if (s.current_supersampled[x - 1] == 0) {
            supersample_pixel(x - 1, y, width, height, s.current_line[x - 1]);
            s.current_supersampled[x - 1] = 1;
            ++s.supersampled_this_line;
        }
    }

    // The extra line above the start line has no traced line above it to compare with. The
    // line above is not written yet, so a pixel replaced there still reaches the file.
    if (y != options.start_line - 1 &&
        colour_distance(s.previous_line[x], s.current_line[x]) >= threshold) {
        needed = true;
        if (s.previous_supersampled[x] == 0) {
            supersample_pixel(x, y - 1, width, height, s.previous_line[x]);
            s.previous_supersampled[x] = 1;
            ++s.supersampled_this_line;
        }
    }

    if (needed) {
        supersample_pixel(x, y, width, height, s.current_line[x]);
        s.current_supersampled[x] = 1;
        colour = s.current_line[x];
        ++s.supersampled_this_line;
    }
}

}  // namespace lumiko
