// What the format handles have in common: the state of an open file (name, mode, size, buffer
// size, one line of file bytes) and, for the formats that keep the picture in one stream behind
// a header of their own (dump and Targa), the whole open, write and close cycle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "imagefiles/file_handle.h"
#include "imagefiles/stream_file.h"

namespace lumiko {

class Format_Handle : public File_Handle {
  protected:
    // Records the name and mode of an open; false when there is no name to open.
    bool begin_open(const char* file_name, int mode);

    // Only the three open modes open anything; any other mode is accepted and does nothing.
    static bool opens_streams(int mode) {
        return mode == open_read || mode == open_write || mode == open_append;
    }

    // Pixels per line; a size read back as negative counts as none.
    std::size_t pixel_count() const { return width_ > 0 ? static_cast<std::size_t>(width_) : 0; }

    // Makes room for one line of `count` file bytes. False, after closing the streams, when the
    // memory cannot be had.
    bool make_line_room(std::size_t count);

    // Closes the streams without asking whether pending bytes reached the files.
    virtual void close_quietly() = 0;

    // Closes the streams, prints "Error writing output file\n" and ends the run with status 1.
    [[noreturn]] void write_failed();

    // After the streams are closed: a failed final flush of a file being written ends the run
    // as a failed write does; one being read back has nothing left to lose.
    void report_close(bool flushed) const;

    std::string file_name_;
    int mode_ = open_read;
    std::int16_t width_ = 0;
    std::int16_t height_ = 0;
    int buffer_size_ = 0;
    std::vector<std::uint8_t> line_bytes_;
};

// A format whose file is a header of `header_size` bytes holding the picture's width and height
// (2 bytes each, little-endian) at `size_offset`, then lines of 3 bytes per pixel, each line led
// by `line_number_bytes` bytes of its number.
class Single_Stream_Handle : public Format_Handle {
  public:
    Single_Stream_Handle(std::size_t header_size, std::size_t size_offset,
                         std::size_t line_number_bytes)
        : header_size_(header_size),
          size_offset_(size_offset),
          line_number_bytes_(line_number_bytes) {
        // Room for a line number even before the first open, so a stray write before it fails
        // as a write rather than storing outside the line.
        line_bytes_.resize(line_number_bytes);
    }

    // Read: the size comes from the header (the caller's screen size is replaced; no other
    // header field is checked) and a header cut short fails. Write: the header is written from
    // the caller's size. Append: nothing is written and the size of the earlier open that read
    // the file back stands.
    int open_file(const char* file_name, std::int16_t& width, std::int16_t& height, int buffer_size,
                  int mode) final;

    void close_file() final;

  protected:
    // The header fields other than the size, written in write mode; none by default.
    virtual void fill_header(std::uint8_t* /*header*/) const {}

    // Writes the line built in line_bytes_; without a buffer it is then pushed into the file at
    // once, so that a stopped run keeps every finished line.
    void put_line();

    // The bytes of one line in the file: its number, then 3 bytes per pixel.
    std::size_t line_size() const { return line_number_bytes_ + 3 * pixel_count(); }

    void close_quietly() final { stream_.close_quietly(); }

    Stream_File stream_;

  private:
    std::size_t header_size_;
    std::size_t size_offset_;
    std::size_t line_number_bytes_;
};

// The creators of the formats' handles: a handle, or nullptr after the allocation message.
template <class Handle>
std::unique_ptr<File_Handle> allocate_handle() {
    std::unique_ptr<File_Handle> handle(new (std::nothrow) Handle());
    if (!handle) std::fprintf(stderr, "Cannot allocate memory for output file handle\n");
    return handle;
}

}  // namespace lumiko
