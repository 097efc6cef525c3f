// The output image file: one open file of some format, written line by line while tracing and
// read back to continue an aborted trace. Formats: dump ('d'), raw colour planes ('r'), Targa
// ('t'), PNG ('p').
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "geometry/vector.h"

namespace lumiko {

struct Image;

enum Open_Mode : int { open_read = 0, open_write = 1, open_append = 2 };

// Results of read_line.
enum Read_Result : int { line_cut = -1, file_ended = 0, line_read = 1 };

class File_Handle {
  public:
    virtual ~File_Handle() = default;

    // The file name used when the user gave none.
    virtual const char* default_file_name() const = 0;

    // Opens `file_name` in `mode` with a stream buffer of `buffer_size` bytes (0: none, and then
    // every finished line is flushed into the file). Formats that record the picture size set
    // `width` and `height` from the file in read mode. Returns 1 on success, 0 on failure.
    virtual int open_file(const char* file_name, std::int16_t& width, std::int16_t& height,
                          int buffer_size, int mode) = 0;

    // Writes one line of `width` pixels. Pixels beyond the end of `line` are written as black.
    // A failed write prints "Error writing output file\n" and ends the run with status 1.
    virtual void write_line(std::span<const Colour> line, int line_number) = 0;

    // Reads the next line into the red, green and blue of `line` (alpha untouched) and its number
    // into `line_number`: line_read, file_ended (nothing more, `line_number` unchanged) or
    // line_cut (the file ends inside the line).
    virtual int read_line(std::span<Colour> line, std::int16_t& line_number) = 0;

    // Reads a whole file of this format as a picture. Only the dump format can; the others leave
    // the picture as it is.
    virtual void read_image(Image& image, const char* file_name);

    // Called by the render loop once the last line of the trace has been written. A format
    // that builds its file at close (PNG) then drops what it kept for continuing.
    virtual void set_trace_complete() {}

    // Closes the file; closing a closed handle does nothing. A failed final write of an output
    // file prints "Error writing output file\n" and ends the run with status 1.
    virtual void close_file() = 0;
};

// Whether `letter` names an output format: code 0, 'd' or 'D' the dump format, 'r' or 'R' raw,
// 't' or 'T' Targa, 'p' or 'P' PNG.
bool output_format_known(char letter);

// Creates the handle for the format `letter` names. Returns nullptr for an unknown letter
// (the driver reports it) and, after printing "Cannot allocate memory for output file handle\n"
// on standard error, when memory runs out.
std::unique_ptr<File_Handle> create_file_handle(char letter);
std::unique_ptr<File_Handle> create_dump_handle();
std::unique_ptr<File_Handle> create_raw_handle();
std::unique_ptr<File_Handle> create_targa_handle();
// The PNG handle keeps the lines in a side file "NAME.part" in the dump format while tracing (all
// of its open modes act on that file) and writes NAME from it when closed after writing or
// appending; the side file goes once the trace is complete. A failed PNG write prints
// "Error writing output file\n" and ends the run with status 1.
std::unique_ptr<File_Handle> create_png_handle();

// Lines read back from Targa files so far in this run; numbers the lines read back.
extern std::int16_t targa_lines_read;

// Back to the start-up values of the formats' run-wide state.
void reset_image_files();

}  // namespace lumiko
