// Adaptive supersampling: which pixels are supersampled and how often, where the nine samples of
// a pixel go, and what supersampled pixels look like in the file.
#include "render/antialias.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "imagefiles/image_file_support.h"
#include "render/render_fixture.h"

namespace lumiko::test {
namespace {

// Keeps every line the loop writes, by number.
class Line_Recorder : public File_Handle {
  public:
    std::vector<std::vector<Colour>> lines;

    const char* default_file_name() const override { return "recorded"; }
    int open_file(const char*, std::int16_t&, std::int16_t&, int, int) override { return 1; }
    void write_line(std::span<const Colour> line, int number) override {
        if (lines.size() <= static_cast<std::size_t>(number)) lines.resize(number + 1);
        lines[number].assign(line.begin(), line.begin() + frame.screen_width);
    }
    int read_line(std::span<Colour>, std::int16_t&) override { return file_ended; }
    void close_file() override {}
};

class Antialias_Test : public Render_Fixture {
  protected:
    void SetUp() override {
        Render_Fixture::SetUp();
        options.option_flags |= antialias;
    }

    void picture(int width, int height) {
        frame.screen_width = static_cast<std::int16_t>(width);
        frame.screen_height = static_cast<std::int16_t>(height);
        options.end_line = static_cast<std::int16_t>(height);
        allocate_line_buffers();
    }

