// The PNG format: lines kept in the side file NAME.part while tracing, the PNG written from it at
// close, the side file dropped once the trace is complete and kept for continuing otherwise.
#include <gtest/gtest.h>

#include <filesystem>

#include "imagefiles/image_file_support.h"
#include "imagefiles/png_reading.h"

namespace lumiko::test {
namespace {

using Png_Format = Image_File_Test;

bool exists(const std::string& name) { return std::filesystem::exists(name); }

// Line y of a 3-pixel test picture: pixel x is (x/2, y/4, 1), stored as floor(c x 255).
std::vector<Colour> test_line(int y) {
    std::vector<Colour> line;
    for (int x = 0; x < 3; ++x) line.push_back({x / 2.0, y / 4.0, 1.0, 0});
    return line;
}

std::vector<std::uint8_t> test_rgb(int first, int count) {
    const std::uint8_t reds[] = {0, 127, 255};
    const std::uint8_t greens[] = {0, 63, 127, 191, 255};
    std::vector<std::uint8_t> rgb;
    for (int y = first; y < first + count; ++y) {
        for (int x = 0; x < 3; ++x) rgb.insert(rgb.end(), {reds[x], greens[y], 255});
    }
    return rgb;
}

// Opens a PNG handle on `name` in `mode` for a 3 x 4 picture.
std::unique_ptr<File_Handle> open_png(const std::string& name, int mode, int buffer = 0) {
    auto handle = create_file_handle('p');
    std::int16_t w = 3, h = 4;
    EXPECT_EQ(handle->open_file(name.c_str(), w, h, buffer, mode), 1);
    return handle;
}

TEST_F(Png_Format, CompleteTraceLeavesThePngAlone) {
    for (int buffer : {0, 4096}) {
        const std::string name = dir.file("all" + std::to_string(buffer) + ".png");
        auto handle = open_png(name, open_write, buffer);
        for (int y = 0; y < 4; ++y) handle->write_line(test_line(y), y);
        handle->set_trace_complete();
        handle->close_file();
        handle->close_file();  // closing again does nothing
        const Decoded_Png png = decode_png(name);
        ASSERT_TRUE(png.ok);
        EXPECT_EQ(png.width, 3);
        EXPECT_EQ(png.height, 4);
        EXPECT_EQ(png.rgb, test_rgb(0, 4));
        EXPECT_FALSE(exists(name + ".part"));
    }
}

// A band holds its own lines only, whatever their numbers.
TEST_F(Png_Format, BandHoldsItsLinesOnly) {
    const std::string name = dir.file("band.png");
    auto handle = open_png(name, open_write);
    handle->write_line(test_line(2), 2);
    handle->write_line(test_line(3), 3);
    handle->set_trace_complete();
    handle->close_file();
    const Decoded_Png png = decode_png(name);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.height, 2);
    EXPECT_EQ(png.rgb, test_rgb(2, 2));
}

// Stopped early: a valid PNG of the finished lines, and the side file kept; read back and
// continued, the PNG is the very file of an uninterrupted trace.
TEST_F(Png_Format, StoppedThenContinuedEqualsUninterrupted) {
    const std::string whole = dir.file("whole.png");
    auto handle = open_png(whole, open_write);
    for (int y = 0; y < 4; ++y) handle->write_line(test_line(y), y);
    handle->set_trace_complete();
    handle->close_file();

    const std::string name = dir.file("stopped.png");
    handle = open_png(name, open_write);
    handle->write_line(test_line(0), 0);
    handle->write_line(test_line(1), 1);
    handle->close_file();
    Decoded_Png png = decode_png(name);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.height, 2);
    EXPECT_EQ(png.rgb, test_rgb(0, 2));
    ASSERT_TRUE(exists(name + ".part"));
    const Bytes stopped_png = read_file(name);

    // Reading back writes no PNG; the size comes from the side file.
    handle = create_file_handle('p');
    std::int16_t w = 0, h = 0;
    ASSERT_EQ(handle->open_file(name.c_str(), w, h, 0, open_read), 1);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 4);
    std::vector<Colour> line(3);
    std::int16_t number = -1;
    EXPECT_EQ(handle->read_line(line, number), line_read);
    EXPECT_EQ(handle->read_line(line, number), line_read);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(handle->read_line(line, number), file_ended);
    handle->close_file();
    EXPECT_EQ(read_file(name), stopped_png);

    ASSERT_EQ(handle->open_file(name.c_str(), w, h, 0, open_append), 1);
    handle->write_line(test_line(2), 2);
    handle->write_line(test_line(3), 3);
    handle->set_trace_complete();
    handle->close_file();
    EXPECT_EQ(read_file(name), read_file(whole));
    EXPECT_FALSE(exists(name + ".part"));
}

// No finished line: no PNG (it would need a row), and an older one is not touched.
TEST_F(Png_Format, NoFinishedLineWritesNoPng) {
    const std::string name = dir.file("empty.png");
    auto handle = open_png(name, open_write);
    handle->close_file();
    EXPECT_FALSE(exists(name));
    EXPECT_TRUE(exists(name + ".part"));
}

TEST_F(Png_Format, PngThatCannotBeWrittenEndsTheRun) {
    const std::string name = dir.file("folder.png");
    std::filesystem::create_directory(name);
    auto handle = open_png(name, open_write);
    handle->write_line(test_line(0), 0);
    auto [status, err] = run_capturing_stderr([&] { handle->close_file(); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "Error writing output file\n");
}

TEST_F(Png_Format, MissingSideFileCannotBeContinued) {
    auto handle = create_file_handle('p');
    std::int16_t w = 3, h = 4;
    EXPECT_EQ(handle->open_file(dir.file("none.png").c_str(), w, h, 0, open_read), 0);
}

}  // namespace
}  // namespace lumiko::test
