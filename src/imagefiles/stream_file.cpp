// Binary streams of the image files.
#include "imagefiles/stream_file.h"

#include <new>

#include "imagefiles/file_handle.h"

namespace lumiko {

bool Stream_File::open(const std::string& name, int mode, int buffer_size) {
    close_quietly();
    const char* how = mode == open_read ? "rb" : mode == open_write ? "wb" : "ab";
    stream_ = std::fopen(name.c_str(), how);
    if (stream_ == nullptr) return false;
    if (buffer_size > 0) {
        buffer_.reset(new (std::nothrow) char[static_cast<std::size_t>(buffer_size)]);
        if (!buffer_ || std::setvbuf(stream_, buffer_.get(), _IOFBF,
                                     static_cast<std::size_t>(buffer_size)) != 0) {
            close_quietly();
            return false;
        }
    }
    return true;
}

bool Stream_File::write(const std::uint8_t* bytes, std::size_t count) {
    // An empty line (a picture with no width) writes nothing; fwrite must not see its null data.
    if (count == 0) return stream_ != nullptr;
    return stream_ != nullptr && std::fwrite(bytes, 1, count, stream_) == count;
}

std::size_t Stream_File::read(std::uint8_t* bytes, std::size_t count) {
    return stream_ == nullptr || count == 0 ? 0 : std::fread(bytes, 1, count, stream_);
}

bool Stream_File::commit_line() { return stream_ != nullptr && std::fflush(stream_) == 0; }

bool Stream_File::close() {
    if (stream_ == nullptr) return true;
    const bool flushed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    buffer_.reset();  // only after the stream that used it is gone
    return flushed;
}

void Stream_File::close_quietly() { close(); }

}  // namespace lumiko
