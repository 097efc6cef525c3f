// The GIF picture reader: header, colour tables, extension blocks and the variable-width LZW
// decoder that delivers the first image line by line.
//   header "GIF" + 2 digits + letter, screen descriptor (7), global table, then blocks:
//   '!' label sub-blocks...  |  ',' descriptor (9) [local table] code-size sub-blocks...  |  ';'
#include "imagefiles/gif_reader.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include "run/exit_request.h"
#include "run/library_path.h"
#include "run/scene_memory.h"
#include "textures/image.h"

namespace lumiko {
namespace {

struct File_Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void gif_failed(const char* message) {
    std::fputs(message, stderr);
    throw Exit_Request{1};
}

constexpr int max_code_bits = 12;
constexpr int table_size = 1 << max_code_bits;

class Gif_Reader {
  public:
    Gif_Reader(std::FILE* file, Image& image) : file_(file), image_(image) {}

    void read(const char* file_name);

  private:
    std::uint8_t read_byte() {
        const int c = std::getc(file_);
        if (c == EOF) gif_failed("Premature End Of File reading GIF image\n");
        return static_cast<std::uint8_t>(c);
    }
    int read_le16() {
        const int low = read_byte();
        return low | read_byte() << 8;
    }
    void read_colour_table(int flags);
    void skip_sub_blocks() {
        while (const int count = read_byte()) {
            for (int i = 0; i < count; ++i) read_byte();
        }
    }
    void read_image();
    void decode(int width);
    bool next_data_byte(std::uint8_t& byte);
    bool read_code(int size, int& code);
    void store_line(const std::uint16_t* pixels, int count);
    int display_row(int line) const;

    std::FILE* file_;
    Image& image_;
    std::vector<Image_Colour> colours_;
    bool interlaced_ = false;
    int line_count_ = 0;
    // Bit reader over the data sub-blocks.
    int block_left_ = 0;
    std::uint8_t current_byte_ = 0;
    int bits_left_ = 0;
    bool data_ended_ = false;
};

void Gif_Reader::read_colour_table(int flags) {
    const int count = 1 << ((flags & 7) + 1);
    try {
        colours_.assign(static_cast<std::size_t>(count), Image_Colour{});
    } catch (const std::bad_alloc&) {
        gif_failed("Cannot allocate GIF Colour Map\n");
    }
    for (Image_Colour& entry : colours_) {
        entry.red = read_byte();
        entry.green = read_byte();
        entry.blue = read_byte();
    }
}

void Gif_Reader::read(const char* file_name) {
    std::uint8_t header[13];
    for (std::uint8_t& b : header) b = read_byte();
    const auto digit = [](std::uint8_t c) { return c >= '0' && c <= '9'; };
    if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F' || !digit(header[3]) ||
        !digit(header[4]) || header[5] < 'A' || header[5] > 'z' || (header[10] & 0x80) == 0) {
        std::fprintf(stderr, "Invalid GIF file format: %s\n", file_name);
        throw Exit_Request{1};
    }
    read_colour_table(header[10]);
    for (;;) {
        const std::uint8_t block = read_byte();
        if (block == '!') {
            read_byte();  // label
            skip_sub_blocks();
        } else if (block == ',') {
            read_image();
            return;
        } else {
            return;  // ';' or an unknown block: no (further) image
        }
    }
}

void Gif_Reader::read_image() {
    read_le16();  // left
    read_le16();  // top
    const int width = read_le16();
    const int height = read_le16();
    const std::uint8_t flags = read_byte();
    // A local table follows the descriptor and is the image's palette.
    if (flags & 0x80) read_colour_table(flags);
    interlaced_ = (flags & 0x40) != 0;

    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) +
                              static_cast<std::size_t>(height) * sizeof(Image_Row) +
                              colours_.size() * sizeof(Image_Colour);
    if (!scene_memory_fits(bytes) || !allocate_image_rows(image_, width, height, true)) {
        gif_failed("Cannot allocate memory for picture\n");
    }
    charge_scene_memory(bytes);
    image_.colour_count = static_cast<int>(colours_.size());
    image_.colour_table = std::move(colours_);
    if (width > 0 && height > 0) decode(width);
}

// The next byte of image data. False when the data ends: a zero-length sub-block met where
// codes are still expected leaves nothing further to decode.
bool Gif_Reader::next_data_byte(std::uint8_t& byte) {
    if (data_ended_) return false;
    if (block_left_ == 0) {
        block_left_ = read_byte();
        if (block_left_ == 0) {
            data_ended_ = true;
            return false;
        }
    }
    --block_left_;
    byte = read_byte();
    return true;
}

