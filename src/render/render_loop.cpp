// The render loop over lines and pixels, its progress lines, the ways a run can be stopped
// between pixels, and the read-back that continues an aborted trace.
#include "render/render_loop.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <span>
#include <utility>
#include <vector>

#include "display/display.h"
#include "geometry/object_search.h"
#include "imagefiles/file_handle.h"
#include "platform/keyboard.h"
#include "render/antialias.h"
#include "render/colour_ops.h"
#include "render/frame.h"
#include "render/lighting.h"
#include "render/line_farm.h"
#include "run/close_down.h"
#include "run/exit_request.h"
#include "run/options.h"
#include "run/trace_state.h"

namespace lumiko {

Render_State render_state;

void reset_render_state() { render_state = Render_State{}; }

namespace {

// The number of the signal that asked the run to stop, 0 while none has. The handler only sets
// it; the loop acts on it between pixels, where the output file can be closed safely.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void note_stop_signal(int signal_number) { stop_signal = signal_number; }

// Catches SIGINT and SIGTERM while the loop runs and restores the handlers found before.
class Stop_Signal_Guard {
  public:
    Stop_Signal_Guard() {
        stop_signal = 0;
        struct sigaction action {};
        action.sa_handler = note_stop_signal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &previous_int_);
        sigaction(SIGTERM, &action, &previous_term_);
    }
    ~Stop_Signal_Guard() {
        sigaction(SIGINT, &previous_int_, nullptr);
        sigaction(SIGTERM, &previous_term_, nullptr);
    }
    Stop_Signal_Guard(const Stop_Signal_Guard&) = delete;
    Stop_Signal_Guard& operator=(const Stop_Signal_Guard&) = delete;

  private:
    struct sigaction previous_int_ {};
    struct sigaction previous_term_ {};
};

bool antialiasing() { return options.has(antialias); }
bool verbose_on() { return options.has(verbose); }

// Room for a line of `width` pixels and one more; a negative width (+w-5, or a continued file
// whose header says so) traces no pixel and must not turn into a huge size.
std::size_t line_entries(int width) { return static_cast<std::size_t>(std::max(width, 0)) + 1; }

void ensure_buffer_size(int width) {
    const std::size_t entries = line_entries(width);
    Render_State& s = render_state;
    if (s.current_line.size() < entries) s.current_line.resize(entries);
    if (s.previous_line.size() < entries) s.previous_line.resize(entries);
    if (antialiasing()) {
        if (s.current_supersampled.size() < entries) s.current_supersampled.resize(entries);
        if (s.previous_supersampled.size() < entries) s.previous_supersampled.resize(entries);
    }
}

// Before every pixel: the early-exit key, then a stop signal. Both close the display and the
// output file, so every line already written stays in the file for a later continue.
void check_for_stop() {
    Render_State& s = render_state;
    if (options.has(early_exit)) {
        bool (*key_waiting)() = s.key_waiting != nullptr ? s.key_waiting : key_pressed;
        if (key_waiting()) {
            s.stop_requested = 1;
            if (s.key_waiting == nullptr) read_key();
        }
    }
    if (s.stop_requested != 0) {
        close_everything();
        throw Exit_Request{0};
    }
    if (const int signal_number = stop_signal; signal_number != 0) {
        close_everything();
        throw Exit_Request{128 + signal_number};
    }
}

// While the render loop waits for a worker's line: a stop signal ends the run there as between
// pixels. The key is read between pixels only, as without workers.
void check_for_stop_signal() {
    if (const int signal_number = stop_signal; signal_number != 0) {
        close_everything();
        throw Exit_Request{128 + signal_number};
    }
}

// Shows a pixel with the display on: 0..2^display_bits − 1 per channel, or one grey value for
// all three with the grey palette.
void plot(int x, int y, const Colour& colour) {
    if (!options.has(display)) return;
    const double scale = (1 << render_state.display_bits) - 1;
    if (options.palette_option == 'G') {
        const int grey = static_cast<int>(
            std::floor(scale * (0.287 * colour.red + 0.589 * colour.green + 0.114 * colour.blue)));
        plot_pixel(x, y, grey, grey, grey);
        return;
    }
    plot_pixel(x, y, static_cast<int>(std::floor(scale * colour.red)),
               static_cast<int>(std::floor(scale * colour.green)),
               static_cast<int>(std::floor(scale * colour.blue)));
}

void write_line(File_Handle* output, const std::vector<Colour>& line, int line_number) {
    if (output == nullptr) return;
    output->write_line(std::span<const Colour>(line), line_number);
}

void print_line_progress(int y) {
    if (verbose_on()) {
        const int width = frame.screen_width;
        const int height = frame.screen_height;
        switch (options.verbose_format) {
            case '0':
                std::printf("Lumiko rendering %s to %s :\n", options.input_file_name.c_str(),
                            options.output_file_name.c_str());
                std::printf("Res %4d X %4d. Calc line %4d of %4d", width, height, y, height);
                if (!antialiasing()) std::printf("%c", '.');
                break;
            case 'O':
                std::printf("Line %4d", y);
                break;
            case '1':
                std::fprintf(stderr, "Res %4d X %4d. Calc line %4d of %4d", width, height, y,
                             height);
                if (!antialiasing()) std::fprintf(stderr, "%c", '.');
                break;
            default:
                break;
        }
    }
    if (antialiasing()) render_state.supersampled_this_line = 0;
}

// The line above is final now that this line is traced: antialiasing can no longer change it.
void finish_line(int y, File_Handle* output) {
    Render_State& s = render_state;
    if (options.start_line < y) write_line(output, s.previous_line, y - 1);
    if (verbose_on()) {
        const bool on_stderr = options.verbose_format == '1';
        if (antialiasing()) {
            std::fprintf(on_stderr ? stderr : stdout, " supersampled %d times.",
                         s.supersampled_this_line);
        }
        if (on_stderr) {
            std::fprintf(stderr, "\r");
        } else {
            std::printf("\n");
        }
    }
    std::swap(s.current_line, s.previous_line);
    std::swap(s.current_supersampled, s.previous_supersampled);
}

}  // namespace

