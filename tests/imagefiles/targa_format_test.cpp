// The Targa format: the header and pixel bytes, reading back, and the files as independent
// readers see them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "run/options.h"
#include "imagefiles/file_handle.h"
#include "imagefiles/image_file_support.h"
#include "imagefiles/stream_file.h"

namespace lumiko {
namespace {

using test::Bytes;
using test::read_file;

class Targa_Format : public test::Image_File_Test {
  protected:
    Bytes write_targa(std::int16_t w, std::int16_t h, const test::Picture& lines) {
        test::write_picture('t', name, w, h, lines);
        return read_file(name);
    }

    std::string name = dir.file("data.tga");
};

// A 2 x 1 picture from line 0: 18 + 6 bytes; a pure red pixel is 00 00 FF.
TEST_F(Targa_Format, TwoByOnePictureIsTheTwentyFourByteExample) {
    // The bytes are an 18-byte header and then 3 bytes per pixel in blue, green, red order.
    // Offsets 12 to 15 hold width 2 and height 1 as little-endian 16-bit values, and 0x18 is 24
    // bits per pixel. Pixel 1 (1, 0, 0) gives 00 00 FF. Pixel 2 (0, 0.5, 1) gives FF 7F 00, since
    // floor(0.5 x 255) = floor(127.5) = 127 = 0x7F.
    const Bytes bytes = write_targa(2, 1, {{Colour{1, 0, 0, 0}, Colour{0, 0.5, 1, 0}}});
    const Bytes expected{0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                         0x02, 0x00, 0x01, 0x00, 0x18, 0x20, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0x00};
    EXPECT_EQ(bytes, expected);
}

// A component's byte is floor(c x 255) held to 0 ... 255, NaN giving 0: checked on the values
// where it could go wrong (each k / 255 and its neighbours, the bounds, what is not finite).
TEST(Component_Byte, IsTheFloorOfTimes255HeldToTheByteRange) {
    // The reference rule: !(c > 0.0) sends NaN, -0.0, negatives and negative infinity to 0 in one
    // test, and c >= 1.0 catches 1, huge values and infinity before the multiply.
    const auto expected = [](double c) -> int {
        if (!(c > 0.0)) return 0;
        if (c >= 1.0) return 255;
        return static_cast<int>(std::floor(c * 255.0));
    };
    std::vector<double> values = {0.0,  -0.0, 1e-300, -1e-300, 1.0,       2.0,
                                  -1.0, 1e300, std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    // k runs to 256 so that 256/255, just above 1, checks the upper clamp. The nextafter
    // neighbours on both sides of each k/255 catch a product that lands a hair below or above an
    // integer.
    for (int k = 0; k <= 256; ++k) {
        const double c = k / 255.0;
        values.insert(values.end(), {c, std::nextafter(c, 0.0), std::nextafter(c, 2.0)});
    }
    for (const double c : values) {
        EXPECT_EQ(component_byte(c), expected(c)) << "c = " << c;
    }
}

// 300 = 0x012C, stored little-endian at offsets 10 and 11 as 2C 01. The picture has no lines, so
// the file is the 18-byte header alone.
TEST_F(Targa_Format, StartLineIsTheYOrigin) {
    options.start_line = 300;
    const Bytes bytes = write_targa(1, 400, {});
    ASSERT_EQ(bytes.size(), 18u);
    EXPECT_EQ(bytes[10], 0x2C);
    EXPECT_EQ(bytes[11], 0x01);
}

// The size comes from offsets 12 to 15; lines count from 0 in file order whatever the y origin
// says; a file cut inside a line gives -1 after its complete lines.
TEST_F(Targa_Format, ReadBackOfCompleteAndCutFiles) {
    // A nonzero y origin in the header shows that read-back line numbers ignore it.
    options.start_line = 300;
    const std::vector<Colour> line(3, Colour{0.2, 0.4, 0.6, 0});
    // Only 2 of the 7 lines are written: 18 + 2 x 3 x 3 = 36 bytes, while the header still says
    // height 7.
    const Bytes complete = write_targa(3, 7, {line, line});
    struct Case {
        const char* what;
        std::size_t length;
        std::vector<int> results;
    };
    const Case cases[] = {{"complete", 36, {1, 1, 0}},
                          {"header only", 18, {0}},
                          {"cut after one pixel byte", 28, {1, -1}},
                          {"cut at a line end", 27, {1, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_image_files();
        test::write_file(name, Bytes(complete.begin(), complete.begin() + c.length));
        auto handle = create_targa_handle();
        // Sentinel values: open must replace width and height from the header, and a successful
        // read must set number.
        std::int16_t width = 100, height = 100, number = -9;
        ASSERT_EQ(handle->open_file(name.c_str(), width, height, 0, open_read), 1);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 7);
        std::vector<Colour> got(3);
        for (std::size_t i = 0; i < c.results.size(); ++i) {
            EXPECT_EQ(handle->read_line(got, number), c.results[i]) << "call " << i;
            // number is checked only after a read that returned a line; its value after 0 or -1 is
            // left untested.
            if (c.results[i] == 1) {
                EXPECT_EQ(number, static_cast<int>(i));
            }
        }
        handle->close_file();
    }
    // 17 bytes is one short of the 18-byte header, so the open itself fails with 0.
    test::write_file(name, Bytes(complete.begin(), complete.begin() + 17));
    auto handle = create_targa_handle();
    std::int16_t width = 100, height = 100;
    EXPECT_EQ(handle->open_file(name.c_str(), width, height, 0, open_read), 0);
}

// A 7 x 5 picture of distinct colours, and the RGB bytes a reader should find, top line first.
std::vector<std::vector<Colour>> reader_picture(Bytes& rgb) {
    // Each component is an integer over 255, and rgb is filled in the order a reader returns
    // pixels: top line first, then red, green, blue per pixel.
    std::vector<std::vector<Colour>> lines(5, std::vector<Colour>(7));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            const int r = (x * 37) % 256, g = (y * 61) % 256, b = (x * y * 11 + 5) % 256;
            lines[y][x] = {r / 255.0, g / 255.0, b / 255.0, 0};
            rgb.insert(rgb.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b)});
        }
    }
    return lines;
}

