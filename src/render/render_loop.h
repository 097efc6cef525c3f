// The render loop: one primary ray per pixel from the view point, lines written through the
// output file one line behind the line being traced, progress lines, the early-exit key and
// the stop signals, and continuing an aborted trace from the lines its file already holds.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/ray.h"
#include "geometry/vector.h"

namespace lumiko {

class File_Handle;

// The line buffers and the loop's own state, alive for the whole run.
struct Render_State {
    // screen_width + 1 colours each, exchanged (never copied) at the end of every line.
    std::vector<Colour> current_line;
    std::vector<Colour> previous_line;
    // With antialiasing: 1 where the pixel has been supersampled.
    std::vector<std::uint8_t> current_supersampled;
    std::vector<std::uint8_t> previous_supersampled;
    int supersampled_this_line = 0;
    // Bits per colour channel of the display; the display may lower it.
    std::uint8_t display_bits = 8;
    // The early-exit key test; the platform keyboard unless a test puts its own in.
    bool (*key_waiting)() = nullptr;
    // Set when the early-exit key is seen; the run stops before the next pixel.
    std::int16_t stop_requested = 0;
    // The record the primary rays of this thread's trace go through; its `initial` is the view
    // point's location.
    Ray primary_ray;
    // Worker threads that trace lines ahead; 1 traces every line on the calling thread.
    int worker_count = 1;
};

extern Render_State render_state;

// Back to the start-up values (buffers released).
void reset_render_state();

// Sets the primary ray's origin to the view point, makes it the calling worker's primary ray
// record, and allocates the line buffers for the frame's screen width. Called after the output file
// is opened, which may change the size.
void allocate_line_buffers();

// Continuing an aborted trace: `output` has been opened for reading. Reads back every complete
// line (its last number + 1 becomes the start line), then reopens the file for appending. A file
// that ends inside a line prints "Error reading aborted data file\n" and leaves the file as it
// is; a failed reopen prints "Error opening output file\n" and ends the run with status 1.
void read_back_aborted_trace(File_Handle& output);

// Traces lines start_line to end_line − 1, writing them through `output` (nullptr: no output
// file). Ends the run by throwing Exit_Request after close_everything when the early-exit key
// is pressed (status 0) or on SIGINT / SIGTERM (status 128 + the signal's number).
void render(File_Handle* output);

// The primary ray through the picture position (x, y); positions between pixel centres are
// allowed. Sets direction, the empty refraction stack and quadric_terms_valid; not `initial`.
// Counts a new primary ray in the calling worker's trace state.
void make_primary_ray(int width, int height, double y, double x, Ray& ray);

// The colour of pixel (x, y), clipped to 0 ... 1, traced through `primary_ray` (whose `initial`
// is the view point); no antialiasing and no statistics of pixels.
void trace_pixel(int width, int height, int y, int x, Ray& primary_ray, Colour& colour);

}  // namespace lumiko