    // A sphere around the eye in one plain colour: every ray sees exactly that colour at
    // quality 1, so the picture is flat.
    void surround_with(const Colour& c) {
        options.quality = 1;
        add_sphere(Vector{0, 0, 0}, 100.0, nullptr, colour(c.red, c.green, c.blue));
    }
};

TEST_F(Antialias_Test, FlatPictureSupersamplesNothing) {
    surround_with(Colour{0.2, 0.6, 0.4, 0});
    picture(6, 4);
    Line_Recorder output;
    render(&output);
    EXPECT_EQ(trace().statistics.pixels_supersampled, 0);
    EXPECT_EQ(trace().statistics.pixels, 6 * 5);  // the extra line above line 0 included
    EXPECT_EQ(trace().statistics.rays, 6 * 5);
    ASSERT_EQ(output.lines.size(), 4u);
    for (const auto& line : output.lines) {
        for (const Colour& c : line) {
            EXPECT_EQ(c.red, 0.2);
            EXPECT_EQ(c.green, 0.6);
            EXPECT_EQ(c.blue, 0.4);
        }
    }
}

// With threshold 0 every comparison asks for supersampling. Each pixel is supersampled exactly
// once, the extra line's included: its first pixel has nothing to the left or above, so it is
// supersampled when its right neighbour is examined, and the extra line still counts 4.
struct Threshold_Zero_Case {
    int start_line;
    char format;
    const char* out;
    const char* err;
    friend void PrintTo(const Threshold_Zero_Case& c, std::ostream* os) {
        *os << "start " << c.start_line << " format " << c.format;
    }
};

class Threshold_Zero : public Antialias_Test,
                       public ::testing::WithParamInterface<Threshold_Zero_Case> {};

TEST_P(Threshold_Zero, SupersamplesEveryPixelExactlyOnce) {
    const Threshold_Zero_Case& p = GetParam();
    frame.antialias_threshold = 0.0;
    options.option_flags |= verbose;
    options.verbose_format = p.format;
    options.start_line = static_cast<std::int16_t>(p.start_line);
    picture(4, 3);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    render(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    const int traced = 4 * (3 - p.start_line + 1);
    EXPECT_EQ(trace().statistics.pixels, traced);
    EXPECT_EQ(trace().statistics.pixels_supersampled, traced);
    EXPECT_EQ(trace().statistics.rays, traced * 10);  // one plain ray and nine samples per pixel
    EXPECT_EQ(out, p.out);
    EXPECT_EQ(err, p.err);
}

INSTANTIATE_TEST_SUITE_P(StartLines, Threshold_Zero,
                         ::testing::Values(Threshold_Zero_Case{0, 'O',
                                                               "Line   -1 supersampled 4 times.\n"
                                                               "Line    0 supersampled 4 times.\n"
                                                               "Line    1 supersampled 4 times.\n"
                                                               "Line    2 supersampled 4 times.\n",
                                                               ""},
                                           Threshold_Zero_Case{
                                               2, '1', "",
                                               "Res    4 X    3. Calc line    1 of    3"
                                               " supersampled 4 times.\r"
                                               "Res    4 X    3. Calc line    2 of    3"
                                               " supersampled 4 times.\r"}));

// One call of antialias_pixel on prepared line buffers, in an empty scene: every supersampled
// pixel comes out black, so a replaced colour is easy to see.
struct Neighbour_Case {
    const char* name;
    int y;               // -1: the extra line above start line 0, which has nothing above
    Colour left, above;  // the neighbours of pixel 1, which is black
    bool left_done;      // the left neighbour has been supersampled already
    double threshold;
    bool left_replaced, above_replaced, pixel_replaced;
    long supersampled;
    friend void PrintTo(const Neighbour_Case& c, std::ostream* os) { *os << c.name; }
};

class Neighbours : public Antialias_Test, public ::testing::WithParamInterface<Neighbour_Case> {};

TEST_P(Neighbours, AreSupersampledWhenTheyDifferByTheThresholdOrMore) {
    const Neighbour_Case& p = GetParam();
    picture(3, 4);
    frame.antialias_threshold = p.threshold;
    Render_State& s = render_state;
    s.current_line[0] = p.left;
    s.current_line[1] = Colour{0, 0, 0, 0};
    s.previous_line[1] = p.above;
    s.current_supersampled[0] = p.left_done ? 1 : 0;
    s.current_supersampled[1] = 1;  // left over from two lines before: cleared first
    Colour plotted{0.7, 0.7, 0.7, 0};

    antialias_pixel(1, p.y, plotted);

    EXPECT_EQ(trace().statistics.pixels_supersampled, p.supersampled);
    EXPECT_EQ(s.supersampled_this_line, p.supersampled);
    EXPECT_EQ(s.current_line[0].red, p.left_replaced ? 0.0 : p.left.red);
    EXPECT_EQ(s.current_supersampled[0], (p.left_done || p.left_replaced) ? 1 : 0);
    EXPECT_EQ(s.previous_line[1].green, p.above_replaced ? 0.0 : p.above.green);
    EXPECT_EQ(s.previous_supersampled[1], p.above_replaced ? 1 : 0);
    EXPECT_EQ(s.current_supersampled[1], p.pixel_replaced ? 1 : 0);
    EXPECT_EQ(plotted.red, p.pixel_replaced ? 0.0 : 0.7);
}

// 0.25 + 0.25 is exactly 0.5, so the distances below equal the threshold to the last bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Neighbours,
    ::testing::Values(
        Neighbour_Case{"LeftEqualToThreshold",
                       -1,
                       {0.25, 0.25, 0, 0},
                       {0, 0.5, 0, 0},
                       false,
                       0.5,
                       true,
                       false,
                       true,
                       2},
        Neighbour_Case{"LeftJustBelowThreshold",
                       -1,
                       {0.25, 0.25, 0, 0},
                       {0, 0.5, 0, 0},
                       false,
                       0.5000001,
                       false,
                       false,
                       false,
                       0},
        Neighbour_Case{"AboveEqualToThreshold",
                       0,
                       {0, 0, 0, 0},
                       {0, 0.5, 0, 0},
                       false,
                       0.5,
                       false,
                       true,
                       true,
                       2},
        Neighbour_Case{
            "BothDiffer", 0, {0.25, 0.25, 0, 0}, {0, 0.5, 0, 0}, false, 0.5, true, true, true, 3},
        Neighbour_Case{"LeftAlreadySupersampled",
                       -1,
                       {0.25, 0.25, 0, 0},
                       {0, 0, 0, 0},
                       true,
                       0.5,
                       false,
                       false,
                       true,
                       1}),
    [](const auto& info) { return std::string(info.param.name); });

// The jitter depends only on the pixel's column and line: k = H[(H[x & 4095] xor y) & 4095] &
// 255, r = CRC[k] & 0x7FFF, j = r x 1.0172525939941406e-05 - 0.16666666. The values below were
// worked out apart from this code, from the noise generator's hash permutation and the CRC-16/ARC
// table.
struct Jitter_Case {
    int x, y;
    double jitter;
    friend void PrintTo(const Jitter_Case& c, std::ostream* os) {
        *os << "pixel " << c.x << ", " << c.y;
    }
};

class Jitter : public Antialias_Test, public ::testing::WithParamInterface<Jitter_Case> {};

TEST_P(Jitter, PlacesTheNineSamplesOnAShiftedGridAndRepeats) {
    const Jitter_Case& p = GetParam();
    picture(8, 10);
    Ray_Probe* probe = add_probe();
    Colour first, second;
    supersample_pixel(p.x, p.y, 8, 10, first);
    supersample_pixel(p.x, p.y, 8, 10, second);
    ASSERT_EQ(probe->rays.size(), 18u);
    EXPECT_EQ(trace().statistics.pixels_supersampled, 2);

    const double s = 0.3333333;
    const double offsets[9][2] = {{0, 0}, {-s, -s}, {-s, 0}, {-s, s}, {0, -s},
                                  {0, s}, {s, -s},  {s, 0},  {s, s}};
    for (int n = 0; n < 9; ++n) {
        Ray expected;
        make_primary_ray(8, 10, p.y + p.jitter + offsets[n][1], p.x + p.jitter + offsets[n][0],
                         expected);
        const Vector& d = probe->rays[n].direction;
        // The same formula on the same doubles; 1e-12 leaves room for a different summation
        // order only.
        EXPECT_NEAR(d.x, expected.direction.x, 1e-12) << "sample " << n;
        EXPECT_NEAR(d.y, expected.direction.y, 1e-12) << "sample " << n;
        EXPECT_NEAR(d.z, expected.direction.z, 1e-12) << "sample " << n;
        // Supersampling the pixel again traces the very same rays.
        const Vector& again = probe->rays[n + 9].direction;
        EXPECT_EQ(again.x, d.x);
        EXPECT_EQ(again.y, d.y);
        EXPECT_EQ(again.z, d.z);
    }
}

INSTANTIATE_TEST_SUITE_P(Pixels, Jitter,
                         ::testing::Values(Jitter_Case{0, 0, 0.14454142608062745},
                                           Jitter_Case{5, 7, 0.05014038535797119},
                                           Jitter_Case{3, -1, -0.11327107134124756}));

// The nine weights add up to 0.99999999: a white pixel supersamples to 0.99999999 in each
// component, which the file stores as floor(254.99999745) = 254, where the plain trace gives 255.
TEST_F(Antialias_Test, SupersampledWhiteIsWrittenAs254) {
    surround_with(Colour{1, 1, 1, 0});
    frame.antialias_threshold = 0.0;
    picture(3, 2);
    Temp_Dir dir;
    const std::string name = dir.file("white.tga");
    const std::unique_ptr<File_Handle> output = create_targa_handle();
    std::int16_t width = 3, height = 2;
    ASSERT_EQ(output->open_file(name.c_str(), width, height, 0, open_write), 1);
    render(output.get());
    output->close_file();

    const Bytes bytes = read_file(name);
    ASSERT_EQ(bytes.size(), 18u + 3 * 2 * 3);
    for (std::size_t i = 18; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], 254) << "byte " << i;
}

// A white floor below a black sky: the line on the horizon is black where traced, and is only
// supersampled when the white line below it is examined. That later change still reaches the file,
// which is written one line behind.
TEST_F(Antialias_Test, PixelAboveSupersampledLaterReachesTheFile) {
    options.quality = 1;
    add_plane(Vector{0, 1, 0}, -1.0, nullptr, colour(1, 1, 1));
    picture(2, 4);  // line 1 looks along the horizon, line 2 at the floor
    Line_Recorder output;
    render(&output);
    ASSERT_EQ(output.lines.size(), 4u);
    EXPECT_EQ(trace().statistics.pixels_supersampled, 4);  // lines 1 and 2, both columns
    for (int x = 0; x < 2; ++x) {
        const Colour written = output.lines[1][x];
        EXPECT_GT(written.red, 0.0) << "column " << x;
        EXPECT_LT(written.red, 1.0) << "column " << x;
        Colour again;
        supersample_pixel(x, 1, 2, 4, again);
        EXPECT_EQ(written.red, again.red) << "column " << x;
        EXPECT_EQ(output.lines[0][x].red, 0.0);
        EXPECT_EQ(output.lines[3][x].red, 1.0);
    }
}

}  // namespace
}  // namespace lumiko::test
