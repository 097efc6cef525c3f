// The steps of the main sequence that the output files and the renderer provide.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/prioq.h"
#include "textures/noise.h"

namespace lumiko {

class File_Handle;

// Output image files. format_letter is 'd' (dump), 'r' (raw), 't' (Targa) or 'p' (PNG). A failed
// creation prints its own message and returns nullptr. The handle lives until the end of the run;
// its storage belongs to the output-file code.
File_Handle* create_output_handle(char format_letter);
const char* output_default_file_name(File_Handle& handle);
// mode: 0 read, 1 write, 2 append. The format may set width and height from the file's header.
// Returns 1 on success.
int open_output_file(File_Handle& handle, const std::string& file_name, std::int16_t& width,
                     std::int16_t& height, int buffer_size, int mode);
void close_output_file(File_Handle& handle);

// Rendering.
void allocate_line_buffers();
// `output` has been opened for reading; leaves it open for appending.
void read_back_aborted_trace(File_Handle& output);
// output: nullptr when no output file is written.
void render(File_Handle* output);

}  // namespace lumiko