void allocate_line_buffers() {
    render_state.primary_ray.initial = frame.viewpoint.location;
    render_state.primary_ray.quadric_terms_valid = 0;
    trace().primary_ray = &render_state.primary_ray;
    const std::size_t entries = line_entries(frame.screen_width);
    Render_State& s = render_state;
    s.current_line.assign(entries, Colour{});
    s.previous_line.assign(entries, Colour{});
    s.current_supersampled.clear();
    s.previous_supersampled.clear();
    if (antialiasing()) {
        s.current_supersampled.assign(entries, 0);
        s.previous_supersampled.assign(entries, 0);
    }
}

namespace {

// Where a picture point lies from the picture's centre, as a fraction of its height (up) and of
// its width (right): the weights of the view's up and right vectors in its primary ray.
double line_offset(int height, double y) { return ((height - 1 - y) - 0.5 * height) / height; }
double column_offset(int width, double x) { return (x - 0.5 * width) / width; }

// Points the primary ray record along a new direction (view.direction + sy·up + sx·right, added
// in that order, made unit length): a new primary ray.
void aim_primary_ray(Ray& ray, const Vector& across, double sx) {
    ray.direction = normalize(across + sx * frame.viewpoint.right);
    ray.containing_index = -1;
    ray.quadric_terms_valid = 0;
    ++trace().primary_ray_number;
}

}  // namespace

void make_primary_ray(int width, int height, double y, double x, Ray& ray) {
    const Viewpoint& view = frame.viewpoint;
    aim_primary_ray(ray, view.direction + line_offset(height, y) * view.up, column_offset(width, x));
}

namespace {

// What a thread keeps of the picture line it traces, found when the line's first pixel is traced
// (for the frame as it was prepared for tracing; nothing of it changes until the next
// preparation): the part of the primary rays' directions that does not change along the line,
// and the candidates of each pixel's primary ray in the frame's search, when the search gives
// them (Object_Search::fan_candidates). Each thread has its own.
struct Line_Rays {
    std::uint64_t preparation = 0;
    const Object_Search* search = nullptr;
    int line = -1;
    int width = 0;
    int height = 0;
    // view.direction + sy·up, the part of the line's directions that does not change along it
    Vector across;
    bool masks_found = false;
    std::vector<std::uint64_t> masks;
};

thread_local Line_Rays line_rays;

void make_line_rays(Line_Rays& rays, int width, int height, int y) {
    const Object_Search* search = frame.object_search.get();
    rays.preparation = frame.preparation;
    rays.search = search;
    rays.line = y;
    rays.width = width;
    rays.height = height;
    rays.masks_found = false;
    // The rays make_primary_ray makes: directions view.direction + sy·up + sx·right.
    const Viewpoint& view = frame.viewpoint;
    rays.across = view.direction + line_offset(height, y) * view.up;
    if (width <= 0 || search == nullptr || search->mask_words() == 0) return;
    const std::size_t size = static_cast<std::size_t>(width) * search->mask_words();
    if (rays.masks.size() < size) rays.masks.resize(size);
    // Pixel k's sx is (k − width / 2) / width.
    rays.masks_found = search->fan_candidates(view.location, rays.across, view.right, 0.5 * width,
                                              width, width, rays.masks.data());
}

}  // namespace

