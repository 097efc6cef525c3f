// The GIF reader on small pictures made here: header checks, colour tables, interlace, damaged
// and oversized data. The shared corpus is checked in picture_corpus_test.cpp.
#include "imagefiles/gif_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imagefiles/image_file_support.h"
#include "run/scene_memory.h"
#include "textures/image.h"

namespace lumiko {
namespace {

using test::Bytes;
using test::run_capturing_stderr;
using test::write_file;

// Packs codes of `bits` bits, least significant bit first, into sub-blocks of at most 255 bytes.
Bytes pack_codes(const std::vector<int>& codes, int bits) {
    Bytes data;
    unsigned long long acc = 0;
    int held = 0;
    for (int code : codes) {
        acc |= static_cast<unsigned long long>(code) << held;
        held += bits;
        while (held >= 8) {
            data.push_back(static_cast<std::uint8_t>(acc & 0xFF));
            acc >>= 8;
            held -= 8;
        }
    }
    if (held > 0) data.push_back(static_cast<std::uint8_t>(acc));
    Bytes blocks;
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        blocks.push_back(static_cast<std::uint8_t>(n));
        blocks.insert(blocks.end(), data.begin() + i, data.begin() + i + n);
    }
    return blocks;
}

// A GIF of one image whose data puts a clear code before every pixel, so every code has the
// initial width: the simplest stream a decoder must take. `table_bits` n gives 2^(n+1) grey
// entries. The data sub-blocks end with a 0 count unless `end_data` is false.
struct Gif_Maker {
    int width = 1, height = 1;
    int table_bits = 1;
    char version[4] = "87a";
    bool global_table = true;
    bool interlaced = false;
    int local_table_bits = -1;  // none
    int code_size = 2;
    bool end_data = true;
    bool ending_code = true;

    Bytes make(const std::vector<int>& pixels) const {
        Bytes b = {'G',
                   'I',
                   'F',
                   static_cast<std::uint8_t>(version[0]),
                   static_cast<std::uint8_t>(version[1]),
                   static_cast<std::uint8_t>(version[2])};
        push16(b, width);
        push16(b, height);
        b.push_back(static_cast<std::uint8_t>((global_table ? 0x80 : 0) | table_bits));
        b.push_back(0);
        b.push_back(0);
        const int entries = 1 << (table_bits + 1);
        for (int i = 0; i < entries; ++i) {
            for (int k = 0; k < 3; ++k) b.push_back(static_cast<std::uint8_t>(i * 10 + k));
        }
        b.push_back(',');
        push16(b, 0);
        push16(b, 0);
        push16(b, width);
        push16(b, height);
        b.push_back(static_cast<std::uint8_t>(
            (interlaced ? 0x40 : 0) | (local_table_bits >= 0 ? 0x80 | local_table_bits : 0)));
        if (local_table_bits >= 0) {
            for (int i = 0; i < 1 << (local_table_bits + 1); ++i) b.insert(b.end(), 3, 200);
        }
        b.push_back(static_cast<std::uint8_t>(code_size));
        const int clear = 1 << code_size;
        std::vector<int> codes;
        for (int p : pixels) {
            codes.push_back(clear);
            codes.push_back(p);
        }
        if (ending_code) codes.push_back(clear + 1);
        Bytes data = pack_codes(codes, code_size + 1);
        b.insert(b.end(), data.begin(), data.end());
        if (end_data) {
            b.push_back(0);
            b.push_back(';');
        }
        return b;
    }
    static void push16(Bytes& b, int v) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
};

class Gif_Reader_Test : public test::Picture_Reader_Test {
  protected:
    // Writes `bytes` and reads them; returns the exit status (-1 when the picture was read)
    // and what was printed.
    std::pair<int, std::string> read(const Bytes& bytes) {
        write_file(name, bytes);
        return run_capturing_stderr([&] { read_gif_image(image, name.c_str()); });
    }

