// The render loop on small in-memory scenes: primary rays, the order in which lines reach the
// output, progress lines, the ways a run is stopped, and continuing an aborted trace.
#include "render/render_loop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "driver/driver_state.h"
#include "imagefiles/image_file_support.h"
#include "render/render_fixture.h"
#include "run/close_down.h"

namespace lumiko::test {
namespace {

// A handle that keeps what the loop writes, with the number of pixels traced at that moment.
class Recording_Handle : public File_Handle {
  public:
    struct Written {
        int number;
        long pixels_traced;
        std::vector<Colour> line;
    };
    std::vector<Written> lines;

    const char* default_file_name() const override { return "recorded"; }
    int open_file(const char*, std::int16_t&, std::int16_t&, int, int) override { return 1; }
    void write_line(std::span<const Colour> line, int number) override {
        lines.push_back({number, trace().statistics.pixels,
                         std::vector<Colour>(line.begin(), line.begin() + frame.screen_width)});
    }
    int read_line(std::span<Colour>, std::int16_t&) override { return file_ended; }
    void close_file() override {}

    std::vector<int> numbers() const {
        std::vector<int> result;
        for (const Written& w : lines) result.push_back(w.number);
        return result;
    }
};

// The early-exit key as the tests press it: on the n-th test (0: never).
int key_tests = 0;
int press_key_at = 0;
bool scripted_key() { return ++key_tests == press_key_at; }
// Or a stop signal arriving at the n-th test instead.
bool scripted_signal() {
    if (++key_tests == press_key_at) std::raise(SIGTERM);
    return false;
}

class Render_Loop_Test : public Render_Fixture {
  protected:
    void SetUp() override {
        Render_Fixture::SetUp();
        reset_driver_state();
        key_tests = 0;
        press_key_at = 0;
        render_state.key_waiting = scripted_key;
    }

    void picture(int width, int height) {
        frame.screen_width = static_cast<std::int16_t>(width);
        frame.screen_height = static_cast<std::int16_t>(height);
        options.end_line = static_cast<std::int16_t>(height);
        allocate_line_buffers();
    }

