// Lattice noise, its vector form, their octave sums and the two periodic wave shapes that the
// colour patterns and normal perturbations are built from, with the tables they read.
#pragma once

#include <array>
#include <cstdint>

#include "geometry/vector.h"
#include "run/random_generator.h"

namespace lumiko {

// The table of the CRC-16/ARC checksum (reflected polynomial 0xA001), shared with the
// antialiasing jitter.
inline constexpr std::array<std::uint16_t, 256> crc16_table = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        unsigned c = n;
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
        table[n] = static_cast<std::uint16_t>(c);
    }
    return table;
}();

inline constexpr int hash_table_size = 4096;
inline constexpr int rtable_size = 267;
inline constexpr int sine_table_size = 1000;
inline constexpr int wave_source_count = 10;

// Built once by initialize_noise and only read afterwards, so every worker may share them.
struct Noise_Tables {
    std::array<std::uint16_t, hash_table_size> hash_table{};
    std::array<double, rtable_size> RTable{};
    std::array<double, sine_table_size> sine_table{};
    std::array<Vector, wave_source_count> wave_sources{};
    std::array<double, wave_source_count> wave_frequencies{};
};

extern Noise_Tables noise_tables;

// Seeds the calling worker's random draw with 0 and builds every table from it; the same tables
// come out on every call. Afterwards that draw stands where the lighting dither continues.
void initialize_noise();

// 0.0 ... 1.0. Counts itself in trace().statistics.noise_calls.
double Noise(double x, double y, double z);
// Counts itself in trace().statistics.dnoise_calls.
void DNoise(Vector& result, double x, double y, double z);
// Four octaves of Noise: 0.0 ... 1.875.
double Turbulence(double x, double y, double z);
// Seven octaves of DNoise.
void DTurbulence(Vector& result, double x, double y, double z);
// sin(2 pi v) read from the sine table, without interpolation.
double cycloidal(double v);
// 0 at whole numbers, 1 half-way between them.
double triangle_wave(double v);

}  // namespace lumiko
