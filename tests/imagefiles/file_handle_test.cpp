// Behaviour every output format shares: choice by letter, round trips, continuing by appending,
// the b option's buffer, failed opens and failed writes.
#include "imagefiles/file_handle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "imagefiles/image_file_support.h"

namespace lumiko {
namespace {

using test::Bytes;
using test::read_file;
using test::run_capturing_stderr;

TEST(File_Handle, FormatLetterChoosesHandleAndDefaultName) {
    struct Case {
        char letter;
        const char* default_name;
    };
    const Case cases[] = {{0, "data.dis"}, {'d', "data.dis"}, {'D', "data.dis"}, {'r', "data"},
                          {'R', "data"},   {'t', "data.tga"}, {'T', "data.tga"},
                          {'p', "data.png"},   {'P', "data.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.letter));
        EXPECT_TRUE(output_format_known(c.letter));
        auto handle = create_file_handle(c.letter);
        ASSERT_NE(handle, nullptr);
        EXPECT_STREQ(handle->default_file_name(), c.default_name);
    }
    for (char letter : {'x', 'g', 'F'}) {
        EXPECT_FALSE(output_format_known(letter));
        EXPECT_EQ(create_file_handle(letter), nullptr);
    }
}

// The files a format writes under `name`.
std::vector<std::string> files_of(char letter, const std::string& name) {
    if (letter == 'r') return {name + ".r8", name + ".g8", name + ".b8"};
    return {name};
}

// The files the format writes under `name` hold the same bytes as those under `other`.
void expect_same_files(char letter, const std::string& name, const std::string& other) {
    const auto files = files_of(letter, name), other_files = files_of(letter, other);
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(read_file(files[i]), read_file(other_files[i])) << files[i];
    }
}

// A w x h picture whose components run through every byte value.
test::Picture test_picture(int w, int h) {
    test::Picture lines(h, std::vector<Colour>(w));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int k = y * w + x;
            lines[y][x] = {(k % 256) / 255.0, ((k * 7 + 3) % 256) / 255.0,
                           ((k * 13 + 101) % 256) / 255.0, 0.25};
        }
    }
    return lines;
}

struct Format_Case {
    char letter;
    int buffer_size;
    friend void PrintTo(const Format_Case& c, std::ostream* out) {
        *out << c.letter << " with buffer " << c.buffer_size;
    }
};

class Every_Format : public test::Image_File_Test,
                     public testing::WithParamInterface<Format_Case> {};

std::string case_name(const testing::TestParamInfo<Format_Case>& info) {
    return std::string(1, info.param.letter) + "_buffer" + std::to_string(info.param.buffer_size);
}

INSTANTIATE_TEST_SUITE_P(Formats, Every_Format,
                         testing::Values(Format_Case{'d', 0}, Format_Case{'d', 512},
                                         Format_Case{'r', 0}, Format_Case{'r', 512},
                                         Format_Case{'t', 0}, Format_Case{'t', 512}),
                         case_name);

// Every byte value survives writing, reading back and writing again, and the sizes and line
// numbers come back as each format keeps them.
TEST_P(Every_Format, RoundTripIsExact) {
    const auto [letter, buffer_size] = GetParam();
    const std::int16_t w = 16, h = 16;
    const auto picture = test_picture(w, h);
    const std::string first = dir.file("first"), second = dir.file("second");

    test::write_picture(letter, first, w, h, picture, 0, buffer_size);

    // The screen size the caller passes is replaced only where the file records it.
    auto handle = create_file_handle(letter);
    std::int16_t width = w, height = h;
    std::int16_t read_width = letter == 'r' ? w : 1, read_height = letter == 'r' ? h : 1;
    ASSERT_EQ(handle->open_file(first.c_str(), read_width, read_height, buffer_size, open_read), 1);
    EXPECT_EQ(read_width, w);
    EXPECT_EQ(read_height, h);
    auto copy = create_file_handle(letter);
    ASSERT_EQ(copy->open_file(second.c_str(), width, height, buffer_size, open_write), 1);
    std::vector<Colour> line(w, Colour{9.0, 9.0, 9.0, 0.5});
    std::int16_t number = -5;
    for (int y = 0; y < h; ++y) {
        ASSERT_EQ(handle->read_line(line, number), 1);
        EXPECT_EQ(number, y);
        for (int x = 0; x < w; ++x) {
            // Components read back are exactly b / 255; alpha is not touched.
            EXPECT_EQ(line[x].red, picture[y][x].red);
            EXPECT_EQ(line[x].green, picture[y][x].green);
            EXPECT_EQ(line[x].blue, picture[y][x].blue);
            EXPECT_EQ(line[x].alpha, 0.5);
        }
        copy->write_line(line, number);
    }
    EXPECT_EQ(handle->read_line(line, number), 0);
    EXPECT_EQ(number, h - 1);
    handle->close_file();
    copy->close_file();
    expect_same_files(letter, first, second);
}

