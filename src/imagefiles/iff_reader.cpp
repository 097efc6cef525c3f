// The IFF ILBM picture reader. All numbers are big-endian; chunks are known by the last two
// characters of their identifier, and a chunk of odd length is followed by one pad byte.
//   FORM <length> ILBM  BMHD <20> ...  CMAP <3n> rgb...  CAMG <4> mode  BODY <length> rows...
#include "imagefiles/iff_reader.h"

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

// Closes the file on every way out of read_iff_image, including the Exit_Request that iff_failed
// throws.
struct File_Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

[[noreturn]] void iff_failed(const char* message) {
    std::fputs(message, stderr);
    throw Exit_Request{1};
}

// The view-mode bit from CAMG that makes read_body decode the planes as HAM.
constexpr std::uint32_t ham_mode = 0x800;

// Packs two characters high byte first, matching the low 16 bits of a big-endian identifier. For
// example, ('H','D') gives 0x4844, the last two characters of BMHD.
constexpr std::uint16_t chunk_tag(char a, char b) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(a) << 8 |
                                      static_cast<unsigned char>(b));
}

struct Rgb {
    std::uint8_t red = 0, green = 0, blue = 0;
};

class Iff_Reader {
  public:
    Iff_Reader(std::FILE* file, Image& image) : file_(file), image_(image) {}

    void read();

  private:
    // Any end of file here ends the run, so every read below that runs short fails with "Invalid
    // IFF file".
    std::uint8_t read_byte() {
        const int c = std::getc(file_);
        if (c == EOF) iff_failed("Invalid IFF file\n");
        return static_cast<std::uint8_t>(c);
    }
    // Big-endian: the bytes 0x01 0x40 give 320.
    int read_word() {
        const int high = read_byte();
        return high << 8 | read_byte();
    }
    std::uint32_t read_long() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | read_byte();
        return value;
    }
    // Reads and discards in 4096-byte pieces instead of seeking, so a length past the file's end
    // fails here. For example, 10000 bytes go as 4096, 4096 and 1808.
    void skip(std::uint32_t count) {
        char buffer[4096];
        while (count > 0) {
            const std::size_t n = count < sizeof buffer ? count : sizeof buffer;
            if (std::fread(buffer, 1, n, file_) != n) iff_failed("Invalid IFF file\n");
            count -= static_cast<std::uint32_t>(n);
        }
    }
    void read_header();
    void read_colour_map(std::uint32_t length);
    void read_body();
    void read_plane_row(std::uint8_t* row, int row_bytes);
    // An index past the map gives black, not a failure; only HAM lookups come through here.
    Rgb colour_map_entry(int index) const {
        if (index >= static_cast<int>(colour_map_.size())) return Rgb{};
        const Image_Colour& e = colour_map_[static_cast<std::size_t>(index)];
        return Rgb{static_cast<std::uint8_t>(e.red), static_cast<std::uint8_t>(e.green),
                   static_cast<std::uint8_t>(e.blue)};
    }

    std::FILE* file_;
    Image& image_;
    std::vector<Image_Colour> colour_map_;
    bool have_colour_map_ = false;
    bool have_header_ = false;
    // Stays 0 when no CAMG chunk comes before BODY, so the picture is then read as non-HAM.
    std::uint32_t view_mode_ = 0;
    int width_ = 0;
    int height_ = 0;
    int planes_ = 0;
    int compression_ = 0;
};

// Walks the chunks one after another and ends only at BODY or through a fatal path; the FORM
// length is never used.
void Iff_Reader::read() {
    for (;;) {
        const std::uint32_t id = read_long();
        const std::uint32_t length = read_long();
        switch (static_cast<std::uint16_t>(id & 0xFFFF)) {
            case chunk_tag('R', 'M'):  // FORM: its contents are the chunks that follow
                if (read_long() != 0x494C424Du) iff_failed("Invalid IFF file\n");  // "ILBM"
                break;
            case chunk_tag('H', 'D'):  // BMHD
                read_header();
                break;
            case chunk_tag('A', 'P'):  // CMAP
                read_colour_map(length);
                break;
            case chunk_tag('M', 'G'):  // CAMG
                view_mode_ = read_long();
                break;
            case chunk_tag('D', 'Y'):  // BODY
                read_body();
                return;
            // Unknown chunks are skipped along with their pad byte. For example, length 7 skips 8
            // bytes.
            default:
                skip(length);
                if (length & 1) skip(1);
                break;
        }
    }
}