// Standard output of a command, or nothing when it fails.
bool run_command(const std::string& command, Bytes& output) {
    // popen runs the command through the shell, so the quoted file name must not contain a single
    // quote.
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.insert(output.end(), chunk, chunk + n);
    // The output already holds whatever was read, even when the command's exit status makes this
    // false.
    return pclose(pipe) == 0;
}

TEST_F(Targa_Format, NetpbmReadsTheSamePixels) {
    if (!std::filesystem::exists("/usr/bin/tgatoppm"))
        GTEST_SKIP() << "netpbm's tgatoppm not installed";
    Bytes rgb;
    write_targa(7, 5, reader_picture(rgb));
    Bytes ppm;
    // stderr goes to /dev/null so that only the binary PPM (header, then RGB rows) reaches ppm.
    ASSERT_TRUE(run_command("/usr/bin/tgatoppm '" + name + "' 2>/dev/null", ppm));
    const std::string header = "P6\n7 5\n255\n";
    ASSERT_GE(ppm.size(), header.size());
    EXPECT_EQ(std::string(ppm.begin(), ppm.begin() + header.size()), header);
    EXPECT_EQ(Bytes(ppm.begin() + header.size(), ppm.end()), rgb);
}

TEST_F(Targa_Format, PillowReadsTheSamePixels) {
    const char* python = "/usr/bin/python3";
    if (!std::filesystem::exists(python) ||
        std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Python's Pillow (python3-pil) not installed";
    }
    Bytes rgb;
    write_targa(7, 5, reader_picture(rgb));
    Bytes pixels;
    // The script prints a text line of format, mode and size, then flushes before writing the raw
    // RGB bytes, so the text is sure to come first in the pipe.
    ASSERT_TRUE(run_command(
        std::string(python) +
            " -c 'import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
            "print(im.format, im.mode, *im.size); "
            "sys.stdout.flush(); sys.stdout.buffer.write(im.convert(\"RGB\").tobytes())' '" +
            name + "'",
        pixels));
    const std::string header = "TGA RGB 7 5\n";
    ASSERT_GE(pixels.size(), header.size());
    EXPECT_EQ(std::string(pixels.begin(), pixels.begin() + header.size()), header);
    EXPECT_EQ(Bytes(pixels.begin() + header.size(), pixels.end()), rgb);
}

}  // namespace
}  // namespace lumiko