void trace_pixel(int width, int height, int y, int x, Ray& primary_ray, Colour& colour) {
    Line_Rays& rays = line_rays;
    if (rays.line != y || rays.width != width || rays.height != height ||
        rays.preparation != frame.preparation) {
        make_line_rays(rays, width, height, y);
    }
    // make_primary_ray's ray, with the line's part of the direction made once.
    aim_primary_ray(primary_ray, rays.across, column_offset(width, x));
    Trace_State& state = trace();
    state.trace_level = 0;
    // Only while this ray is traced: its line's masks say nothing of supersamples.
    struct Fan_Mask_Scope {
        Trace_State& state;
        ~Fan_Mask_Scope() {
            state.fan_search = nullptr;
            state.fan_mask = nullptr;
        }
    } scope{state};
    if (rays.masks_found && primary_ray.initial == frame.viewpoint.location) {
        state.fan_search = rays.search;
        state.fan_mask = rays.masks.data() + static_cast<std::size_t>(x) * rays.search->mask_words();
    }
    trace_ray(primary_ray, colour);
    clip_colour(colour, colour);
}

void render(File_Handle* output) {
    Stop_Signal_Guard signals;
    Render_State& s = render_state;
    const int width = frame.screen_width;
    const int height = frame.screen_height;
    ensure_buffer_size(width);
    Ray& primary_ray = s.primary_ray;
    trace().primary_ray = &primary_ray;
    // What the last render found for a line is not this one's, whatever the frame's
    // preparation says (a frame traced without one, say).
    line_rays.line = -1;

    // Antialiasing compares each pixel with the one above, so it traces the line above the
    // first one too; that line is neither plotted nor written.
    const int first_line = antialiasing() ? options.start_line - 1 : options.start_line;
    if (s.worker_count > 1 && first_line < options.end_line && width > 0) {
        // Workers trace the lines; this loop takes them in order and goes over each pixel as
        // the loop below does after tracing it, so antialiasing (which compares a pixel with
        // its supersampled neighbours) runs in the same order on the same colours.
        Line_Farm farm(s.worker_count, first_line, options.end_line, width, primary_ray);
        for (int y = first_line; y < options.end_line; ++y) {
            print_line_progress(y);
            farm.take_line(y, std::span<Colour>(s.current_line).first(width),
                           check_for_stop_signal);
            for (int x = 0; x < width; ++x) {
                check_for_stop();
                Colour colour = s.current_line[x];
                if (antialiasing()) antialias_pixel(x, y, colour);
                if (y != options.start_line - 1) plot(x, y, colour);
            }
            finish_line(y, output);
        }
        farm.finish(trace().statistics);
    } else {
        for (int y = first_line; y < options.end_line; ++y) {
            print_line_progress(y);
            for (int x = 0; x < width; ++x) {
                check_for_stop();
                ++trace().statistics.pixels;
                // Traced straight into the line: antialiasing reads the pixel there and keeps
                // it equal to what is plotted.
                Colour& colour = s.current_line[x];
                trace_pixel(width, height, y, x, primary_ray, colour);
                if (antialiasing()) antialias_pixel(x, y, colour);
                if (y != options.start_line - 1) plot(x, y, colour);
            }
            finish_line(y, output);
        }
    }
    // The last line traced is final now. With nothing traced there is nothing to write: a
    // continued trace that was already complete must not gain a copy of its last line.
    if (options.start_line < options.end_line) {
        write_line(output, s.previous_line, options.end_line - 1);
    }
    if (output != nullptr) output->set_trace_complete();
}

void read_back_aborted_trace(File_Handle& output) {
    Render_State& s = render_state;
    ensure_buffer_size(frame.screen_width);
    std::int16_t line_number = 0;
    std::int16_t last_line = 0;
    bool any_line = false;
    bool damaged = false;
    int result;
    while ((result = output.read_line(std::span<Colour>(s.previous_line), line_number)) ==
           line_read) {
        // A line outside the picture cannot come from a trace of it; continuing after it would
        // trace lines above the picture, or tens of thousands below it.
        if (line_number < 0 || line_number >= frame.screen_height) {
            damaged = true;
            break;
        }
        last_line = line_number;
        any_line = true;
        for (int x = 0; x < frame.screen_width; ++x) plot(x, line_number, s.previous_line[x]);
    }
    if (damaged || result != file_ended) {
        // Appending would make the file unreadable, and tracing without storing would throw
        // the work away: the file stays exactly as it was and the run ends as failed.
        std::fputs("Error reading aborted data file\n", stderr);
        close_everything();
        throw Exit_Request{1};
    }
    if (any_line) options.start_line = static_cast<std::int16_t>(last_line + 1);
    output.close_file();
    if (output.open_file(options.output_file_name.c_str(), frame.screen_width, frame.screen_height,
                         options.output_buffer_size, open_append) != 1) {
        std::fputs("Error opening output file\n", stderr);
        throw Exit_Request{1};
    }
}

}  // namespace lumiko