// Reads the 20 bytes of the header. Width and height are unsigned 16-bit values, so they fall
// between 0 and 65535.
void Iff_Reader::read_header() {
    width_ = read_word();
    height_ = read_word();
    read_word();  // x position
    read_word();  // y position
    planes_ = read_byte();
    read_byte();  // masking
    compression_ = read_byte();
    read_byte();                              // pad
    for (int i = 0; i < 4; ++i) read_word();  // transparent colour, aspect, page size
    have_header_ = true;
}

void Iff_Reader::read_colour_map(std::uint32_t length) {
    // For example, length 50 gives 16 entries; the 2 bytes left over are skipped at the end, then
    // 1 pad byte because 50 is even... no pad, since 50 is even.
    const std::uint32_t count = length / 3;
    colour_map_.clear();
    // Checked against the declared count before any entry is read; the memory is charged later, in
    // read_body, as part of the picture.
    if (!scene_memory_fits(static_cast<std::size_t>(count) * sizeof(Image_Colour))) {
        iff_failed("Cannot allocate memory for IFF colour map\n");
    }
    // Entries are added as they are read, so a length the file does not hold costs nothing.
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            Image_Colour entry;
            entry.red = read_byte();
            entry.green = read_byte();
            entry.blue = read_byte();
            colour_map_.push_back(entry);
        }
    } catch (const std::bad_alloc&) {
        iff_failed("Cannot allocate memory for IFF colour map\n");
    }
    have_colour_map_ = true;
    skip(length - 3 * count);
    if (length & 1) skip(1);
}

// One plane row of b bytes; in the file it takes b bytes padded to an even count. A ByteRun1
// run that passes the end of the padded row is read whole and cut there.
void Iff_Reader::read_plane_row(std::uint8_t* row, int row_bytes) {
    // For example, 5 bytes take 6 in the file; put drops the sixth.
    const int padded = row_bytes + (row_bytes & 1);
    const auto put = [&](int at, std::uint8_t byte) {
        if (at < row_bytes) row[at] = byte;
    };
    // Only 0 means uncompressed; any other value is decoded as ByteRun1.
    if (compression_ == 0) {
        for (int i = 0; i < padded; ++i) put(i, read_byte());
        return;
    }
    int produced = 0;
    while (produced < padded) {
        const int n = read_byte();
        // A control below 128 copies n + 1 literal bytes; above 128 it repeats the next byte 257 −
        // n times. For example, 253 repeats it 4 times. A control of 128 adds nothing.
        if (n < 128) {
            for (int i = 0; i <= n; ++i, ++produced) put(produced, read_byte());
        } else if (n > 128) {
            const std::uint8_t byte = read_byte();
            for (int i = 0; i < 257 - n; ++i, ++produced) put(produced, byte);
        }
    }
}

