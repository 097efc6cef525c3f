// Decodes a PNG file with libpng into 8-bit RGB pixels, row after row, for the tests that compare
// PNG output with the other formats.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace lumiko::test {

struct Decoded_Png {
    bool ok = false;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width x height x 3, top row first
};

inline Decoded_Png decode_png(const std::string& name) {
    Decoded_Png result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, name.c_str()) == 0) return result;
    image.format = PNG_FORMAT_RGB;
    result.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return result;
    }
    result.ok = true;
    result.width = static_cast<int>(image.width);
    result.height = static_cast<int>(image.height);
    return result;
}

}  // namespace lumiko::test
