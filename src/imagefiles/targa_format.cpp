// The Targa output format: an 18-byte header, then uncompressed 24-bit pixels (blue, green,
// red), top line first. Lines carry no number; read back they count from 0 in file order.
#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "driver/options.h"
#include "imagefiles/file_handle.h"
#include "imagefiles/stream_file.h"

namespace lumiko {

namespace {

constexpr std::size_t header_size = 18;

class Targa_Handle final : public File_Handle {
  public:
    const char* default_file_name() const override { return "data.tga"; }

    int open_file(const char* file_name, std::int16_t& width, std::int16_t& height, int buffer_size,
                  int mode) override {
        if (file_name == nullptr) return 0;
        file_name_ = file_name;
        mode_ = mode;
        if (mode != open_read && mode != open_write && mode != open_append) return 1;
        buffer_size_ = std::max(buffer_size, 0);
        if (!stream_.open(file_name_, mode, buffer_size_)) return 0;
        std::uint8_t header[header_size] = {};
        if (mode == open_read) {
            // Only the size is taken; the other fields are not checked.
            if (stream_.read(header, header_size) != header_size) {
                stream_.close_quietly();
                return 0;
            }
            width = static_cast<std::int16_t>(get_le16(header + 12));
            height = static_cast<std::int16_t>(get_le16(header + 14));
        } else if (mode == open_write) {
            header[2] = 2;  // uncompressed true colour
            put_le16(header + 10, options.start_line);
            put_le16(header + 12, width);
            put_le16(header + 14, height);
            header[16] = 24;
            header[17] = 0x20;  // top-left origin
            if (!stream_.write(header, header_size)) write_failed();
        }
        if (mode != open_append) {
            width_ = width;
            height_ = height;
        }
        try {
            line_bytes_.resize(3 * pixel_count());
        } catch (const std::bad_alloc&) {
            stream_.close_quietly();
            return 0;
        }
        return 1;
    }

    void write_line(std::span<const Colour> line, int) override {
        const std::size_t w = pixel_count();
        std::uint8_t* out = line_bytes_.data();
        for (std::size_t x = 0; x < w; ++x) {
            const Colour c = x < line.size() ? line[x] : Colour{};
            out[3 * x] = component_byte(c.blue);
            out[3 * x + 1] = component_byte(c.green);
            out[3 * x + 2] = component_byte(c.red);
        }
        if (!stream_.write(out, 3 * w)) write_failed();
        if (buffer_size_ == 0 && !stream_.commit_line()) write_failed();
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

    void close_file() override {
        if (!stream_.close() && mode_ != open_read) output_write_failed();
    }

  private:
    std::size_t pixel_count() const { return static_cast<std::size_t>(std::max<int>(width_, 0)); }

    [[noreturn]] void write_failed() {
        stream_.close_quietly();
        output_write_failed();
    }

    std::string file_name_;
    int mode_ = open_read;
    std::int16_t width_ = 0;
    std::int16_t height_ = 0;
    int buffer_size_ = 0;
    Stream_File stream_;
    std::vector<std::uint8_t> line_bytes_;
};

}  // namespace

std::unique_ptr<File_Handle> create_targa_handle() { return allocate_handle<Targa_Handle>(); }

}  // namespace lumiko
