// The linear congruential generator whose exact sequence fixes the noise tables. The tables are
// drawn from it at start-up and the lighting dither continues the same sequence while tracing,
// so every worker's trace state holds one.
#pragma once

#include <cstdint>

namespace lumiko {

struct Random_Generator {
    std::uint32_t state = 0;

    void seed(std::uint32_t value) { state = value; }
    // A value in 0 ... 32767.
    int draw() {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

}  // namespace lumiko
