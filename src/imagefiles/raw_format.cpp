// The raw output format: three headerless colour-plane files, name.r8, name.g8 and name.b8,
// one byte per pixel. Lines carry no number; read back they count from 0 in file order.
#include <algorithm>

#include "imagefiles/format_handle.h"

namespace lumiko {

namespace {

constexpr const char* plane_extensions[3] = {".r8", ".g8", ".b8"};

class Raw_Handle final : public Format_Handle {
  public:
    const char* default_file_name() const override { return "data"; }

    int open_file(const char* file_name, std::int16_t& width, std::int16_t& height, int buffer_size,
                  int mode) override {
        if (!begin_open(file_name, mode)) return 0;
        lines_read_ = 0;
        const int buffer = std::max(buffer_size, 0);
        if (opens_streams(mode)) {
            for (int p = 0; p < 3; ++p) {
                if (!planes_[p].open(file_name_ + plane_extensions[p], mode, buffer)) {
                    close_quietly();
                    return 0;
                }
            }
        }
        // The planes carry no size: the caller's size stands in every mode.
        width_ = width;
        height_ = height;
        buffer_size_ = buffer;
        return make_line_room(pixel_count()) ? 1 : 0;
    }

    void write_line(std::span<const Colour> line, int) override {
        const std::size_t w = pixel_count();
        std::uint8_t* out = line_bytes_.data();
        for (int p = 0; p < 3; ++p) {
            for (std::size_t x = 0; x < w; ++x) {
                const Colour c = x < line.size() ? line[x] : Colour{};
                out[x] = component_byte(p == 0 ? c.red : p == 1 ? c.green : c.blue);
            }
            if (!planes_[p].write(out, w)) write_failed();
        }
        if (buffer_size_ == 0) {
            for (Stream_File& plane : planes_) {
                if (!plane.commit_line()) write_failed();
            }
        }
    }

    int read_line(std::span<Colour> line, std::int16_t& line_number) override {
        const std::size_t w = pixel_count();
        // A picture without pixels has no lines to find; without this a read-back never ends.
        if (w == 0) return file_ended;
        std::uint8_t* in = line_bytes_.data();
        for (int p = 0; p < 3; ++p) {
            const std::size_t got = planes_[p].read(in, w);
            if (got == 0 && p == 0) return file_ended;
            if (got != w) return line_cut;
            for (std::size_t x = 0; x < std::min(w, line.size()); ++x) {
                double& component = p == 0 ? line[x].red : p == 1 ? line[x].green : line[x].blue;
                component = byte_component(in[x]);
            }
        }
        line_number = lines_read_++;
        return line_read;
    }

    void close_file() override {
        bool flushed = true;
        for (Stream_File& plane : planes_) flushed = plane.close() && flushed;
        report_close(flushed);
    }

  private:
    void close_quietly() override {
        for (Stream_File& plane : planes_) plane.close_quietly();
    }

    std::int16_t lines_read_ = 0;
    Stream_File planes_[3];
};

}  // namespace

std::unique_ptr<File_Handle> create_raw_handle() { return allocate_handle<Raw_Handle>(); }

}  // namespace lumiko
