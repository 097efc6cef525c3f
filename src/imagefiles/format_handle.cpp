// The open-file state shared by the formats and the cycle of the single-stream formats.
#include "imagefiles/format_handle.h"

#include <algorithm>

#include "run/exit_request.h"

namespace lumiko {

namespace {

// Throws instead of returning, so no caller goes on after a failed write.
[[noreturn]] void report_write_failure() {
    std::fprintf(stderr, "Error writing output file\n");
    throw Exit_Request{1};
}

}  // namespace

bool Format_Handle::begin_open(const char* file_name, int mode) {
    if (file_name == nullptr) return false;
    file_name_ = file_name;
    mode_ = mode;
    return true;
}

// A failed resize closes the streams first, so a failed open leaves no file open and open_file
// returns 0.
bool Format_Handle::make_line_room(std::size_t count) {
    try {
        line_bytes_.resize(count);
    } catch (const std::bad_alloc&) {
        close_quietly();
        return false;
    }
    return true;
}

void Format_Handle::write_failed() {
    close_quietly();
    report_write_failure();
}

void Format_Handle::report_close(bool flushed) const {
    // In read mode the flush result is ignored, since nothing was written.
    if (!flushed && mode_ != open_read) report_write_failure();
}

int Single_Stream_Handle::open_file(const char* file_name, std::int16_t& width,
                                    std::int16_t& height, int buffer_size, int mode) {
    if (!begin_open(file_name, mode)) return 0;
    // Any other mode reports success with no stream opened, no size set and no line room made.
    if (!opens_streams(mode)) return 1;
    // A negative buffer size counts as 0, which makes put_line commit every line as it is written.
    buffer_size_ = std::max(buffer_size, 0);
    if (!stream_.open(file_name_, mode, buffer_size_)) return 0;
    // Zero-filled, so header bytes that fill_header leaves alone are written as zero.
    std::vector<std::uint8_t> header(header_size_, 0);
    std::uint8_t* size = header.data() + size_offset_;
    if (mode == open_read) {
        if (stream_.read(header.data(), header_size_) != header_size_) {
            stream_.close_quietly();
            return 0;
        }
        // A stored size above 32767 comes back negative and pixel_count then treats it as zero
        // pixels.
        width = static_cast<std::int16_t>(get_le16(size));
        height = static_cast<std::int16_t>(get_le16(size + 2));
    } else if (mode == open_write) {
        fill_header(header.data());
        put_le16(size, width);
        put_le16(size + 2, height);
        if (!stream_.write(header.data(), header_size_)) write_failed();
    }
    // Append keeps the size of the earlier read open. For example, after reading back 640 by 480,
    // an append with any caller size still sizes lines for 640 pixels.
    if (mode != open_append) {
        width_ = width;
        height_ = height;
    }
    // For example, with 2 line-number bytes and width 640, a line takes 2 + 3 * 640 = 1922 bytes.
    return make_line_room(line_size()) ? 1 : 0;
}

void Single_Stream_Handle::put_line() {
    if (!stream_.write(line_bytes_.data(), line_size())) write_failed();
    if (buffer_size_ == 0 && !stream_.commit_line()) write_failed();
}

void Single_Stream_Handle::close_file() { report_close(stream_.close()); }

}  // namespace lumiko
