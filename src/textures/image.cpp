// Storage of the in-memory picture.
#include "textures/image.h"

#include <cstddef>
#include <new>
#include <utility>

namespace lumiko {

// The image is emptied first, so a false return leaves it with no rows and no pixel bytes, while
// width and height keep their earlier values.
bool allocate_image_rows(Image& image, int width, int height, bool with_palette) {
    image.rows.clear();
    image.pixel_bytes.reset();
    if (width < 0 || height < 0) return false;
    // With a palette each pixel is one index byte; otherwise the block holds three planes, red,
    // green and blue, each width × height bytes.
    const std::size_t planes = with_palette ? 1 : 3;
    const std::size_t row_bytes = static_cast<std::size_t>(width);
    const std::size_t total = planes * row_bytes * static_cast<std::size_t>(height);
    std::vector<Image_Row> rows;
    try {
        rows.resize(static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // calloc, not a zero-filled vector: large blocks come as untouched zero pages.
    std::uint8_t* bytes = static_cast<std::uint8_t*>(std::calloc(total == 0 ? 1 : total, 1));
    // A zero-size image still asks calloc for one byte, so null here means the allocation failed.
    if (bytes == nullptr) return false;
    image.pixel_bytes.reset(bytes);
    const std::size_t plane_size = row_bytes * static_cast<std::size_t>(height);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::uint8_t* first = bytes + r * row_bytes;
        if (with_palette) {
            rows[r].index = first;
        } else {
            rows[r].red = first;
            // Example: width 4, height 2, no palette gives plane_size 8, so row 1's red starts at
            // byte 4, green at 12 and blue at 20.
            rows[r].green = first + plane_size;
            rows[r].blue = first + 2 * plane_size;
        }
    }
    image.rows = std::move(rows);
    image.width = width;
    image.height = height;
    image.iwidth = width;
    image.iheight = height;
    return true;
}

}  // namespace lumiko
