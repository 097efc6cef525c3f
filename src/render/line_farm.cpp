// The workers of the line farm and the hand-over of lines in picture order.
#include "render/line_farm.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "render/frame.h"
#include "render/render_loop.h"
#include "run/options.h"

namespace lumiko {

namespace {

// Lines a worker may trace ahead of the render loop, for each worker.
constexpr int slots_per_worker = 4;

}  // namespace

Line_Farm::Line_Farm(int worker_count, int first_line, int end_line, int width)
    : first_line_(first_line),
      end_line_(end_line),
      width_(width > 0 ? width : 0),
      next_line_(first_line),
      first_untaken_(first_line) {
    slots_.resize(static_cast<std::size_t>(worker_count * slots_per_worker));
    for (Slot& slot : slots_) slot.colours.resize(static_cast<std::size_t>(width_) + 1);
    // Every worker's draw starts where the run's stands; scenes that draw numbers are traced by
    // one worker, so the draws never reach a picture here.
    for (int i = 0; i < worker_count; ++i) {
        workers_.push_back(std::make_unique<Render_Worker>());
        start_render_worker(*workers_.back(), i + 1, trace().random_draw);
    }
    try {
        for (auto& worker : workers_) {
            threads_.emplace_back([this, w = worker.get()] { work(*w); });
        }
    } catch (...) {
        stop();
        throw;
    }
}

Line_Farm::~Line_Farm() { stop(); }

void Line_Farm::stop() {
    abandoned_.store(true, std::memory_order_relaxed);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    line_taken_.notify_all();
    for (std::thread& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
}

void Line_Farm::work(Render_Worker& worker) {
    Render_Worker_Binding binding(worker);
    const int width = frame.screen_width;
    const int height = frame.screen_height;
    for (;;) {
        int y;
        {
            std::unique_lock lock(mutex_);
            line_taken_.wait(lock, [&] {
                return stopping_ || next_line_ >= end_line_ ||
                       next_line_ < first_untaken_ + static_cast<int>(slots_.size());
            });
            if (stopping_ || next_line_ >= end_line_) return;
            y = next_line_++;
        }
        // The slot is this worker's alone until it is marked ready.
        Slot& slot = slot_for(y);
        std::exception_ptr failure;
        try {
            for (int x = 0; x < width_; ++x) {
                if (abandoned_.load(std::memory_order_relaxed)) return;
                ++worker.trace.statistics.pixels;
                trace_pixel(width, height, y, x, worker.primary_ray, slot.colours[x]);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            slot.line = y;
            slot.failure = failure;
            slot.ready = true;
        }
        line_traced_.notify_all();
        if (failure) return;
    }
}

void Line_Farm::take_line(int y, std::span<Colour> line, void (*poll)()) {
    Slot& slot = slot_for(y);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            line_traced_.wait_for(lock, std::chrono::milliseconds(50),
                                  [&] { return slot.ready && slot.line == y; });
            if (slot.ready && slot.line == y) {
                if (slot.failure) std::rethrow_exception(slot.failure);
                for (std::size_t x = 0; x < line.size() && x < slot.colours.size(); ++x) {
                    line[x] = slot.colours[x];
                }
                slot.ready = false;
                first_untaken_ = y + 1;
                break;
            }
        }
        poll();
    }
    line_taken_.notify_all();
}

void Line_Farm::finish(Statistics& total) {
    stop();
    for (auto& worker : workers_) total += worker->trace.statistics;
}

int requested_worker_count() {
    if (options.thread_count > 0) return options.thread_count;
    if (const char* text = std::getenv("LUMIKO_THREADS")) {
        const std::string value(text);
        if (!value.empty() && value.size() <= 2 &&
            value.find_first_not_of("0123456789") == std::string::npos) {
            const int count = std::atoi(text);
            if (count >= 1 && count <= largest_thread_count) return count;
        }
    }
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores == 0) return 1;
    return cores < static_cast<unsigned>(largest_thread_count) ? static_cast<int>(cores)
                                                                : largest_thread_count;
}

}  // namespace lumiko
