// The dump format: bytes written, lines read back, and the dump picture reader (the shared
// corpus is checked in picture_corpus_test.cpp).
#include "imagefiles/dump_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "imagefiles/file_handle.h"
#include "imagefiles/image_file_support.h"
#include "run/scene_memory.h"
#include "textures/image.h"

namespace lumiko {
namespace {

using test::Bytes;
using test::corpus_dir;
using test::read_file;
using test::run_capturing_stderr;
using test::write_file;

class Dump_Format : public test::Image_File_Test {
  protected:
    // Writes `lines` (numbered from `first`) as a w x h dump file and returns its bytes.
    Bytes write_dump(std::int16_t w, std::int16_t h, const test::Picture& lines, int first = 0) {
        test::write_picture('d', name, w, h, lines, first);
        return read_file(name);
    }

    std::string name = dir.file("data.dis");
};

// A 3 x 2 picture of lines 0 and 1 is 4 + 2 x 11 = 26 bytes; the corpus holds the same picture
// written byte by byte (line 0: red, green, blue; line 1: white, half grey, black).
TEST_F(Dump_Format, ThreeByTwoPictureIsTheTwentySixByteExample) {
    const Colour red{1, 0, 0, 0}, green{0, 1, 0, 0}, blue{0, 0, 1, 0};
    const Colour white{1, 1, 1, 0}, grey{0.5, 0.5, 0.5, 0}, black{};
    const Bytes bytes = write_dump(3, 2, {{red, green, blue}, {white, grey, black}});
    ASSERT_EQ(bytes.size(), 26u);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{0x03, 0x00, 0x02, 0x00, 0x00, 0x00}));
    const auto corpus = corpus_dir() / "dump" / "s_3x2.dis";
    if (std::filesystem::exists(corpus)) {
        EXPECT_EQ(bytes, read_file(corpus.string()));
    }
}

// floor(c x 255), held to the byte range: 0.99999999 is just short of white.
TEST_F(Dump_Format, ComponentsAreFlooredAndHeldToBytes) {
    struct Case {
        double component;
        std::uint8_t byte;
    };
    const Case cases[] = {
        {1.0, 255}, {0.5, 127}, {0.0, 0},     {0.99999999, 254},
        {1.7, 255}, {-0.2, 0},  {1e300, 255}, {std::numeric_limits<double>::quiet_NaN(), 0}};
    std::vector<Colour> line;
    for (const Case& c : cases) line.push_back({c.component, 0.0, 1.0, 0.0});
    const auto w = static_cast<std::int16_t>(line.size());
    const Bytes bytes = write_dump(w, 1, {line});
    ASSERT_EQ(bytes.size(), 4u + 2u + 3u * w);
    for (std::size_t x = 0; x < line.size(); ++x) {
        EXPECT_EQ(bytes[6 + x], cases[x].byte) << "component " << cases[x].component;
        EXPECT_EQ(bytes[6 + w + x], 0);
        EXPECT_EQ(bytes[6 + 2 * w + x], 255);
    }
}

// Lines carry their own numbers, so a file begun at line 300 reads back from 300.
TEST_F(Dump_Format, LineNumbersAreStoredAndReadBack) {
    const Bytes bytes = write_dump(1, 400, {{Colour{}}, {Colour{}}}, 300);
    EXPECT_EQ(bytes[4], 0x2C);
    EXPECT_EQ(bytes[5], 0x01);
    auto handle = create_dump_handle();
    std::int16_t width = 0, height = 0, number = 0;
    ASSERT_EQ(handle->open_file(name.c_str(), width, height, 0, open_read), 1);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(height, 400);
    std::vector<Colour> line(1);
    EXPECT_EQ(handle->read_line(line, number), 1);
    EXPECT_EQ(number, 300);
    EXPECT_EQ(handle->read_line(line, number), 1);
    EXPECT_EQ(number, 301);
    handle->close_file();
}

