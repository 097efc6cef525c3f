// The Targa output format: an 18-byte header, then uncompressed 24-bit pixels (blue, green,
// red), top line first. Lines carry no number; read back they count from 0 in file order.
#include <algorithm>

#include "imagefiles/format_handle.h"
#include "run/options.h"

namespace lumiko {

namespace {

class Targa_Handle final : public Single_Stream_Handle {
  public:
    // An 18-byte header with the size at offset 12; lines carry no number.
    Targa_Handle() : Single_Stream_Handle(18, 12, 0) {}

    const char* default_file_name() const override { return "data.tga"; }

    void write_line(std::span<const Colour> line, int) override {
        const std::size_t w = pixel_count();
        const std::size_t given = std::min(w, line.size());
        std::uint8_t* out = line_bytes_.data();
        for (std::size_t x = 0; x < given; ++x, out += 3) {
            const Colour& c = line[x];
            out[0] = component_byte(c.blue);
            out[1] = component_byte(c.green);
            out[2] = component_byte(c.red);
        }
        // Pixels past the end of a short line are black.
        std::fill(out, out + 3 * (w - given), std::uint8_t{0});
        put_line();
    }

    int read_line(std::span<Colour> line, std::int16_t& line_number) override {
        const std::size_t w = pixel_count();
        // A picture without pixels has no lines to find; without this a read-back never ends.
        if (w == 0) return file_ended;
        std::uint8_t* in = line_bytes_.data();
        const std::size_t got = stream_.read(in, 3 * w);
        if (got == 0) return file_ended;
        if (got != 3 * w) return line_cut;
        for (std::size_t x = 0; x < std::min(w, line.size()); ++x) {
            line[x].blue = byte_component(in[3 * x]);
            line[x].green = byte_component(in[3 * x + 1]);
            line[x].red = byte_component(in[3 * x + 2]);
        }
        line_number = targa_lines_read++;
        return line_read;
    }

  private:
    void fill_header(std::uint8_t* header) const override {
        header[2] = 2;                              // uncompressed true colour
        put_le16(header + 10, options.start_line);  // y origin
        header[16] = 24;                            // bits per pixel
        header[17] = 0x20;                          // top-left origin
    }
};

}  // namespace

std::unique_ptr<File_Handle> create_targa_handle() { return allocate_handle<Targa_Handle>(); }

}  // namespace lumiko
