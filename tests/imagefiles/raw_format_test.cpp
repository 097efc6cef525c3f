// The raw format: three headerless colour planes, read back in file order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagefiles/file_handle.h"
#include "imagefiles/image_file_support.h"

namespace lumiko {
namespace {

using test::Bytes;
using test::read_file;
using test::write_file;

class Raw_Format : public test::Image_File_Test {
  protected:
    void write_raw(std::int16_t w, std::int16_t h, const test::Picture& lines, int first_line = 0) {
        test::write_picture('r', base, w, h, lines, first_line);
    }

    std::string base = dir.file("data");
};

TEST_F(Raw_Format, ThreeByTwoPictureIsThreeSixBytePlanes) {
    const Colour a{1, 0.5, 0, 0}, b{0, 1, 0.5, 0}, c{0.5, 0, 1, 0};
    write_raw(3, 2, {{a, b, c}, {c, a, b}});
    EXPECT_EQ(read_file(base + ".r8"), (Bytes{255, 0, 127, 127, 255, 0}));
    EXPECT_EQ(read_file(base + ".g8"), (Bytes{127, 255, 0, 0, 127, 255}));
    EXPECT_EQ(read_file(base + ".b8"), (Bytes{0, 127, 255, 255, 0, 127}));
}

// Lines read back count from 0 in file order, even when the trace began at a later line, and
// the count starts again at every open.
TEST_F(Raw_Format, LinesReadBackCountFromZero) {
    const std::vector<Colour> line(2, Colour{0.2, 0.4, 0.6, 0});
    write_raw(2, 50, {line, line}, 40);
    auto handle = create_raw_handle();
    for (int open = 0; open < 2; ++open) {
        std::int16_t width = 2, height = 50, number = -1;
        ASSERT_EQ(handle->open_file(base.c_str(), width, height, 0, open_read), 1);
        std::vector<Colour> got(2);
        EXPECT_EQ(handle->read_line(got, number), 1);
        EXPECT_EQ(number, 0);
        EXPECT_EQ(handle->read_line(got, number), 1);
        EXPECT_EQ(number, 1);
        EXPECT_EQ(handle->read_line(got, number), 0);
        handle->close_file();
    }
}

// A green or blue plane short of the red one makes that line cut (-1), even at a line end; the
// red plane ending cleanly is the end (0).
TEST_F(Raw_Format, ReadBackOfCompleteAndCutPlanes) {
    const std::vector<Colour> line(3, Colour{0.2, 0.4, 0.6, 0});
    struct Case {
        const char* plane;
        std::size_t length;
        std::vector<int> results;
    };
    const Case cases[] = {{".g8", 5, {1, -1}},
                          {".b8", 3, {1, -1}},
                          {".r8", 4, {1, -1}},
                          {".r8", 3, {1, 0}},
                          {".b8", 0, {-1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plane) + " cut to " + std::to_string(c.length));
        write_raw(3, 2, {line, line});
        const Bytes plane = read_file(base + c.plane);
        write_file(base + c.plane, Bytes(plane.begin(), plane.begin() + c.length));
        auto handle = create_raw_handle();
        std::int16_t width = 3, height = 2, number = 0;
        ASSERT_EQ(handle->open_file(base.c_str(), width, height, 0, open_read), 1);
        std::vector<Colour> got(3);
        for (std::size_t i = 0; i < c.results.size(); ++i) {
            EXPECT_EQ(handle->read_line(got, number), c.results[i]) << "call " << i;
        }
        handle->close_file();
    }
}

// The planes carry no size: read with another width they come back in lines of that width.
TEST_F(Raw_Format, ReadWithAnotherWidth) {
    write_raw(3, 2, {std::vector<Colour>(3, Colour{1, 1, 1, 0}), std::vector<Colour>(3)});
    auto handle = create_raw_handle();
    std::int16_t width = 2, height = 3, number = 0;
    ASSERT_EQ(handle->open_file(base.c_str(), width, height, 0, open_read), 1);
    EXPECT_EQ(width, 2);
    std::vector<Colour> got(2);
    const double expected_red[3][2] = {{1, 1}, {1, 0}, {0, 0}};
    for (int y = 0; y < 3; ++y) {
        ASSERT_EQ(handle->read_line(got, number), 1);
        EXPECT_EQ(got[0].red, expected_red[y][0]);
        EXPECT_EQ(got[1].red, expected_red[y][1]);
    }
    EXPECT_EQ(handle->read_line(got, number), 0);
    handle->close_file();
}

}  // namespace
}  // namespace lumiko