// read_line gives 1 per complete line, then 0 at a clean end or -1 when the file stops inside a
// line; an end before any line leaves the line number as it was.
TEST_F(Dump_Format, ReadBackOfCompleteAndCutFiles) {
    const Bytes complete = write_dump(3, 2, {std::vector<Colour>(3), std::vector<Colour>(3)});
    struct Case {
        const char* what;
        std::size_t length;
        std::vector<int> results;
    };
    const Case cases[] = {
        {"complete", 26, {1, 1, 0}},
        {"header only", 4, {0}},
        {"cut in the pixels", 20, {1, -1}},
        {"cut inside the number", 16, {1, -1}},
        {"cut after a whole line", 15, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(name, Bytes(complete.begin(), complete.begin() + c.length));
        auto handle = create_dump_handle();
        std::int16_t width = 0, height = 0, number = 77;
        ASSERT_EQ(handle->open_file(name.c_str(), width, height, 0, open_read), 1);
        std::vector<Colour> line(3);
        for (std::size_t i = 0; i < c.results.size(); ++i) {
            EXPECT_EQ(handle->read_line(line, number), c.results[i]) << "call " << i;
            if (i == 0 && c.results[0] == 0) {
                EXPECT_EQ(number, 77);
            }
        }
        handle->close_file();
    }
}

TEST_F(Dump_Format, HeaderCutShortDoesNotOpen) {
    write_file(name, Bytes{0x03, 0x00, 0x02});
    auto handle = create_dump_handle();
    std::int16_t width = 9, height = 9;
    EXPECT_EQ(handle->open_file(name.c_str(), width, height, 0, open_read), 0);
    handle->close_file();
}

// Row r of a picture read by the dump reader, as red, green, blue bytes per pixel.
Bytes rgb_row(const Image& image, int r) {
    Bytes row;
    for (int x = 0; x < image.iwidth; ++x) {
        row.push_back(image.rows[r].red[x]);
        row.push_back(image.rows[r].green[x]);
        row.push_back(image.rows[r].blue[x]);
    }
    return row;
}

TEST(Dump_Picture_Reader, MissingFileIsReported) {
    Image image;
    const auto [status, message] =
        run_capturing_stderr([&] { read_dump_image(image, "no_such_picture.dis"); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "Cannot open dump file no_such_picture.dis\n");
}

// A line numbered beyond the picture is skipped rather than stored outside the row table, and a
// row no line names stays black. The fixture holds lines 2, 7 and 0 of a 2 x 3 picture.
TEST(Dump_Picture_Reader, LinesBeyondHeightAndMissingRows) {
    const std::string path =
        std::string(LUMIKO_SOURCE_DIR) + "/tests/data/imagefiles/line_beyond_height.dis";
    Image image;
    auto handle = create_dump_handle();
    const auto [status, message] =
        run_capturing_stderr([&] { handle->read_image(image, path.c_str()); });
    ASSERT_EQ(status, -1) << message;
    ASSERT_EQ(image.iheight, 3);
    EXPECT_EQ(rgb_row(image, 0), (Bytes{1, 3, 5, 2, 4, 6}));
    EXPECT_EQ(rgb_row(image, 1), (Bytes{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(rgb_row(image, 2), (Bytes{10, 12, 14, 11, 13, 15}));
}

// A header of 65535 x 65535 in a file of a few bytes is refused before anything is allocated
// when it passes the scene memory budget.
TEST(Dump_Picture_Reader, PictureBeyondMemoryBudget) {
    test::Temp_Dir dir;
    const std::string path = dir.file("huge.dis");
    write_file(path, Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00});
    test::Scoped_Memory_Budget budget("64");
    Image image;
    const auto result = run_capturing_stderr([&] { read_dump_image(image, path.c_str()); });
    EXPECT_EQ(result, std::make_pair(1, "Cannot allocate memory for picture: " + path + "\n"));
    EXPECT_TRUE(image.rows.empty());
}

}  // namespace
}  // namespace lumiko
