// Worker threads that trace picture lines ahead of the render loop. Each worker traces whole
// lines with its own records (see render_worker.h) into a ring of line slots; the render loop
// takes the lines back in picture order and does everything that depends on order itself:
// antialiasing, plotting, writing, progress lines and the stop checks. Rather than wait for a
// line, the render loop traces the next line nobody has taken up yet itself, with its own
// records, so that it is one of the tracing threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "geometry/vector.h"
#include "render/render_worker.h"

namespace lumiko {

class Line_Farm {
  public:
    // Traces lines first_line ... end_line − 1 of `width` pixels on `thread_count` threads: the
    // calling one, which traces with its own records (number 0) and primary ray record
    // `own_primary_ray`, and thread_count − 1 workers numbered 1 ... thread_count − 1.
    Line_Farm(int thread_count, int first_line, int end_line, int width, Ray& own_primary_ray);
    // Stops and joins the workers, on every path.
    ~Line_Farm();
    Line_Farm(const Line_Farm&) = delete;
    Line_Farm& operator=(const Line_Farm&) = delete;

    // Waits until line y (the next one in order) is traced and copies its colours into `line`;
    // while it waits, traces lines that no worker has taken up. Calls `poll` between the pixels
    // it traces and about every 50 ms while it waits, so stop requests are seen; rethrows what a
    // worker's tracing of this line threw.
    void take_line(int y, std::span<Colour> line, void (*poll)());

    // Stops and joins the workers; then adds their counters to `total`.
    void finish(Statistics& total);

  private:
    struct Slot {
        std::vector<Colour> colours;
        int line = 0;
        bool ready = false;
        std::exception_ptr failure;
    };

    void work(Render_Worker& worker);
    // Takes up the next line not taken up when its slot is free: true, with its number in `y`.
    // Called with mutex_ held.
    bool take_up_line(int& y);
    // Marks line y traced into its slot (or failed); called without mutex_ held.
    void hand_in_line(Slot& slot, int y, std::exception_ptr failure);
    void stop();
    Slot& slot_for(int y) { return slots_[static_cast<std::size_t>(y - first_line_) % slots_.size()]; }

    int first_line_;
    int end_line_;
    int width_;
    Ray& own_primary_ray_;
    std::vector<std::unique_ptr<Render_Worker>> workers_;
    std::vector<std::thread> threads_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable line_traced_;
    std::condition_variable line_taken_;
    int next_line_;      // the next line a worker takes up
    int first_untaken_;  // the next line the render loop takes
    bool stopping_ = false;
    // Read between pixels, so that a stopped run does not wait for whole lines to be finished.
    std::atomic<bool> abandoned_{false};
};

// The number of workers a run may use: --threads=N, else LUMIKO_THREADS (a whole number from
// 1 to 64; anything else is ignored), else the machine's cores.
int requested_worker_count();

}  // namespace lumiko