    std::string name = dir.file("p.gif");
};

TEST_F(Gif_Reader_Test, HeaderCheck) {
    struct Case {
        const char* version;
        bool accepted;
    } cases[] = {{"87a", true},  {"89a", true},  {"12Q", true},
                 {"8xa", false}, {"87@", false}, {"87{", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Gif_Maker maker;
        std::copy(c.version, c.version + 3, maker.version);
        const auto [status, message] = read(maker.make({1}));
        if (c.accepted) {
            EXPECT_EQ(status, -1) << message;
            EXPECT_EQ(indices(), std::vector<int>{1});
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(message, "Invalid GIF file format: " + name + "\n");
        }
    }
    Bytes jif = Gif_Maker{}.make({0});
    jif[0] = 'J';
    EXPECT_EQ(read(jif), std::make_pair(1, "Invalid GIF file format: " + name + "\n"));
    Gif_Maker no_table;
    no_table.global_table = false;
    EXPECT_EQ(read(no_table.make({0})),
              std::make_pair(1, "Invalid GIF file format: " + name + "\n"));
}

TEST_F(Gif_Reader_Test, MissingFileAndShortFile) {
    EXPECT_EQ(run_capturing_stderr([&] { read_gif_image(image, "no_such.gif"); }),
              std::make_pair(1, std::string("Cannot open GIF file no_such.gif\n")));
    EXPECT_EQ(read(Bytes{'G', 'I', 'F', '8', '7'}),
              std::make_pair(1, std::string("Premature End Of File reading GIF image\n")));
}

TEST_F(Gif_Reader_Test, PaletteAndPixelRange) {
    Gif_Maker maker;
    maker.width = 3;
    maker.height = 2;
    maker.table_bits = 1;  // 4 entries
    ASSERT_EQ(read(maker.make({0, 1, 2, 3, 2, 1})).first, -1);
    EXPECT_EQ(image.iwidth, 3);
    EXPECT_EQ(image.iheight, 2);
    EXPECT_EQ(image.width, 3.0);
    EXPECT_EQ(image.height, 2.0);
    ASSERT_EQ(image.colour_count, 4);
    ASSERT_EQ(image.colour_table.size(), 4u);
    EXPECT_EQ(image.colour_table[3].red, 30);
    EXPECT_EQ(image.colour_table[3].green, 31);
    EXPECT_EQ(image.colour_table[3].blue, 32);
    EXPECT_EQ(image.colour_table[3].transmit, 0);
    EXPECT_EQ(indices(), (std::vector<int>{0, 1, 2, 3, 2, 1}));

    maker.table_bits = 0;  // 2 entries: the value 2 lies outside
    EXPECT_EQ(read(maker.make({0, 1, 2, 0, 0, 0})),
              std::make_pair(1, std::string("Error - GIF Image Map Colour out of range\n")));
}

// A local colour table after the global one is the image's palette: its size is the one the
// pixels are checked against.
TEST_F(Gif_Reader_Test, LocalColourTable) {
    Gif_Maker maker;
    maker.width = 2;
    maker.table_bits = 0;        // 2 global entries
    maker.local_table_bits = 2;  // 8 local entries
    maker.code_size = 3;
    ASSERT_EQ(read(maker.make({7, 2})).first, -1);
    EXPECT_EQ(image.colour_count, 8);
    ASSERT_EQ(image.colour_table.size(), 8u);
    EXPECT_EQ(image.colour_table[7].red, 200);
    EXPECT_EQ(indices(), (std::vector<int>{7, 2}));
    maker.local_table_bits = 0;
    EXPECT_EQ(read(maker.make({7, 2})),
              std::make_pair(1, std::string("Error - GIF Image Map Colour out of range\n")));
}

// With a code size of 9 a root code can pass 255; it must not be cut to a byte that fits.
TEST_F(Gif_Reader_Test, RootCodeAbovePaletteIsOutOfRange) {
    Gif_Maker maker;
    maker.table_bits = 7;  // 256 entries
    maker.code_size = 9;
    EXPECT_EQ(read(maker.make({300})),
              std::make_pair(1, std::string("Error - GIF Image Map Colour out of range\n")));
}

TEST_F(Gif_Reader_Test, InterlacedRowsComeOutInDisplayOrder) {
    Gif_Maker maker;
    maker.width = 1;
    maker.height = 10;
    maker.table_bits = 3;  // 16 entries
    maker.code_size = 4;
    maker.interlaced = true;
    // File order of 10 interlaced rows: 0 8 | 4 | 2 6 | 1 3 5 7 9; each row holds its number.
    ASSERT_EQ(read(maker.make({0, 8, 4, 2, 6, 1, 3, 5, 7, 9})).first, -1);
    EXPECT_EQ(indices(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// Rows the data does not reach stay at index 0, and so does the rest of a cut line; data
// beyond the last row is not read, so its values are not checked either.
TEST_F(Gif_Reader_Test, ShortAndLongData) {
    Gif_Maker maker;
    maker.width = 3;
    maker.height = 3;
    maker.table_bits = 1;
    ASSERT_EQ(read(maker.make({1, 2, 3, 3, 2})).first, -1);
    EXPECT_EQ(indices(), (std::vector<int>{1, 2, 3, 3, 2, 0, 0, 0, 0}));

    maker.height = 1;
    ASSERT_EQ(read(maker.make({1, 2, 3, 7, 7, 7})).first, -1);
    EXPECT_EQ(indices(), (std::vector<int>{1, 2, 3}));
}

// A zero-length sub-block where codes are still expected ends the data; a file that ends
// inside the data is premature.
TEST_F(Gif_Reader_Test, DataEndingEarly) {
    Gif_Maker maker;
    maker.width = 4;
    maker.ending_code = false;
    ASSERT_EQ(read(maker.make({1, 2})).first, -1);
    EXPECT_EQ(indices(), (std::vector<int>{1, 2, 0, 0}));

    maker.end_data = false;
    EXPECT_EQ(read(maker.make({1, 2})),
              std::make_pair(1, std::string("Premature End Of File reading GIF image\n")));
}

// Lines wider than any fixed buffer are read whole.
TEST_F(Gif_Reader_Test, WideLine) {
    Gif_Maker maker;
    maker.width = 3000;
    maker.table_bits = 1;
    std::vector<int> pixels(3000);
    for (int x = 0; x < 3000; ++x) pixels[x] = x % 4;
    ASSERT_EQ(read(maker.make(pixels)).first, -1);
    EXPECT_EQ(indices(), pixels);
}

// A header that asks for more than the scene memory budget is refused before anything is
// allocated: 65535 x 65535 in a file of a hundred bytes.
TEST_F(Gif_Reader_Test, PictureBeyondMemoryBudget) {
    test::Scoped_Memory_Budget budget("64");
    Gif_Maker maker;
    maker.width = 65535;
    maker.height = 65535;
    const auto result = read(maker.make({0}));
    EXPECT_EQ(result, std::make_pair(1, std::string("Cannot allocate memory for picture\n")));
    EXPECT_TRUE(image.rows.empty());
}

}  // namespace
}  // namespace lumiko
