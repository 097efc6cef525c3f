// The noise tables, lattice noise and vector noise, turbulence and the two wave shapes.
#include "textures/noise.h"

#include <bit>
#include <cmath>
#include <utility>

#include "run/trace_state.h"

namespace lumiko {

Noise_Tables noise_tables;

namespace {

// The tables of a scene must come out the same on every machine, so the values are fixed by the
// bytes of the IEEE form, taken in little-endian order whatever the host.
std::uint16_t crc16_of_three_copies(double d) {
    const auto bits = std::bit_cast<std::uint64_t>(d);
    std::uint16_t c = 0;
    for (int copy = 0; copy < 3; ++copy) {
        for (int n = 0; n < 8; ++n) {
            const auto byte = static_cast<std::uint8_t>(bits >> (8 * n));
            c = static_cast<std::uint16_t>((c >> 8) ^ crc16_table[(byte ^ c) & 0xFF]);
        }
    }
    return c;
}

// One axis of the lattice cell around a coordinate. The shift by 10000 keeps ordinary coordinates
// positive; below -10000 the cell index truncates toward zero, which scenes have always shown.
struct Lattice_Axis {
    unsigned index[2];  // masked indices of the lower and upper corner
    double offset[2];   // coordinate minus each corner
    double weight[2];   // t for the lower corner, s for the upper
};

inline Lattice_Axis lattice_axis(double v) {
    const double shifted = v + 10000.0;
    // Only the low twelve bits of the cell index reach the hash. A coordinate too large for an
    // integer (or not a number) would make the conversion undefined; it takes cell 0 instead,
    // with offsets from the coordinate's own whole part.
    std::int64_t index = 0;
    double whole;
    if (std::fabs(shifted) < 9.0e18) {
        index = static_cast<std::int64_t>(shifted);
        whole = static_cast<double>(index);
    } else {
        whole = std::trunc(shifted);
    }
    const double f = shifted - whole;
    const double s = f * f * (3.0 - 2.0 * f);
    return {{static_cast<unsigned>(index & 4095), static_cast<unsigned>((index + 1) & 4095)},
            {f, shifted - (whole + 1.0)},
            {1.0 - s, s}};
}

// Calls corner(k, weight, dx, dy, dz) for the eight corners of the cell around (x, y, z), with
// k the corner's hash into RTable. The corners share the hashes of their x and y steps.
template <typename Corner>
inline void for_each_corner(double x, double y, double z, Corner&& corner) {
    const Lattice_Axis ax = lattice_axis(x);
    const Lattice_Axis ay = lattice_axis(y);
    const Lattice_Axis az = lattice_axis(z);
    const auto& h = noise_tables.hash_table;
    for (int a = 0; a < 2; ++a) {
        const unsigned hx = h[ax.index[a]];
        for (int b = 0; b < 2; ++b) {
            const unsigned hxy = h[hx ^ ay.index[b]];
            const double wxy = ax.weight[a] * ay.weight[b];
            for (int c = 0; c < 2; ++c)
                corner(h[hxy ^ az.index[c]] & 255u, wxy * az.weight[c], ax.offset[a], ay.offset[b],
                       az.offset[c]);
        }
    }
}

}  // namespace

void initialize_noise() {
    Noise_Tables& t = noise_tables;
    trace().random_draw.seed(0);

    for (int i = 0; i < hash_table_size; ++i) t.hash_table[i] = static_cast<std::uint16_t>(i);
    for (int i = hash_table_size - 1; i >= 0; --i) {
        const int j = trace().random_draw.draw() % hash_table_size;
        std::swap(t.hash_table[i], t.hash_table[j]);
    }

    for (int i = 0; i < rtable_size; ++i) {
        const std::uint16_t c = crc16_of_three_copies(i * 0.12345);
        t.RTable[i] = c * (2.0 / 65535.0) - 1.0;
    }

    // The step is this decimal constant, not 2 pi / 1000 computed anew: the patterns of stored
    // scenes depend on the exact entries.
    for (int i = 0; i < sine_table_size; ++i) t.sine_table[i] = std::sin(i * 0.00628318530718);

    // 1/32767 rounded to single precision, as the frequencies have always been drawn.
    const double k = static_cast<double>(1.0f / 32767.0f);
    for (int i = 0; i < wave_source_count; ++i) {
        Vector v;
        DNoise(v, i, 0.0, 0.0);
        t.wave_sources[i] = v / length(v);
        t.wave_frequencies[i] = (trace().random_draw.draw() & 0x7FFF) * k + 0.01;
    }
}

double Noise(double x, double y, double z) {
    ++trace().statistics.noise_calls;
    const auto& R = noise_tables.RTable;
    double sum = 0.0;
    for_each_corner(x, y, z, [&](unsigned k, double w, double dx, double dy, double dz) {
        sum += w * (0.5 * R[k] + R[k + 1] * dx + R[k + 2] * dy + R[k + 3] * dz);
    });
    sum += 0.5;
    if (sum < 0.0) return 0.0;
    if (sum > 1.0) return 1.0;
    return sum;
}

void DNoise(Vector& result, double x, double y, double z) {
    ++trace().statistics.dnoise_calls;
    const auto& R = noise_tables.RTable;
    Vector sum;
    for_each_corner(x, y, z, [&](unsigned k, double w, double dx, double dy, double dz) {
        sum.x += w * (0.5 * R[k] + R[k + 1] * dx + R[k + 2] * dy + R[k + 3] * dz);
        sum.y += w * (0.5 * R[k + 4] + R[k + 5] * dx + R[k + 6] * dy + R[k + 7] * dz);
        sum.z += w * (0.5 * R[k + 8] + R[k + 9] * dx + R[k + 10] * dy + R[k + 11] * dz);
    });
    result = sum;
}

double Turbulence(double x, double y, double z) {
    double sum = 0.0;
    for (double scale = 1.0; scale > 0.1; scale *= 0.5)
        sum += std::fabs(Noise(x / scale, y / scale, z / scale)) * scale;
    return sum;
}

void DTurbulence(Vector& result, double x, double y, double z) {
    result = {0.0, 0.0, 0.0};
    for (double scale = 1.0; scale > 0.01; scale *= 0.5) {
        Vector d;
        DNoise(d, x / scale, y / scale, z / scale);
        result += d * scale;
    }
}

namespace {

// Entry of the sine table below a fraction of a turn. A fraction that is not in 0 ... 1 (from a
// non-finite argument) reads entry 0 rather than outside the table.
inline double sine_at(double fraction) {
    if (!(fraction >= 0.0 && fraction < 1.0)) return noise_tables.sine_table[0];
    // 1000 x the largest fraction below 1 still rounds below 1000; the bound is kept anyway.
    const int index = static_cast<int>(1000.0 * fraction);
    return noise_tables.sine_table[index < sine_table_size ? index : sine_table_size - 1];
}

}  // namespace

double cycloidal(double v) {
    if (v >= 0.0) return sine_at(v - std::floor(v));
    return -sine_at(-v - std::floor(-v));
}

double triangle_wave(double v) {
    // For negative v the fraction is formed as v + 1 + floor(-v), so a negative whole number
    // gives 1 rather than 0; both lead to the same wave value.
    const double f = v >= 0.0 ? v - std::floor(v) : (v + 1.0) + std::floor(-v);
    return f < 0.5 ? 2.0 * f : 2.0 * (1.0 - f);
}

}  // namespace lumiko
