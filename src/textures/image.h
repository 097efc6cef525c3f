// The in-memory picture behind image, bump and material maps and height fields, filled by the
// picture readers (GIF, IFF, dump) and sampled by the image mappings.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "geometry/vector.h"

namespace lumiko {

// One palette entry; each component is 0 ... 255. `transmit` starts at 0 and is set by ALPHA.
struct Image_Colour {
    std::uint16_t red = 0;
    std::uint16_t green = 0;
    std::uint16_t blue = 0;
    std::uint16_t transmit = 0;
};

// One line of the picture, iwidth bytes per plane. A palette picture uses `index` only; a
// picture without palette uses `red`, `green` and `blue` only.
struct Image_Row {
    std::uint8_t* index = nullptr;
    std::uint8_t* red = nullptr;
    std::uint8_t* green = nullptr;
    std::uint8_t* blue = nullptr;
};

struct Image_Bytes_Deleter {
    void operator()(std::uint8_t* bytes) const { std::free(bytes); }
};

struct Image {
    double width = 0.0;
    double height = 0.0;
    // Held wider than the files' 16 bits so that sizes up to 65535 never turn negative.
    int iwidth = 0;
    int iheight = 0;
    std::int16_t map_type = 0;       // 0 planar, 1 spherical, 2 cylindrical, 5 torus
    std::int16_t interpolation = 0;  // 0 none, 2 bilinear, 4 normalised distance
    std::int16_t once = 0;
    std::int16_t use_colour = 1;
    Vector gradient{1.0, -1.0, 0.0};
    int colour_count = 0;
    std::vector<Image_Colour> colour_table;  // empty for a picture without palette
    std::vector<Image_Row> rows;             // iheight entries, row 0 the top line
    // Owns the bytes the rows point into; every row has all its bytes, 0 until a reader fills
    // them, so a lookup never meets a missing row.
    std::unique_ptr<std::uint8_t, Image_Bytes_Deleter> pixel_bytes;
};

// Sizes the picture to `width` x `height` and gives every row zeroed bytes: one plane of palette
// indices with `with_palette`, else three planes of red, green and blue. Also sets `width`,
// `height`, `iwidth` and `iheight`. Returns false, leaving the rows empty, when the memory cannot
// be had. Untouched rows cost no memory until written, so a header that promises more lines
// than its file holds stays cheap.
bool allocate_image_rows(Image& image, int width, int height, bool with_palette);

}  // namespace lumiko
