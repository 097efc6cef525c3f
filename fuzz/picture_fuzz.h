// The common body of the picture-reader fuzz targets: the bytes become a picture file, which
// the reader must turn into a picture or end with its own report, never a crash, a hang, an
// overflow or a leak.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "run/exit_request.h"
#include "run/scene_memory.h"
#include "textures/image.h"

namespace lumiko::fuzz {

// The scene memory budget of the fuzz runs, in megabytes; run.sh gives libFuzzer the same
// figure as its malloc limit, so no header may ask for more than the budget allows.
inline constexpr const char* memory_budget_mb = "64";

inline void set_memory_budget() { setenv("LUMIKO_SCENE_MEMORY", memory_budget_mb, 1); }

template <class Reader>
int read_picture_bytes(const std::uint8_t* data, std::size_t size, const char* suffix,
                       Reader reader) {
    static const std::string path = "/tmp/lumiko_fuzz_" + std::to_string(getpid()) + suffix;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    reset_scene_memory();
    Image image;
    try {
        reader(image, path.c_str());
    } catch (const Exit_Request&) {
        // A reported failure is a valid outcome.
    }
    return 0;
}

}  // namespace lumiko::fuzz
