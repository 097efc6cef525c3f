// The dump output format and the dump picture reader.
//   file: width (2), height (2), then lines: number (2), red[w], green[w], blue[w]
#include "imagefiles/dump_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "imagefiles/format_handle.h"
#include "run/close_down.h"
#include "run/exit_request.h"
#include "run/library_path.h"
#include "run/scene_memory.h"
#include "textures/image.h"

namespace lumiko {

namespace {

class Dump_Handle final : public Single_Stream_Handle {
  public:
    // The header is the size alone; each line leads with its 2-byte number.
    Dump_Handle() : Single_Stream_Handle(4, 0, 2) {}

    const char* default_file_name() const override { return "data.dis"; }

    // Fills line_bytes_ with the 2-byte number and then the red, green and blue planes of w bytes
    // each; for w = 3, red is bytes 2..4, green 5..7 and blue 8..10. Pixels past the end of the
    // given span are written black, so a short span still fills the record.
    void write_line(std::span<const Colour> line, int line_number) override {
        const std::size_t w = pixel_count();
        std::uint8_t* out = line_bytes_.data();
        put_le16(out, line_number);
        for (std::size_t x = 0; x < w; ++x) {
            const Colour c = x < line.size() ? line[x] : Colour{};
            out[2 + x] = component_byte(c.red);
            out[2 + w + x] = component_byte(c.green);
            out[2 + 2 * w + x] = component_byte(c.blue);
        }
        put_line();
    }

    int read_line(std::span<Colour> line, std::int16_t& line_number) override {
        std::uint8_t* in = line_bytes_.data();
        // No byte at the start of a line is a normal end; losing the stream after that first byte
        // means the line was cut.
        if (stream_.read(in, 1) != 1) return file_ended;
        if (stream_.read(in + 1, 1) != 1) return line_cut;
        const std::size_t w = pixel_count();
        // The whole record is read before any pixel is stored, so a cut line leaves the caller's
        // span untouched.
        if (stream_.read(in + 2, 3 * w) != 3 * w) return line_cut;
        // Stops at the shorter of the file width and the span, and any extra file pixels are
        // dropped.
        for (std::size_t x = 0; x < std::min(w, line.size()); ++x) {
            line[x].red = byte_component(in[2 + x]);
            line[x].green = byte_component(in[2 + w + x]);
            line[x].blue = byte_component(in[2 + 2 * w + x]);
        }
        // The number comes from the bytes already read and is given back only on success.
        line_number = static_cast<std::int16_t>(get_le16(in));
        return line_read;
    }

    void read_image(Image& image, const char* file_name) override {
        read_dump_image(image, file_name);
    }
};

struct File_Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// Runs close_everything before the Exit_Request with code 1 unwinds out of the reader.
[[noreturn]] void picture_failed() {
    close_everything();
    throw Exit_Request{1};
}

}  // namespace

std::unique_ptr<File_Handle> create_dump_handle() { return allocate_handle<Dump_Handle>(); }

void read_dump_image(Image& image, const char* file_name) {
    std::unique_ptr<std::FILE, File_Closer> file(open_with_library_path(file_name, "rb"));
    std::uint8_t header[4];
    // A file shorter than the 4-byte header is reported the same way as one that will not open.
    if (!file || std::fread(header, 1, 4, file.get()) != 4) {
        std::fprintf(stderr, "Cannot open dump file %s\n", file_name);
        // Closed here, because picture_failed never returns and close_everything runs before
        // unwinding would release the file.
        file.reset();
        picture_failed();
    }
    const int width = static_cast<int>(get_le16(header));
    const int height = static_cast<int>(get_le16(header + 2));
    image.colour_count = 0;
    image.colour_table.clear();
    // Budget measure: three bytes per pixel plus one Image_Row per row; 100 by 50 gives 15000
    // bytes plus 50 rows.
    const std::size_t bytes = 3 * static_cast<std::size_t>(width) * height +
                              static_cast<std::size_t>(height) * sizeof(Image_Row);
    // The budget is checked before allocating and charged only after the rows exist, so a picture
    // that cannot be allocated charges nothing.
    if (!scene_memory_fits(bytes) || !allocate_image_rows(image, width, height, false)) {
        std::fprintf(stderr, "Cannot allocate memory for picture: %s\n", file_name);
        file.reset();
        picture_failed();
    }
    charge_scene_memory(bytes);
    // A line numbered beyond the picture is read past, not stored: its number cannot index a row.
    std::vector<std::uint8_t> spare;
    bool cut = false;
    for (;;) {
        std::uint8_t number[2];
        // The same rule as read_line: a file that ends exactly at a line boundary ends normally.
        if (std::fread(number, 1, 1, file.get()) != 1) break;
        if (std::fread(number + 1, 1, 1, file.get()) != 1) {
            cut = true;
            break;
        }
        const unsigned row = get_le16(number);
        std::uint8_t* planes[3];
        if (row < static_cast<unsigned>(height)) {
            planes[0] = image.rows[row].red;
            planes[1] = image.rows[row].green;
            planes[2] = image.rows[row].blue;
        } else {
            // All three planes of a discarded line share one buffer of width bytes.
            spare.resize(static_cast<std::size_t>(width));
            planes[0] = planes[1] = planes[2] = spare.data();
        }
        for (std::uint8_t* plane : planes) {
            // With width 0 there is nothing to read, and lines carry only their number.
            if (width > 0 && std::fread(plane, 1, static_cast<std::size_t>(width), file.get()) !=
                                 static_cast<std::size_t>(width)) {
                cut = true;
                break;
            }
        }
        // The break above leaves only the plane loop, so this one is needed to stop reading lines.
        if (cut) break;
    }
    file.reset();
    // A cut line fails the whole picture, even when the rows before it were stored.
    if (cut) picture_failed();
}

}  // namespace lumiko
