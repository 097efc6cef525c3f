// The main sequence of a run, close_everything, the math-error report and the key wait.
#include "driver/driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "display/display.h"
#include "driver/driver_state.h"
#include "driver/options.h"
#include "driver/output_file.h"
#include "driver/statistics_report.h"
#include "geometry/prioq.h"
#include "geometry/scene_arena.h"
#include "imagefiles/file_handle.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "render/frame.h"
#include "render/line_farm.h"
#include "render/render_loop.h"
#include "run/close_down.h"
#include "run/exit_request.h"
#include "run/scene_memory.h"
#include "run/trace_state.h"
#include "scene/parser.h"
#include "scene/tokenizer.h"
#include "textures/noise.h"

namespace lumiko {

namespace {

// The closing step close_everything runs.
void close_display_and_output() {
    // Each part is closed once only, so that a fatal path reached during the closing sequence
    // does no harm.
    if (options.has(display) && driver.display_active != 0) {
        close_display();
        driver.display_active = 0;
    }
    if (driver.output_handle != nullptr) {
        File_Handle* handle = driver.output_handle;
        driver.output_handle = nullptr;
        close_output_file(*handle);
    }
}

}  // namespace

void reset_driver_state() {
    driver = Driver_State{};
    set_close_down_hook(close_display_and_output);
}

namespace {

const char* math_error_format(Math_Error_Kind kind) {
    switch (kind) {
        case Math_Error_Kind::domain:
            return "DOMAIN error in '%s'\n";
        case Math_Error_Kind::singularity:
            return "SING   error in '%s'\n";
        case Math_Error_Kind::overflow:
            return "OVERFLOW error in '%s'\n";
        case Math_Error_Kind::underflow:
            return "UNDERFLOW error in '%s'\n";
        case Math_Error_Kind::total_loss:
            return "TLOSS error in '%s'\n";
        case Math_Error_Kind::partial_loss:
            return "PLOSS error in '%s'\n";
        case Math_Error_Kind::edom:
            return "EDOM error in '%s'\n";
        case Math_Error_Kind::erange:
            return "ERANGE error in '%s'\n";
        case Math_Error_Kind::other:
            break;
    }
    return "Unknown math error in '%s'\n";
}

}  // namespace

int report_math_error(Math_Error_Kind kind, const char* function_name) {
    if (options.has(debug)) std::printf(math_error_format(kind), function_name);
    return 1;
}

void wait_for_key_if_prompting() {
    if (!options.has(prompt_exit)) return;
    std::printf("%c%c", 7, 7);
    std::fflush(stdout);
    if (read_key() == 0) read_key();  // an extended key sends a second code
}

namespace {

void reset_run_state() {
    reset_options();
    reset_trace_state();
    reset_frame();
    reset_driver_state();
    reset_trace_state();
    reset_render_state();
    reset_display_state();
    reset_image_files();
    reset_scene_memory();
}

// Chooses the output format by its letter and creates its handle.
void create_output() {
    char format;
    switch (options.output_format) {
        case 0:
        case 'D':
        case 'd':
            format = 'd';
            break;
        case 'R':
        case 'r':
            format = 'r';
            break;
        case 'T':
        case 't':
            format = 't';
            break;
        case 'P':
        case 'p':
            format = 'p';
            break;
        default:
            std::fprintf(stderr, "Unrecognized output file format %c\n", options.output_format);
            throw Exit_Request{1};
    }
    driver.output_handle = create_output_handle(format);
    if (driver.output_handle == nullptr) {
        close_everything();
        throw Exit_Request{1};
    }
    if (options.output_file_name.empty()) {
        options.output_file_name = output_default_file_name(*driver.output_handle);
    }
}

// Opens the output file, or reads back an aborted trace from it, and allocates the line
// buffers; these come after the file because reading a header may change the picture size.
void prepare_output() {
    if (!options.has(output_file)) {
        allocate_line_buffers();
        return;
    }
    const bool continuing = options.has(continue_trace);
    const int mode = continuing ? 0 : 1;
    if (open_output_file(*driver.output_handle, options.output_file_name, frame.screen_width,
                         frame.screen_height, options.output_buffer_size, mode) != 1) {
        std::fprintf(stderr, "Error opening output file\n");
        close_everything();
        throw Exit_Request{1};
    }
    allocate_line_buffers();
    if (continuing) read_back_aborted_trace(*driver.output_handle);
}

// The exhaustive loop tests every object on every ray, as the bounding hierarchy's results are
// checked against: asked for with LUMIKO_EXHAUSTIVE=1, and needed where the objects tested
// decide more than the counters (+z prints a line for each test; see
// frame_needs_exhaustive_search).
bool exhaustive_search_required() {
    const char* forced = std::getenv("LUMIKO_EXHAUSTIVE");
    if (forced != nullptr && std::strcmp(forced, "1") == 0) return true;
    return options.has(debug) || frame_needs_exhaustive_search(frame);
}

void run_sequence(int argc, const char* const* argv) {
    if (answer_information_option(argc, argv)) return;
    print_banner();
    if (argc < 2) print_usage();

    reset_run_state();
    set_math_error_handler(report_math_error);
    read_option_sources(argc, argv);
    // Without an end line the picture is traced to its last line. The echo shows the height
    // of the options; a continued dump or Targa file may bring its own (below).
    const bool end_line_from_height = options.end_line == -1;
    if (end_line_from_height) options.end_line = frame.screen_height;
    if (options.has(output_file)) create_output();
    print_options_in_effect();

    // Owns every record of the scene; it lives until the statistics have been printed.
    Scene_Arena scene_arena;
    open_scene_file(options.input_file_name);
    std::fprintf(stderr, "Parsing...");
    parse_frame(frame, scene_arena);
    close_scene_file();
    const bool exhaustive = exhaustive_search_required();
    // The randomness dither draws in pixel order, so it keeps one worker; the render loop's own
    // records count as one more worker for the shapes' per-worker stores.
    const int workers = exhaustive || frame.randomness_used ? 1 : requested_worker_count();
    render_state.worker_count = workers;
    prepare_frame_for_trace(frame, workers > 1 ? workers + 1 : 1, !exhaustive);

    if (options.has(display)) {
        std::printf("Displaying...\n");
        open_display(frame.screen_width, frame.screen_height);
        driver.display_active = 1;
        render_state.display_bits = display_state.display_bits;
    }
    prepare_output();
    // Past the picture's last line there is nothing to trace: lines written there would lie
    // outside the height the file's header gives.
    if (end_line_from_height) options.end_line = frame.screen_height;
    options.end_line = std::min(options.end_line, frame.screen_height);
    create_prioq_pool();
    initialize_noise();

    driver.start_time = clock_seconds();
    if (options.has(verbose)) {
        if (options.verbose_format != '1') {
            std::printf("Rendering...\n");
        } else {
            std::fprintf(stderr, "Lumiko rendering %s to %s :\n", options.input_file_name.c_str(),
                         options.output_file_name.c_str());
        }
    }
    render(driver.output_handle);
    if (options.has(verbose) && options.verbose_format == '1') std::fprintf(stderr, "\n");
    driver.end_time = clock_seconds();
    // A clock set back during the trace would give a negative time; report none instead.
    driver.trace_seconds = driver.end_time > driver.start_time
                               ? static_cast<double>(driver.end_time - driver.start_time)
                               : 0.0;

    wait_for_key_if_prompting();
    close_everything();
    print_statistics(trace().statistics);
}

}  // namespace

int run(int argc, const char* const* argv) {
    // The terminal is put back on every way out, the fatal ones included.
    Terminal_Guard terminal;
    int status = 0;
    try {
        run_sequence(argc, argv);
    } catch (const Exit_Request& request) {
        restore_terminal();
        status = request.status;
    } catch (const std::bad_alloc&) {
        restore_terminal();
        std::fprintf(stderr, "lumiko: out of memory\n");
        status = 1;
    } catch (const Scene_Memory_Exhausted&) {
        // The scene reader reports its own; a store made after it ends here.
        restore_terminal();
        std::fprintf(stderr, "Scene too large\n");
        status = 1;
    }
    std::fflush(stdout);
    return status;
}

}  // namespace lumiko
