// Stubs for the steps whose subsystems are not built yet: each tells the user and ends the run
// with status 1, so that no run ever looks as if it had rendered.
#include "driver/pending_steps.h"

#include <cstdio>

#include "driver/exit_request.h"

namespace lumiko {

namespace {

[[noreturn]] void not_built(const char* what) {
    std::fprintf(stderr, "lumiko: %s is not built yet\n", what);
    throw Exit_Request{1};
}

}  // namespace

File_Handle* create_output_handle(char) { not_built("writing output files"); }
const char* output_default_file_name(File_Handle&) { not_built("writing output files"); }
int open_output_file(File_Handle&, const std::string&, std::int16_t&, std::int16_t&, int, int) {
    not_built("writing output files");
}
// No handle can exist before the output formats do, and closing runs on the way out of fatal
// paths, so this one stays silent.
void close_output_file(File_Handle&) {}

void allocate_line_buffers() { not_built("rendering"); }
void read_back_aborted_trace(File_Handle&) { not_built("rendering"); }
void render(File_Handle*) { not_built("rendering"); }

}  // namespace lumiko
