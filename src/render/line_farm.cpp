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

// Traces line y into `colours` with the calling thread's records and `primary_ray`, asking
// keep_going() before each pixel; false from it leaves the line unfinished. True when finished.
template <class Keep_Going>
bool trace_line_into(std::span<Colour> colours, int y, Ray& primary_ray, Keep_Going keep_going) {
    const int width = frame.screen_width;
    const int height = frame.screen_height;
    for (std::size_t x = 0; x < colours.size(); ++x) {
        if (!keep_going()) return false;
        ++trace().statistics.pixels;
        trace_pixel(width, height, y, static_cast<int>(x), primary_ray, colours[x]);
    }
    return true;
}

}  // namespace

Line_Farm::Line_Farm(int thread_count, int first_line, int end_line, int width,
                     Ray& own_primary_ray)
    : first_line_(first_line),
      end_line_(end_line),
      width_(width > 0 ? width : 0),
      own_primary_ray_(own_primary_ray),
      next_line_(first_line),
      first_untaken_(first_line) {
    const int worker_count = thread_count - 1;
    slots_.resize(static_cast<std::size_t>(thread_count * slots_per_worker));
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

bool Line_Farm::take_up_line(int& y) {
    if (next_line_ >= end_line_ || next_line_ >= first_untaken_ + static_cast<int>(slots_.size())) {
        return false;
    }
    y = next_line_++;
    return true;
}

void Line_Farm::hand_in_line(Slot& slot, int y, std::exception_ptr failure) {
    {
        std::lock_guard lock(mutex_);
        slot.line = y;
        slot.failure = failure;
        slot.ready = true;
    }
    line_traced_.notify_all();
}

void Line_Farm::work(Render_Worker& worker) {
    Render_Worker_Binding binding(worker);
    const auto not_abandoned = [this] { return !abandoned_.load(std::memory_order_relaxed); };
    for (;;) {
        int y = 0;
        {
            std::unique_lock lock(mutex_);
            line_taken_.wait(lock, [&] { return stopping_ || take_up_line(y); });
            if (stopping_) return;
        }
        // The slot is this worker's alone until it is marked ready.
        Slot& slot = slot_for(y);
        std::exception_ptr failure;
        try {
            if (!trace_line_into(std::span(slot.colours).first(static_cast<std::size_t>(width_)), y, worker.primary_ray,
                                 not_abandoned)) {
                return;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        hand_in_line(slot, y, failure);
        if (failure) return;
    }
}

void Line_Farm::take_line(int y, std::span<Colour> line, void (*poll)()) {
    Slot& slot = slot_for(y);
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            int own = 0;
            if (!(slot.ready && slot.line == y) && take_up_line(own)) {
                // Traced here, with the render loop's records; a stop request or a failure
                // leaves the line unfinished and ends the run from here.
                lock.unlock();
                Slot& own_slot = slot_for(own);
                trace_line_into(std::span(own_slot.colours).first(static_cast<std::size_t>(width_)), own, own_primary_ray_,
                                [poll] {
                                    poll();
                                    return true;
                                });
                hand_in_line(own_slot, own, nullptr);
                continue;
            }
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
