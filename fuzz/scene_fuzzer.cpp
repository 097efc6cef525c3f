// Feeds arbitrary bytes to the scene reader as a scene file. Whatever the bytes, reading must end
// in a finished scene or a reported error, never a crash, hang, overflow or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/options.h"
#include "geometry/scene_arena.h"
#include "render/frame.h"
#include "run/exit_request.h"
#include "run/scene_memory.h"
#include "scene/parser.h"
#include "scene/parser_framework.h"
#include "scene/tokenizer.h"

namespace {

const std::string& scene_path() {
    static const std::string path = "/tmp/lumiko_fuzz_" + std::to_string(getpid()) + ".dat";
    return path;
}

void read_scene() {
    lumiko::open_scene_file(scene_path());
    lumiko::Frame frame;
    lumiko::Scene_Arena arena;
    lumiko::parse_frame(frame, arena);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(scene_path().c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    lumiko::reset_options();
    // Far below the fuzzer's memory limit, so a copy explosion ends in the reader's own report.
    setenv("LUMIKO_SCENE_MEMORY", "256", 1);
    lumiko::reset_scene_memory();
    try {
        read_scene();
    } catch (const lumiko::Exit_Request&) {
        // A reported error is a valid outcome.
    }
    lumiko::close_scene_file();
    return 0;
}