// The continue path at file level: read back what an aborted run left, reopen for appending
// and write the rest; the file equals one written in a single run.
TEST_P(Every_Format, ContinuingByAppendingMatchesSingleRun) {
    const auto [letter, buffer_size] = GetParam();
    const std::int16_t w = 5, h = 6;
    const auto picture = test_picture(w, h);
    const std::string whole = dir.file("whole"), resumed = dir.file("resumed");

    test::write_picture(letter, whole, w, h, picture, 0, buffer_size);
    const test::Picture aborted(picture.begin(), picture.begin() + 2);
    test::write_picture(letter, resumed, w, h, aborted, 0, buffer_size);

    std::int16_t width = w, height = h;
    auto again = create_file_handle(letter);
    std::vector<Colour> line(w);
    std::int16_t last = -1;
    ASSERT_EQ(again->open_file(resumed.c_str(), width, height, buffer_size, open_read), 1);
    int result;
    while ((result = again->read_line(line, last)) == 1) {
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(last, 1);
    again->close_file();
    ASSERT_EQ(again->open_file(resumed.c_str(), width, height, buffer_size, open_append), 1);
    for (int y = last + 1; y < h; ++y) again->write_line(picture[y], y);
    again->close_file();

    expect_same_files(letter, whole, resumed);
}

// Without a buffer every finished line is in the file at once; with the b option's buffer the
// bytes wait in the handle's buffer until it fills or the file is closed.
TEST_P(Every_Format, FinishedLinesReachTheFileOnlyWhenUnbuffered) {
    const auto [letter, buffer_size] = GetParam();
    const std::int16_t w = 4;
    std::int16_t width = w, height = 3;
    const std::string name = dir.file("out");
    auto handle = create_file_handle(letter);
    ASSERT_EQ(handle->open_file(name.c_str(), width, height, buffer_size, open_write), 1);
    const auto picture = test_picture(w, 3);
    const std::string probe = files_of(letter, name).back();
    const auto header = letter == 'd' ? 4u : letter == 't' ? 18u : 0u;
    const auto line_size = letter == 'd' ? 2u + 3u * w : letter == 't' ? 3u * w : 1u * w;
    for (int y = 0; y < 3; ++y) {
        handle->write_line(picture[y], y);
        const auto on_disk = std::filesystem::file_size(probe);
        if (buffer_size == 0) {
            EXPECT_EQ(on_disk, header + (y + 1) * line_size);
        } else {
            EXPECT_EQ(on_disk, 0u);
        }
    }
    handle->close_file();
    EXPECT_EQ(std::filesystem::file_size(probe), header + 3 * line_size);
    handle->close_file();  // a second close does nothing
}

// A full device takes nothing: the failure is reported once with status 1, not passed over,
// whether it shows at the line's flush (unbuffered) or when the file is closed (buffered).
TEST_P(Every_Format, WriteErrorIsReportedWithStatus1) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const auto [letter, buffer_size] = GetParam();
    const std::string name = dir.file("full");
    for (const std::string& file : files_of(letter, name)) {
        std::filesystem::create_symlink("/dev/full", file);
    }
    auto handle = create_file_handle(letter);
    std::int16_t width = 8, height = 4;
    ASSERT_EQ(handle->open_file(name.c_str(), width, height, buffer_size, open_write), 1);
    const auto picture = test_picture(8, 4);
    const auto [status, message] = run_capturing_stderr([&] {
        for (int y = 0; y < 4; ++y) handle->write_line(picture[y], y);
        handle->close_file();
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "Error writing output file\n");
    // The failed file is already closed: the close on the way out reports nothing more.
    const auto [status_after, message_after] = run_capturing_stderr([&] { handle->close_file(); });
    EXPECT_EQ(status_after, -1);
    EXPECT_EQ(message_after, "");
}

TEST_P(Every_Format, OpenFailsOnMissingFileOrFolder) {
    const auto [letter, buffer_size] = GetParam();
    auto handle = create_file_handle(letter);
    std::int16_t width = 4, height = 4;
    const std::string missing = dir.file("missing");
    EXPECT_EQ(handle->open_file(missing.c_str(), width, height, buffer_size, open_read), 0);
    const std::string no_folder = dir.file("no/such/folder");
    EXPECT_EQ(handle->open_file(no_folder.c_str(), width, height, buffer_size, open_write), 0);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 4);
    handle->close_file();
}

// A line buffer shorter than the picture is padded with black when written and filled only as
// far as it reaches when read; nothing is touched beyond it.
TEST_P(Every_Format, LineShorterThanPictureStaysInBounds) {
    const auto [letter, buffer_size] = GetParam();
    const std::string name = dir.file("short");
    auto handle = create_file_handle(letter);
    std::int16_t width = 6, height = 1;
    ASSERT_EQ(handle->open_file(name.c_str(), width, height, buffer_size, open_write), 1);
    std::vector<Colour> two(2, Colour{1.0, 1.0, 1.0, 0.0});
    handle->write_line(two, 0);
    handle->close_file();
    ASSERT_EQ(handle->open_file(name.c_str(), width, height, buffer_size, open_read), 1);
    std::vector<Colour> full(6, Colour{0.5, 0.5, 0.5, 0.0});
    std::int16_t number = 0;
    ASSERT_EQ(handle->read_line(full, number), 1);
    EXPECT_EQ(full[1].green, 1.0);
    EXPECT_EQ(full[2].green, 0.0);
    EXPECT_EQ(full[5].blue, 0.0);
    handle->close_file();
    ASSERT_EQ(handle->open_file(name.c_str(), width, height, buffer_size, open_read), 1);
    std::vector<Colour> one(1);
    EXPECT_EQ(handle->read_line(one, number), 1);
    EXPECT_EQ(one[0].red, 1.0);
    handle->close_file();
}

}  // namespace
}  // namespace lumiko