    // Runs the loop; the status of the Exit_Request that ended it, or -1 when it returned.
    static int run_render(File_Handle* output) {
        try {
            render(output);
        } catch (const Exit_Request& request) {
            return request.status;
        }
        return -1;
    }
};

// Line 0 is written while line 1 is finished: antialiasing may change a line until the next one
// is traced.
TEST_F(Render_Loop_Test, FourByThreeTracesTwelveRaysAndWritesOneLineBehind) {
    picture(4, 3);
    Recording_Handle output;
    EXPECT_EQ(run_render(&output), -1);
    EXPECT_EQ(trace().statistics.pixels, 12);
    EXPECT_EQ(trace().statistics.rays, 12);
    ASSERT_EQ(output.numbers(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(output.lines[0].pixels_traced, 8);
    EXPECT_EQ(output.lines[1].pixels_traced, 12);
    EXPECT_EQ(output.lines[2].pixels_traced, 12);
}

TEST_F(Render_Loop_Test, AntialiasingTracesTheLineAboveTheFirstButWritesItNot) {
    options.option_flags |= antialias;
    picture(4, 3);
    Recording_Handle output;
    run_render(&output);
    EXPECT_EQ(trace().statistics.pixels, 16);
    EXPECT_EQ(output.numbers(), (std::vector<int>{0, 1, 2}));
}

// Continuing a trace that is already complete must not append its last line a second time.
TEST_F(Render_Loop_Test, NothingToTraceWritesNothing) {
    picture(4, 3);
    options.start_line = 3;
    Recording_Handle output;
    run_render(&output);
    EXPECT_EQ(trace().statistics.pixels, 0);
    EXPECT_TRUE(output.lines.empty());
}

TEST_F(Render_Loop_Test, ColoursAreClippedBeforeTheyAreStored) {
    options.quality = 1;
    add_sphere({0, 0, 0}, 100, nullptr, colour(1.7, 0.2, -0.5));
    picture(1, 1);
    Recording_Handle output;
    run_render(&output);
    ASSERT_EQ(output.lines.size(), 1u);
    const Colour& c = output.lines[0].line[0];
    EXPECT_EQ(c.red, 1.0);
    EXPECT_EQ(c.green, 0.2);
    EXPECT_EQ(c.blue, 0.0);
}

// sx runs from -0.5 at x = 0 to 0 at x = w / 2; sy is 0 at y = h / 2 - 1 and largest at the top.
struct Primary_Case {
    double x, y;
    Vector direction;  // before normalising
    friend void PrintTo(const Primary_Case& c, std::ostream* os) {
        *os << "x " << c.x << " y " << c.y;
    }
};

class Primary_Rays : public Render_Fixture, public ::testing::WithParamInterface<Primary_Case> {};

TEST_P(Primary_Rays, GoThroughThePicturePlane) {
    const Primary_Case& p = GetParam();
    frame.viewpoint.right = {2, 0, 0};
    Ray ray;
    ray.initial = {1, 2, 3};
    ray.containing_index = 4;
    ray.quadric_terms_valid = 1;
    make_primary_ray(4, 4, p.y, p.x, ray);
    const Vector expected = normalize(p.direction);
    EXPECT_NEAR(ray.direction.x, expected.x, 1e-12);
    EXPECT_NEAR(ray.direction.y, expected.y, 1e-12);
    EXPECT_NEAR(ray.direction.z, expected.z, 1e-12);
    EXPECT_EQ(ray.initial, (Vector{1, 2, 3}));
    EXPECT_EQ(ray.containing_index, -1);
    EXPECT_EQ(ray.quadric_terms_valid, 0);
}

INSTANTIATE_TEST_SUITE_P(Positions, Primary_Rays,
                         ::testing::Values(Primary_Case{2, 1, {0, 0, 1}},
                                           Primary_Case{0, 1, {-1, 0, 1}},
                                           Primary_Case{2, 0, {0, 0.25, 1}},
                                           Primary_Case{3, 3, {0.5, -0.5, 1}},
                                           Primary_Case{2.5, 1.5, {0.25, -0.125, 1}}));

struct Progress_Case {
    char format;
    const char* out;
    const char* err;
    friend void PrintTo(const Progress_Case& c, std::ostream* os) { *os << "format " << c.format; }
};

class Progress_Lines : public Render_Loop_Test,
                       public ::testing::WithParamInterface<Progress_Case> {};

TEST_P(Progress_Lines, FollowTheVerboseFormat) {
    const Progress_Case& p = GetParam();
    options.option_flags |= verbose;
    options.verbose_format = p.format;
    options.output_file_name = "out.dis";
    picture(2, 2);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    run_render(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, p.out);
    EXPECT_EQ(err, p.err);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Progress_Lines,
    ::testing::Values(Progress_Case{'O', "Line    0\nLine    1\n", ""},
                      Progress_Case{'1', "",
                                    "Res    2 X    2. Calc line    0 of    2.\r"
                                    "Res    2 X    2. Calc line    1 of    2.\r"},
                      Progress_Case{'0',
                                    "Lumiko rendering object.dat to out.dis :\n"
                                    "Res    2 X    2. Calc line    0 of    2.\n"
                                    "Lumiko rendering object.dat to out.dis :\n"
                                    "Res    2 X    2. Calc line    1 of    2.\n",
                                    ""},
                      Progress_Case{'X', "\n\n", ""}));

TEST_F(Render_Loop_Test, AntialiasedProgressReportsTheSupersampledCount) {
    options.option_flags |= verbose | antialias;
    options.verbose_format = 'O';
    picture(2, 1);
    testing::internal::CaptureStdout();
    run_render(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Line   -1 supersampled 0 times.\nLine    0 supersampled 0 times.\n");
}

// The key is tested before every pixel: pressed before the tenth pixel of a 4-wide picture,
// it ends the run with status 0 after nine pixels; line 0 is in the file, lines 1 and 2 are
// lost.
TEST_F(Render_Loop_Test, EarlyExitKeyEndsTheRunWithStatusZero) {
    options.option_flags |= early_exit;
    press_key_at = 10;
    picture(4, 3);
    Recording_Handle output;
    EXPECT_EQ(run_render(&output), 0);
    EXPECT_EQ(trace().statistics.pixels, 9);
    EXPECT_EQ(render_state.stop_requested, 1);
    EXPECT_EQ(output.numbers(), (std::vector<int>{0}));
}

TEST_F(Render_Loop_Test, WithoutTheEarlyExitOptionKeysAreNotTested) {
    press_key_at = 1;
    picture(4, 3);
    EXPECT_EQ(run_render(nullptr), -1);
    EXPECT_EQ(key_tests, 0);
}

// A stop signal is acted on between pixels, like the key, whatever the early-exit option; the
// handlers found before the loop are back afterwards.
TEST_F(Render_Loop_Test, StopSignalEndsTheRunBetweenPixels) {
    options.option_flags |= early_exit;  // so that the scripted test runs before every pixel
    render_state.key_waiting = scripted_signal;
    press_key_at = 10;
    picture(4, 3);
    Recording_Handle output;
    EXPECT_EQ(run_render(&output), 128 + SIGTERM);
    EXPECT_EQ(trace().statistics.pixels, 9);
    EXPECT_EQ(output.numbers(), (std::vector<int>{0}));
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// Continuing an aborted trace, with real files of each format.
struct Continue_Case {
    char format;
    int buffer_size;
    friend void PrintTo(const Continue_Case& c, std::ostream* os) {
        *os << c.format << " buffer " << c.buffer_size;
    }
};

class Continue_Trace : public Render_Loop_Test,
                       public ::testing::WithParamInterface<Continue_Case> {
  protected:
    void SetUp() override {
        Render_Loop_Test::SetUp();
        options.quality = 9;
        add_light({-5, 8, -10}, nullptr);
        Texture* floor = coloured_texture({0.2, 0.8, 0.4, 0});
        floor->reflection = 0.3;
        add_plane({0, 1, 0}, -1, floor);
        Texture* ball = coloured_texture({1, 0.3, 0.1, 0});
        ball->phong = 0.8;
        add_sphere({0, 0, 3}, 1, ball);
        frame.viewpoint.location = {0, 0, -2};
        frame.viewpoint.right = {1.33, 0, 0};
        options.option_flags |= output_file | early_exit;
        options.output_buffer_size = GetParam().buffer_size;
        base_width = 8;
        base_height = 6;
    }

    std::string name(const std::string& stem) const {
        return dir.file(GetParam().format == 'r' ? stem : stem + "." + GetParam().format);
    }

    Bytes contents(const std::string& file) const {
        if (GetParam().format != 'r') return read_file(file);
        Bytes all;
        for (const char* ext : {".r8", ".g8", ".b8"}) {
            const Bytes plane = read_file(file + ext);
            all.insert(all.end(), plane.begin(), plane.end());
        }
        return all;
    }

    // A fresh run writing `file`, stopped by the key before pixel `stop_at` (0: never).
    int first_run(const std::string& file, int stop_at) {
        start_run();
        press_key_at = stop_at;
        options.output_file_name = file;
        auto handle = create_file_handle(GetParam().format);
        EXPECT_EQ(handle->open_file(file.c_str(), frame.screen_width, frame.screen_height,
                                    options.output_buffer_size, open_write),
                  1);
        allocate_line_buffers();
        driver.output_handle = handle.get();
        const int status = run_render(handle.get());
        // What the file holds the moment the run ends, before anything else closes it.
        at_stop = contents(file);
        close_everything();
        return status;
    }

    // The size of a file of `lines` lines of the picture in this format.
    std::size_t file_size_for(int lines) const {
        const std::size_t n = static_cast<std::size_t>(lines);
        const std::size_t w = static_cast<std::size_t>(base_width);
        switch (GetParam().format) {
            case 'd':
                return 4 + n * (2 + 3 * w);
            case 't':
                return 18 + n * 3 * w;
            default:
                return 3 * n * w;
        }
    }

    // A run with +c on `file`.
    int continued_run(const std::string& file) {
        start_run();
        options.option_flags |= continue_trace;
        options.output_file_name = file;
        auto handle = create_file_handle(GetParam().format);
        EXPECT_EQ(handle->open_file(file.c_str(), frame.screen_width, frame.screen_height,
                                    options.output_buffer_size, open_read),
                  1);
        allocate_line_buffers();
        driver.output_handle = handle.get();
        read_back_aborted_trace(*handle);
        const int status = run_render(handle.get());
        close_everything();
        return status;
    }

    // Everything a new process would start with, the scene excepted.
    void start_run() {
        reset_trace_state();
        reset_render_state();
        reset_driver_state();
        reset_image_files();
        render_state.key_waiting = scripted_key;
        render_state.worker_count = workers;
        key_tests = 0;
        press_key_at = 0;
        options.option_flags &= static_cast<std::uint16_t>(~continue_trace);
        options.start_line = 0;
        frame.screen_width = static_cast<std::int16_t>(base_width);
        frame.screen_height = static_cast<std::int16_t>(base_height);
        options.end_line = static_cast<std::int16_t>(base_height);
    }

    Temp_Dir dir;
    Bytes at_stop;
    int workers = 1;  // worker threads of the runs
    int base_width = 0;
    int base_height = 0;
};

// Stopped inside line 3, the file keeps lines 0 and 1; continuing traces lines 2 to 5 and gives
// the very file an uninterrupted run gives.
TEST_P(Continue_Trace, AbortedAndContinuedEqualsUninterrupted) {
    const std::string whole = name("whole");
    const std::string resumed = name("resumed");
    ASSERT_EQ(first_run(whole, 0), -1);
    const Bytes expected = contents(whole);

    // The key closes the file at once, buffered or not, with lines 0 and 1 in it.
    ASSERT_EQ(first_run(resumed, 8 * 3 + 4), 0);
    EXPECT_EQ(driver.output_handle, nullptr);
    EXPECT_EQ(at_stop.size(), file_size_for(2));

    EXPECT_EQ(continued_run(resumed), -1);
    EXPECT_EQ(options.start_line, 2);
    EXPECT_EQ(trace().statistics.pixels, 8 * 4);
    EXPECT_EQ(contents(resumed), expected);
}

// With three workers tracing ahead, the key stops the run at the same pixel of the render loop
// and leaves the same lines; continuing with workers again gives the uninterrupted file.
TEST_P(Continue_Trace, WorkersStopAndContinueAsOneDoes) {
    const std::string whole = name("whole");
    const std::string resumed = name("resumed");
    ASSERT_EQ(first_run(whole, 0), -1);
    const Bytes expected = contents(whole);

    workers = 3;
    prepare_frame_for_trace(frame, workers + 1, true);
    ASSERT_EQ(first_run(resumed, 8 * 3 + 4), 0);
    EXPECT_EQ(at_stop.size(), file_size_for(2));
    EXPECT_EQ(continued_run(resumed), -1);
    EXPECT_EQ(options.start_line, 2);
    EXPECT_EQ(trace().statistics.pixels, 8 * 4);
    EXPECT_EQ(contents(resumed), expected);

    // And a whole run with workers writes the same file.
    const std::string parallel = name("parallel");
    ASSERT_EQ(first_run(parallel, 0), -1);
    EXPECT_EQ(contents(parallel), expected);
}

TEST_P(Continue_Trace, ContinuingACompleteTraceChangesNothing) {
    const std::string whole = name("whole");
    ASSERT_EQ(first_run(whole, 0), -1);
    const Bytes expected = contents(whole);
    EXPECT_EQ(continued_run(whole), -1);
    EXPECT_EQ(options.start_line, base_height);
    EXPECT_EQ(trace().statistics.pixels, 0);
    EXPECT_EQ(contents(whole), expected);
}

// A file that ends inside a line is reported and left as it is; nothing is traced and the run
// ends as failed.
TEST_P(Continue_Trace, CutFileIsReportedAndLeftAlone) {
    const std::string whole = name("whole");
    ASSERT_EQ(first_run(whole, 0), -1);
    const std::string cut_plane = GetParam().format == 'r' ? whole + ".b8" : whole;
    std::filesystem::resize_file(cut_plane, std::filesystem::file_size(cut_plane) - 3);
    const Bytes cut = contents(whole);

    auto [status, err] = run_capturing_stderr([&] { continued_run(whole); });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "Error reading aborted data file\n");
    EXPECT_EQ(trace().statistics.pixels, 0);
    EXPECT_EQ(driver.output_handle, nullptr);  // closed on the way out
    EXPECT_EQ(contents(whole), cut);
}

INSTANTIATE_TEST_SUITE_P(Formats, Continue_Trace,
                         ::testing::Values(Continue_Case{'d', 0}, Continue_Case{'d', 4096},
                                           Continue_Case{'t', 0}, Continue_Case{'t', 4096},
                                           Continue_Case{'r', 0}, Continue_Case{'r', 4096}));

// A traced colour of 1.7 reaches a file as 255, 0.5 as 127.
TEST_F(Render_Loop_Test, ClippedColourIsWrittenAsFullByte) {
    options.quality = 1;
    add_sphere({0, 0, 0}, 100, nullptr, colour(1.7, 0.5, -0.5));
    frame.screen_width = 1;
    frame.screen_height = 1;
    options.end_line = 1;
    Temp_Dir dir;
    const std::string file = dir.file("one.dis");
    auto handle = create_file_handle('d');
    ASSERT_EQ(
        handle->open_file(file.c_str(), frame.screen_width, frame.screen_height, 0, open_write), 1);
    allocate_line_buffers();
    run_render(handle.get());
    handle->close_file();
    EXPECT_EQ(read_file(file), (Bytes{1, 0, 1, 0, 0, 0, 255, 127, 0}));
}

}  // namespace
}  // namespace lumiko::test
