// One binary stream of an image file, with the stream buffer it owns and the byte conversions
// that every format shares.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "imagefiles/file_handle.h"

namespace lumiko {

// floor(c x 255) of a component; the render loop clips colours to 0..1, and anything else
// (including NaN) is held to the byte range here rather than converted out of range. Between
// the two bounds c x 255 is positive, where truncation is the floor without a call.
inline std::uint8_t component_byte(double c) {
    // Held to 0 ... 1 by two comparisons without branches; 1 × 255 is 255 exactly.
    const double low = c > 0.0 ? c : 0.0;
    const double held = low < 1.0 ? low : 1.0;
    return static_cast<std::uint8_t>(held * 255.0);
}

// b / 255 by a true division: multiplying by a rounded 1/255 gives 24 byte values a component
// just below b / 255, which floor would then write back one lower.
inline double byte_component(std::uint8_t b) { return b / 255.0; }

inline void put_le16(std::uint8_t* out, int value) {
    out[0] = static_cast<std::uint8_t>(value & 0xFF);
    out[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

inline unsigned get_le16(const std::uint8_t* in) { return in[0] | (unsigned{in[1]} << 8); }

class Stream_File {
  public:
    Stream_File() = default;
    Stream_File(const Stream_File&) = delete;
    Stream_File& operator=(const Stream_File&) = delete;
    ~Stream_File() { close_quietly(); }

    // Opens `name` for reading, writing (truncating) or appending by `mode`, fully buffered with
    // a buffer of `buffer_size` bytes when that is not 0. False when it cannot be opened or the
    // buffer cannot be had; the stream is then closed.
    bool open(const std::string& name, int mode, int buffer_size);

    // False when not every byte went out.
    bool write(const std::uint8_t* bytes, std::size_t count);

    // The number of bytes read; fewer than `count` at the end of the file.
    std::size_t read(std::uint8_t* bytes, std::size_t count);

    // For an output without a buffer of the caller's: push what was written into the file (one
    // write for a line that fits the stream's own buffer), so that a stopped run keeps every
    // finished line. False on failure.
    bool commit_line();

    // Closes the stream and frees its buffer; false when the final flush failed.
    bool close();

    // For the error paths: closes without asking whether pending bytes reached the file.
    void close_quietly();

    bool is_open() const { return stream_ != nullptr; }

  private:
    std::FILE* stream_ = nullptr;
    std::unique_ptr<char[]> buffer_;
};

}  // namespace lumiko
