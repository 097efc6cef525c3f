// The PNG output format. A PNG cannot be appended to, so while tracing the finished lines go to a
// side file "NAME.part" in the dump format; closing the file writes NAME as an 8-bit RGB PNG of
// the lines the side file holds, in the order they were written. The side file is removed once
// the trace has written its last line, and kept after a stop so that +c can continue from it.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imagefiles/format_handle.h"
#include "run/exit_request.h"

namespace lumiko {

namespace {

struct File_Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

class Png_Handle final : public File_Handle {
  public:
    Png_Handle() : part_(create_dump_handle()) {}

    const char* default_file_name() const override { return "data.png"; }

    int open_file(const char* file_name, std::int16_t& width, std::int16_t& height,
                  int buffer_size, int mode) override {
        if (file_name == nullptr || !part_) return 0;
        png_name_ = file_name;
        part_name_ = png_name_ + ".part";
        mode_ = mode;
        trace_complete_ = false;
        const int opened = part_->open_file(part_name_.c_str(), width, height, buffer_size, mode);
        open_ = opened == 1 && (mode == open_read || mode == open_write || mode == open_append);
        return opened;
    }

    void write_line(std::span<const Colour> line, int line_number) override {
        part_->write_line(line, line_number);
    }

    int read_line(std::span<Colour> line, std::int16_t& line_number) override {
        return part_->read_line(line, line_number);
    }

    void set_trace_complete() override { trace_complete_ = true; }

    void close_file() override {
        if (!open_) return;
        open_ = false;
        part_->close_file();
        if (mode_ == open_read) return;
        write_png();
        if (trace_complete_) {
            std::error_code ignored;
            std::filesystem::remove(part_name_, ignored);
        }
    }

  private:
    // Builds the PNG from the side file's complete lines; a line cut short by a stop is left out.
    // Without a line or a pixel there is no valid PNG to write, and none is written.
    void write_png() const {
        std::unique_ptr<std::FILE, File_Closer> part(std::fopen(part_name_.c_str(), "rb"));
        std::uint8_t header[4];
        if (!part || std::fread(header, 1, 4, part.get()) != 4) write_failure();
        const std::size_t width = get_le16(header);
        if (width == 0) return;
        const std::size_t line_size = 2 + 3 * width;
        std::vector<std::uint8_t> line(line_size);
        std::vector<std::uint8_t> pixels;
        std::size_t rows = 0;
        while (std::fread(line.data(), 1, line_size, part.get()) == line_size) {
            const std::uint8_t* planes = line.data() + 2;
            for (std::size_t x = 0; x < width; ++x) {
                pixels.push_back(planes[x]);
                pixels.push_back(planes[width + x]);
                pixels.push_back(planes[2 * width + x]);
            }
            ++rows;
        }
        part.reset();
        if (rows == 0) return;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(width);
        image.height = static_cast<png_uint_32>(rows);
        image.format = PNG_FORMAT_RGB;
        if (png_image_write_to_file(&image, png_name_.c_str(), 0, pixels.data(),
                                    static_cast<png_int_32>(3 * width), nullptr) == 0) {
            png_image_free(&image);
            write_failure();
        }
    }

    [[noreturn]] static void write_failure() {
        std::fprintf(stderr, "Error writing output file\n");
        throw Exit_Request{1};
    }

    std::unique_ptr<File_Handle> part_;
    std::string png_name_;
    std::string part_name_;
    int mode_ = open_read;
    bool open_ = false;
    bool trace_complete_ = false;
};

}  // namespace

std::unique_ptr<File_Handle> create_png_handle() { return allocate_handle<Png_Handle>(); }

}  // namespace lumiko