void Iff_Reader::read_body() {
    // A BODY that comes before any BMHD is refused.
    if (!have_header_) iff_failed("Invalid IFF file\n");
    const bool ham = (view_mode_ & ham_mode) != 0;
    const bool known =
        ham ? (planes_ == 6 || planes_ == 8) : ((planes_ >= 1 && planes_ <= 8) || planes_ == 24);
    if (!known) iff_failed("Invalid IFF file\n");
    // A palette-depth picture without a CMAP is a palette picture with no colours: it stops
    // at its first pixel.
    const bool palette = !ham && planes_ != 24;

    // Eight pixels per byte, rounded up: width 320 needs 40 bytes, width 321 needs 41.
    const int row_bytes = (width_ + 7) / 8;
    std::vector<std::uint8_t> plane_rows;
    try {
        // Holds one row from each plane back to back, with plane p starting at p * row_bytes.
        plane_rows.assign(static_cast<std::size_t>(planes_) * row_bytes, 0);
    } catch (const std::bad_alloc&) {
        iff_failed("Cannot allocate memory for row bytes\n");
    }

    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    // Picture pixels take 1 byte in palette mode and 3 otherwise, plus the row records and, in
    // palette mode only, the colour table. For example, a 320 by 200 palette picture counts 64000
    // pixel bytes.
    const std::size_t bytes = (palette ? 1 : 3) * pixels +
                              static_cast<std::size_t>(height_) * sizeof(Image_Row) +
                              (palette ? colour_map_.size() * sizeof(Image_Colour) : 0);
    // Checked before allocating; the memory is charged only once the rows exist.
    if (!scene_memory_fits(bytes) || !allocate_image_rows(image_, width_, height_, palette)) {
        iff_failed("Cannot allocate memory for picture\n");
    }
    charge_scene_memory(bytes);
    if (palette) {
        image_.colour_count = static_cast<int>(colour_map_.size());
        image_.colour_table = colour_map_;
    } else {
        // HAM and 24-plane pictures keep no palette.
        image_.colour_count = 0;
        image_.colour_table.clear();
    }

    for (int k = 0; k < height_; ++k) {
        // In the file, each picture row holds one row from every plane in turn, so all of them are
        // read before any pixel is built.
        for (int p = 0; p < planes_; ++p) {
            read_plane_row(&plane_rows[static_cast<std::size_t>(p) * row_bytes], row_bytes);
        }
        const Image_Row& row = image_.rows[static_cast<std::size_t>(k)];
        // Every HAM row starts again from colour map entry 0.
        Rgb running = colour_map_entry(0);
        // Pixel m is bit 7 − m % 8 of byte m / 8, so pixel 0 is the high bit of the first byte.
        for (int m = 0; m < width_; ++m) {
            std::uint32_t value = 0;
            const int byte = m / 8;
            const int bit = 7 - m % 8;
            // The highest plane is shifted in first, so plane p ends up as bit p. For example,
            // plane bits 1, 0, 1 for planes 0 to 2 give 5.
            for (int p = planes_ - 1; p >= 0; --p) {
                value = value << 1 |
                        ((plane_rows[static_cast<std::size_t>(p) * row_bytes + byte] >> bit) & 1u);
            }
            if (palette) {
                if (value >= static_cast<std::uint32_t>(image_.colour_count)) {
                    iff_failed("Error - IFF Image Map Colour out of range\n");
                }
                row.index[m] = static_cast<std::uint8_t>(value);
                continue;
            }
            // Planes 0 to 7 give red, 8 to 15 green and 16 to 23 blue; each cast keeps the low 8
            // bits.
            if (planes_ == 24) {
                row.red[m] = static_cast<std::uint8_t>(value);
                row.green[m] = static_cast<std::uint8_t>(value >> 8);
                row.blue[m] = static_cast<std::uint8_t>(value >> 16);
                continue;
            }
            // HAM6: control in bits 4-5, a 4-bit value widened as x * 17. HAM8: control in
            // bits 6-7, a 6-bit value widened as x * 4 + x / 16.
            const int shift = planes_ - 2;
            const std::uint32_t control = value >> shift;
            const std::uint32_t x = value & ((1u << shift) - 1);
            // For example, HAM6 x = 15 gives 255, and HAM8 x = 63 gives 252 + 3 = 255.
            const auto level = static_cast<std::uint8_t>(planes_ == 6 ? x * 17 : x * 4 + x / 16);
            // Control 0 loads map entry x; controls 1, 2 and 3 change only blue, red or green. The
            // other two components carry over from the pixel before.
            switch (control) {
                case 0:
                    running = colour_map_entry(static_cast<int>(x));
                    break;
                case 1:
                    running.blue = level;
                    break;
                case 2:
                    running.red = level;
                    break;
                default:
                    running.green = level;
                    break;
            }
            row.red[m] = running.red;
            row.green[m] = running.green;
            row.blue[m] = running.blue;
        }
    }
}

}  // namespace

// Looks the name up in the library directories; the reader then runs the whole file, so the
// picture is complete or the run has ended.
void read_iff_image(Image& image, const char* file_name) {
    std::unique_ptr<std::FILE, File_Closer> file(open_with_library_path(file_name, "rb"));
    if (!file) {
        std::fprintf(stderr, "Cannot open IFF file %s\n", file_name);
        throw Exit_Request{1};
    }
    Iff_Reader reader(file.get(), image);
    reader.read();
}

}  // namespace lumiko
