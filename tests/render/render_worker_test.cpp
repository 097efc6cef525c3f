// Render workers trace lines on threads of their own: two workers tracing alternate lines at
// once give the same colours, bit for bit, and the same summed counters as one worker tracing
// every line.
#include "render/render_worker.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "geometry/scene_arena.h"
#include "render/frame.h"
#include "render/render_loop.h"
#include "run/options.h"
#include "scene/parser.h"
#include "scene/tokenizer.h"
#include "textures/noise.h"

namespace lumiko {
namespace {

constexpr int picture_width = 48;
constexpr int picture_height = 36;

class Render_Worker_Test : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_option_values();
        reset_trace_state();
        reset_frame();
        create_prioq_pool();
        initialize_noise();
        // Textured, reflecting and refracting surfaces and CSG, at full quality.
        open_scene_file(LUMIKO_SOURCE_DIR "/tests/data/scenes/workers.dat");
        parse_frame(frame, arena);
        close_scene_file();
        frame.screen_width = picture_width;
        frame.screen_height = picture_height;
    }
    void TearDown() override {
        reset_frame();  // the frame points into this test's arena
        reset_trace_state();
    }

    using Picture = std::vector<std::vector<Colour>>;

    // Traces every line with `worker_count` workers, worker w taking lines w, w + n, w + 2n ...
    // all at once on threads of their own; returns the picture and the summed counters.
    Picture trace_with(int worker_count, Statistics& totals) {
        prepare_frame_for_trace(frame, worker_count);
        Picture picture(picture_height, std::vector<Colour>(picture_width));
        std::vector<std::unique_ptr<Render_Worker>> workers;
        for (int w = 0; w < worker_count; ++w) {
            workers.push_back(std::make_unique<Render_Worker>());
            start_render_worker(*workers.back(), w, trace().random_draw);
        }
        std::vector<std::thread> threads;
        for (int w = 0; w < worker_count; ++w) {
            threads.emplace_back([&, w] {
                for (int y = w; y < picture_height; y += worker_count) {
                    trace_line(*workers[w], y, picture[y]);
                }
            });
        }
        for (std::thread& t : threads) t.join();
        totals = Statistics{};
        for (const auto& worker : workers) totals += worker->trace.statistics;
        return picture;
    }

    Scene_Arena arena;
};

TEST_F(Render_Worker_Test, TwoWorkersAtOnceTraceWhatOneTraces) {
    Statistics one{};
    Statistics two{};
    const Picture alone = trace_with(1, one);
    const Picture shared = trace_with(2, two);

    for (int y = 0; y < picture_height; ++y) {
        for (int x = 0; x < picture_width; ++x) {
            const Colour& a = alone[y][x];
            const Colour& b = shared[y][x];
            ASSERT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue)
                << "pixel " << x << ", " << y;
        }
    }
    for (Counter Statistics::*counter : statistics_counters) {
        EXPECT_EQ(one.*counter, two.*counter);
    }
    // The scene exercises what it was built for.
    EXPECT_EQ(one.pixels, picture_width * picture_height);
    EXPECT_GT(one.reflected_rays, 0);
    EXPECT_GT(one.refracted_rays, 0);
    EXPECT_GT(one.noise_calls, 0);
    EXPECT_GT(one.blocking_objects_found, 0);
}

TEST_F(Render_Worker_Test, AWorkerTracesWhatTheRenderLoopTraces) {
    // The render loop on the start-up thread's own records, line by line.
    prepare_frame_for_trace(frame, 1);
    reset_render_state();
    allocate_line_buffers();
    std::vector<Colour> expected(picture_width);
    Render_Worker worker;
    start_render_worker(worker, 0, trace().random_draw);
    std::vector<Colour> line(picture_width);
    for (int y = 0; y < picture_height; y += 7) {
        for (int x = 0; x < picture_width; ++x) {
            trace_pixel(picture_width, picture_height, y, x, render_state.primary_ray,
                        expected[x]);
        }
        trace_line(worker, y, line);
        for (int x = 0; x < picture_width; ++x) {
            ASSERT_TRUE(expected[x].red == line[x].red && expected[x].green == line[x].green &&
                        expected[x].blue == line[x].blue)
                << "pixel " << x << ", " << y;
        }
    }
}

// What a thread keeps of the line it traces (the fixed part of the directions, the candidates of
// each pixel's ray) holds for one preparation of the frame: after the view turns and the frame
// is prepared again, the same line on the same thread is what a fresh thread traces.
TEST_F(Render_Worker_Test, ALineTracedAgainAfterANewPreparationSeesTheNewView) {
    const auto trace_line_here = [&](int y) {
        std::vector<Colour> line(picture_width);
        for (int x = 0; x < picture_width; ++x) {
            trace_pixel(picture_width, picture_height, y, x, render_state.primary_ray, line[x]);
        }
        return line;
    };
    const int y = picture_height / 2;
    prepare_frame_for_trace(frame, 1, true);
    reset_render_state();
    allocate_line_buffers();
    const std::vector<Colour> before = trace_line_here(y);

    frame.viewpoint.direction = frame.viewpoint.direction + 0.3 * frame.viewpoint.right;
    prepare_frame_for_trace(frame, 1, true);
    const std::vector<Colour> after = trace_line_here(y);
    std::vector<Colour> fresh(picture_width);
    std::thread([&] {
        Render_Worker worker;
        start_render_worker(worker, 0, trace().random_draw);
        trace_line(worker, y, fresh);
    }).join();
    bool view_changed_something = false;
    for (int x = 0; x < picture_width; ++x) {
        ASSERT_TRUE(after[x] == fresh[x]) << "pixel " << x;
        view_changed_something = view_changed_something || !(after[x] == before[x]);
    }
    EXPECT_TRUE(view_changed_something);
}

}  // namespace
}  // namespace lumiko
