// Stubs for the steps whose subsystems are not built yet: each tells the user and ends the run
// with status 1, so that no run ever looks as if it had rendered.
#include "driver/pending_steps.h"

#include <cstdio>
#include <memory>

#include "driver/exit_request.h"
#include "imagefiles/file_handle.h"

namespace lumiko {

namespace {

[[noreturn]] void not_built(const char* what) {
    std::fprintf(stderr, "lumiko: %s is not built yet\n", what);
    throw Exit_Request{1};
}

}  // namespace

namespace {
// The run's one output file; it lives until the process ends.
std::unique_ptr<File_Handle> output_storage;
}  // namespace

File_Handle* create_output_handle(char format_letter) {
    output_storage = create_file_handle(format_letter);
    return output_storage.get();
}
const char* output_default_file_name(File_Handle& handle) { return handle.default_file_name(); }
int open_output_file(File_Handle& handle, const std::string& file_name, std::int16_t& width,
                     std::int16_t& height, int buffer_size, int mode) {
    return handle.open_file(file_name.c_str(), width, height, buffer_size, mode);
}
void close_output_file(File_Handle& handle) { handle.close_file(); }

void open_scene_file(const std::string&) { not_built("reading scenes"); }
void parse_frame() { not_built("reading scenes"); }
void close_scene_file() { not_built("reading scenes"); }

// Rendering is built: render/render_loop.h defines its steps.

}  // namespace lumiko