// Codes run from the least significant bit of each byte upwards into the following bytes.
bool Gif_Reader::read_code(int size, int& code) {
    if (bits_left_ == 0) {
        if (!next_data_byte(current_byte_)) return false;
        bits_left_ = 8;
    }
    unsigned value = current_byte_ >> (8 - bits_left_);
    while (size > bits_left_) {
        if (!next_data_byte(current_byte_)) return false;
        value |= static_cast<unsigned>(current_byte_) << bits_left_;
        bits_left_ += 8;
    }
    bits_left_ -= size;
    code = static_cast<int>(value & ((1u << size) - 1));
    return true;
}

// Line n of the file as a row of the picture: interlaced images hold rows 0, 8, 16, ..., then
// 4, 12, ..., then 2, 6, ..., then the odd rows.
int Gif_Reader::display_row(int line) const {
    if (!interlaced_) return line;
    const int height = image_.iheight;
    static constexpr int starts[4] = {0, 4, 2, 1};
    static constexpr int steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        const int lines = (height - starts[pass] + steps[pass] - 1) / steps[pass];
        if (line < lines) return starts[pass] + line * steps[pass];
        line -= lines;
    }
    return -1;
}

void Gif_Reader::store_line(const std::uint16_t* pixels, int count) {
    const int row = display_row(line_count_++);
    if (row < 0 || row >= image_.iheight) return;
    std::uint8_t* out = image_.rows[static_cast<std::size_t>(row)].index;
    for (int x = 0; x < count; ++x) {
        if (pixels[x] >= image_.colour_count)
            gif_failed("Error - GIF Image Map Colour out of range\n");
        out[x] = static_cast<std::uint8_t>(pixels[x]);
    }
}

void Gif_Reader::decode(int width) {
    const int code_size = read_byte();
    if (code_size < 2 || code_size > 9) return;
    const int clear = 1 << code_size;
    const int ending = clear + 1;
    const int newcodes = clear + 2;
    int curr_size = code_size + 1;
    int top_slot = 1 << curr_size;
    int slot = newcodes;

    // Pixels are kept at full width until they are checked: with a code size of 9 a root code
    // can be 511, which no palette holds and which must not pass the check as a byte.
    std::vector<std::uint16_t> line(static_cast<std::size_t>(width));
    int filled = 0;
    using Table = std::array<std::uint16_t, table_size>;
    auto prefix_table = std::make_unique<Table>();
    auto suffix = std::make_unique<Table>();
    auto stack = std::make_unique<std::array<std::uint16_t, table_size + 1>>();
    Table& prefix = *prefix_table;
    prefix.fill(0);
    suffix->fill(0);
    int oc = 0;
    int fc = 0;

    // Data beyond the last row is not decoded.
    const auto output = [&](int pixel) {
        line[static_cast<std::size_t>(filled++)] = static_cast<std::uint16_t>(pixel);
        if (filled == width) {
            store_line(line.data(), width);
            filled = 0;
        }
        return line_count_ < image_.iheight;
    };

    int c = 0;
    bool more = true;
    while (more && read_code(curr_size, c)) {
        if (c == ending) break;
        if (c == clear) {
            curr_size = code_size + 1;
            slot = newcodes;
            top_slot = 1 << curr_size;
            do {
                if (!read_code(curr_size, c)) c = ending;
            } while (c == clear);
            if (c == ending) break;
            if (c >= slot) c = 0;
            oc = fc = c;
            more = output(c);
            continue;
        }
        int code = c;
        int depth = 0;
        if (code >= slot) {
            (*stack)[depth++] = static_cast<std::uint16_t>(fc);
            code = oc;
        }
        // A damaged table can link entries in a loop; a chain longer than the table ends the data.
        while (code >= newcodes && depth < table_size) {
            (*stack)[depth++] = (*suffix)[static_cast<std::size_t>(code)];
            code = prefix[static_cast<std::size_t>(code)];
        }
        if (code >= newcodes) break;
        (*stack)[depth++] = static_cast<std::uint16_t>(code);
        if (slot < top_slot) {
            (*suffix)[static_cast<std::size_t>(slot)] = static_cast<std::uint16_t>(fc = code);
            prefix[static_cast<std::size_t>(slot)] = static_cast<std::uint16_t>(oc);
            ++slot;
            oc = c;
        }
        if (slot >= top_slot && curr_size < max_code_bits) {
            top_slot <<= 1;
            ++curr_size;
        }
        while (more && depth > 0) more = output((*stack)[--depth]);
    }
    if (filled > 0 && line_count_ < image_.iheight) store_line(line.data(), filled);
}

}  // namespace

void read_gif_image(Image& image, const char* file_name) {
    std::unique_ptr<std::FILE, File_Closer> file(open_with_library_path(file_name, "rb"));
    if (!file) {
        std::fprintf(stderr, "Cannot open GIF file %s\n", file_name);
        throw Exit_Request{1};
    }
    Gif_Reader reader(file.get(), image);
    reader.read(file_name);
}

}  // namespace lumiko
